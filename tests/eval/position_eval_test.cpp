#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "eval/draw.h"
#include "eval/endgame.h"
#include "eval/eval_positions.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "support/board_test_util.h"
#include "support/perft_suite.h"

namespace {

// Makes a move given as text on a child of `parent`; fails the test when illegal.
std::unique_ptr<Position> play(const Position& parent, const std::string& text) {
  auto child = std::make_unique<Position>(&parent);
  EXPECT_TRUE(child->makeMove(textToMove(text, parent))) << text;
  return child;
}

}  // namespace

// Positions made move by move carry the same material, pawn entry and evaluation as
// the same positions read from FEN.
TEST(PositionEvaluation, IncrementalStateMatchesAFreshSetUp) {
  CastlingStateGuard guard;
  std::mt19937_64 rng(99);
  int promotions = 0, captures = 0;
  for (const PerftRecord& record : readPerftSuite("tricky.perft")) {
    for (int game = 0; game < 4; ++game) {
      std::vector<std::unique_ptr<Position>> line;
      line.push_back(makePosition(record.fen()));
      for (int ply = 0; ply < 40; ++ply) {
        Position& last = *line.back();
        Position moves(&last);
        moves.generateLegal();
        if (moves.moveCount <= 1) break;
        const Move m = moveOf(moves.moves[rng() % (moves.moveCount - 1)]);
        auto child = std::make_unique<Position>(&last);
        ASSERT_TRUE(child->makeMove(m));
        promotions += moveType(m) == PROMOTION;
        captures += child->capturedPiece != BLANK;
        auto fresh = makePosition(child->fen());
        SCOPED_TRACE(child->fen());
        ASSERT_EQ(child->materialKey, fresh->materialKey);
        if (child->materialKey != MATERIAL_KEY_UNUSUAL) {
          ASSERT_EQ(child->material, fresh->material);
        }
        ASSERT_EQ(materialScore(*child), materialScore(*fresh));
        ASSERT_EQ(pawnEntryOf(*child)->key, child->pawnKey);
        ASSERT_EQ(child->pawnEntry, pawnEntryOf(*child));
        ASSERT_EQ(evaluateStandard(*child), evaluateStandard(*fresh));
        ASSERT_EQ(child->material->evaluationFunction(*child), fresh->material->evaluationFunction(*fresh));
        line.push_back(std::move(child));
      }
    }
  }
  EXPECT_GT(promotions, 0);
  EXPECT_GT(captures, 100);
}

TEST(PositionEvaluation, CapturingIntoInsufficientMaterialIsADraw) {
  auto pos = makePosition("4k3/8/8/8/8/8/3n4/4K3 w - - 0 1");
  auto child = play(*pos, "e1d2");
  EXPECT_TRUE(child->material->flags & MAT_INSUFFICIENT);
  EXPECT_EQ(child->result, 2);
  EXPECT_EQ(child->evaluate(), drawValue(BLACK));
  // K+B v K set up from FEN is drawn too, through the material entry's function.
  auto bishop = makePosition("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
  EXPECT_EQ(bishop->evaluate(), drawValue(WHITE));
}

TEST(PositionEvaluation, UnusualMaterialAfterPromotionAndBack) {
  // Taking on b8 with promotion gives White a second queen: outside the table.
  auto pos = makePosition("1n2k3/P7/8/8/8/8/8/3QK3 w - - 0 1");
  auto promoted = play(*pos, "a7b8q");
  EXPECT_EQ(promoted->materialKey, MATERIAL_KEY_UNUSUAL);
  EXPECT_EQ(promoted->material->phase, 128);
  EXPECT_EQ(promoted->material->evaluationFunction, evaluateStandard);
  EXPECT_EQ(materialScore(*promoted), Eval(2 * 1025, 2 * 1025));
  // The Black king takes one of two queens: back to a table key and its entry.
  auto two = makePosition("7Q/8/8/8/8/2k5/3Q4/7K b - - 0 1");
  ASSERT_EQ(two->materialKey, MATERIAL_KEY_UNUSUAL);
  auto recaptured = play(*two, "c3d2");
  EXPECT_NE(recaptured->materialKey, MATERIAL_KEY_UNUSUAL);
  EXPECT_EQ(recaptured->material, &MaterialTable[recaptured->materialKey]);
  EXPECT_EQ(recaptured->material->evaluationFunction, evaluateKXK<WHITE>);
}

TEST(PositionEvaluation, EvaluateReturnsGameOverValuesAndCaches) {
  // Checkmated at the root: -(32000 - 0); three plies into a game: -31997.
  EXPECT_EQ(makePosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1")->evaluate(), -32000);
  std::deque<Position> game;
  game.emplace_back("rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR b KQkq - 0 1");
  Position* mated = playMoves(game, {"e7e5", "g2g4", "d8h4"});
  ASSERT_NE(mated, nullptr);
  EXPECT_EQ(mated->evaluate(), -31997);
  // Stalemate: the draw value.
  EXPECT_EQ(makePosition("k7/8/1Q6/8/8/8/8/6K1 b - - 0 1")->evaluate(), drawValue(BLACK));
  // A game that goes on: the material entry's function, then the cached value.
  auto pos = makePosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  const Value v = pos->evaluate();
  EXPECT_EQ(v, evaluateStandard(*pos));
  EXPECT_EQ(pos->staticEval, v);
}

TEST(PositionEvaluation, BoardPrintShowsTheEvaluation) {
  Position start;
  EXPECT_NE(start.print().find("\nChecked:         false\nEvaluation:      0\nFen:             "), std::string::npos);
  auto up = makePosition("4k3/8/8/8/8/8/8/3QK3 b - - 0 1");
  const std::string text = up->print();
  const std::string expected = "\nEvaluation:      " + std::to_string(up->evaluate()) + "\n";
  EXPECT_NE(text.find(expected), std::string::npos);
  EXPECT_LT(up->evaluate(), -10000);  // Black to move against a queen
}
