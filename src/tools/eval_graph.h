// The evaluation of games over their moves as an SVG picture: one panel per game,
// White's advantage up, one point per move.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Values beyond this many pawns (and mates) are drawn at the edge.
constexpr double EVAL_GRAPH_LIMIT = 5.0;

struct EvalGraph {
  std::string title;
  std::vector<double> values;  // pawns from White's view after each move
};

void writeEvalGraphs(std::ostream& out, const std::vector<EvalGraph>& graphs);
// Text made safe for XML character data and attribute values.
std::string xmlEscaped(const std::string& text);
