#include "tools/analysis_pgn.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/session.h"
#include "tools/eval_graph.h"

std::string evalText(const PositionAnalysis& r, Color sideToMove) {
  const int white = sideToMove == WHITE ? r.score : -r.score;
  char text[32];
  if (r.terminal && r.score != 0)
    std::snprintf(text, sizeof text, "#%s0", white > 0 ? "+" : "-");
  else if (isMateScore(white))
    std::snprintf(text, sizeof text, "#%d", sideToMove == WHITE ? mateNumber(r.score) : -mateNumber(r.score));
  else
    std::snprintf(text, sizeof text, "%s%d.%02d", white < 0 ? "-" : "", std::abs(white) / 100, std::abs(white) % 100);
  return text;
}

double graphValue(const PositionAnalysis& r, Color sideToMove) {
  const int white = sideToMove == WHITE ? r.score : -r.score;
  if (isMateScore(white) || (r.terminal && white != 0)) return white > 0 ? EVAL_GRAPH_LIMIT : -EVAL_GRAPH_LIMIT;
  return std::clamp(white / 100.0, -EVAL_GRAPH_LIMIT, EVAL_GRAPH_LIMIT);
}

std::string gameTitle(const PgnGame& game, size_t number) {
  std::string title;
  if (!game.tag("White").empty() || !game.tag("Black").empty()) title = game.tag("White") + " - " + game.tag("Black");
  if (!game.tag("Event").empty()) {
    if (!title.empty()) title += ", ";
    title += game.tag("Event");
  }
  if (title.empty()) title = "Game " + std::to_string(number);
  return title + ", " + game.result;
}
