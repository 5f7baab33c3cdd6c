// The evaluation of games over their moves as an SVG picture: one panel per game,
// White's advantage up, one point per move, mates at the edge and marked.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Values beyond this many pawns (and mates) are drawn at the edge.
constexpr double EVAL_GRAPH_LIMIT = 5.0;

struct GraphPoint {
  double pawns = 0;  // White's view, within the limit
  int mate = 0;      // +1: White mates (or has mated), -1: Black does, 0: no mate
  bool operator==(const GraphPoint&) const = default;
};

// The point of a score: centipawns from White's view held to the limit, or, for a
// mate, the edge of the side that mates (the sign of `white`).
GraphPoint graphPoint(int white, bool mate);

struct EvalGraph {
  std::string title;
  std::vector<GraphPoint> values;  // after each move
  int firstPly = 0;                // half-moves before the first move: 2 * (move number - 1), +1 when Black starts
};

// The half-moves before the first move of a game from this FEN.
int firstPlyOf(const std::string& fen);

// A whole SVG file of the graphs.
void writeEvalGraphs(std::ostream& out, const std::vector<EvalGraph>& graphs);
// One graph as an <svg> element to stand inside an HTML page.
void writeInlineEvalGraph(std::ostream& out, const EvalGraph& graph);
// Text made safe for XML character data and attribute values.
std::string xmlEscaped(const std::string& text);
