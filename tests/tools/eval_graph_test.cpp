#include "tools/eval_graph.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

// The move numbers under the graph, in order.
std::string moveNumbersOf(const EvalGraph& graph) {
  std::ostringstream svg;
  writeEvalGraphs(svg, {graph});
  const std::string text = svg.str();
  const std::regex label("text-anchor=\"middle\">(\\d+)</text>");
  std::string numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), label); it != std::sregex_iterator(); ++it) {
    if (!numbers.empty()) numbers += ' ';
    numbers.append((*it)[1].first, (*it)[1].second);
  }
  return numbers;
}

}  // namespace

// A number stands under White's move of that number, wherever the game starts: every
// 10th move, every 5th in a short game.
TEST(EvalGraph, MoveNumbersStandUnderTheirMoves) {
  struct Case {
    int firstPly;
    size_t plies;
    std::string numbers;
  };
  for (const Case& c : std::vector<Case>{{0, 60, "10 20 30"},
                                         {0, 38, "5 10 15"},
                                         {0, 8, ""},
                                         {1, 60, "10 20 30"},  // Black moves first
                                         {38, 10, "20"},       // from move 20, White to move
                                         {39, 10, "25"}}) {    // from move 20, Black to move
    EvalGraph graph{.title = "g", .values = std::vector<GraphPoint>(c.plies), .firstPly = c.firstPly};
    EXPECT_EQ(moveNumbersOf(graph), c.numbers) << c.firstPly << " " << c.plies;
  }
  EXPECT_EQ(firstPlyOf("4k3/8/8/8/8/8/8/4K3 b - - 0 20"), 39);
  EXPECT_EQ(firstPlyOf("4k3/8/8/8/8/8/8/4K3 w - -"), 0);
}

// A mate is drawn at the edge and marked, unlike a score clipped to the same edge.
TEST(EvalGraph, MatesAreMarkedApartFromClippedScores) {
  std::ostringstream clipped, mate;
  writeEvalGraphs(clipped, {{.title = "g", .values = {{.pawns = 5.0, .mate = 0}, {.pawns = -5.0, .mate = 0}}}});
  writeEvalGraphs(mate, {{.title = "g", .values = {{.pawns = 5.0, .mate = 1}, {.pawns = -5.0, .mate = -1}}}});
  EXPECT_EQ(clipped.str().find("class=\"mate\""), std::string::npos);
  const std::string text = mate.str();
  size_t marks = 0;
  for (size_t at = text.find(">#</text>"); at != std::string::npos; at = text.find(">#</text>", at + 1)) ++marks;
  EXPECT_EQ(marks, 2u) << text;
}
