#include "eval/endgame.h"

#include <gtest/gtest.h>

#include "eval/draw.h"
#include "eval/eval_positions.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/psqt.h"

namespace {

Value special(const std::string& fen) {
  auto pos = makePosition(fen);
  return pos->material->evaluationFunction(*pos);
}

int interpolate(Eval e, int phase) { return (e.eg * phase + e.mg * (256 - phase)) / 256; }

// Sets a contempt for one test and restores the neutral values afterwards.
class WithContempt {
 public:
  WithContempt(int value, Color root) {
    contempt = int16_t(value);
    rootSide = root;
  }
  ~WithContempt() {
    contempt = 0;
    rootSide = WHITE;
  }
};

}  // namespace

TEST(Endgames, MirroredPositionsScoreTheSame) {
  // Every special function, in the colour version given and, through the mirror, the
  // other one.
  const char* const fens[] = {
      "4k3/8/8/8/8/8/8/4K2N w - - 0 1",       // draw
      "4k3/3p4/8/2P5/8/5P2/8/4K3 w - - 0 1",  // pawn ending
      "k7/8/1K6/8/8/8/8/7R b - - 0 1",        // KXK
      "8/8/3k4/8/8/2K5/8/2Q1R3 w - - 0 1",    // KXK, several pieces
      "7k/8/6K1/8/8/8/8/4BN2 w - - 0 1",      // KBNK
      "8/8/3k4/8/3K4/3P4/8/8 b - - 0 1",      // KPK
      "8/8/8/8/8/2k5/P7/K7 w - - 0 1",        // KPK, rook pawn
      "6k1/8/8/8/8/7P/8/4BK2 w - - 0 1",      // KBPK
      "6k1/8/8/4r3/8/7P/8/4BK2 b - - 0 1",    // KBPX
      "7K/8/6Q1/8/8/8/1kp5/8 w - - 0 1",      // KQKP, bitbase
      "8/8/6Q1/8/2K5/8/1kp5/8 b - - 0 1",
      "8/8/4Q3/8/4p3/8/3k4/K7 w - - 0 1",  // KQKP, no bitbase
      "8/8/3k4/8/8/3p4/5K2/R7 w - - 0 1",  // KRKP
      "8/2p5/8/8/8/k7/8/KR6 b - - 0 1",
      "8/8/8/5k2/8/3p4/8/K2N4 w - - 0 1",      // KNKP
      "8/8/8/5k2/8/3p4/8/K4B2 b - - 0 1",      // KBKP
      "8/8/6p1/5k2/3p4/8/8/K2N4 w - - 0 1",    // KNKPs
      "8/5p2/6p1/5k2/3p4/8/8/K4B2 b - - 0 1",  // KBKPs
      "8/8/3k4/8/3P4/8/q7/K2Q4 w - - 0 1",     // KQPKQ
      "8/8/8/1k6/1p6/2r5/8/4Q2K w - - 0 1",    // KQKRP, fortress
      "8/8/8/3k4/8/2rp4/8/K3Q3 b - - 0 1",     // KQKRP, no fortress
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    auto pos = makePosition(fen);
    auto mirror = makePosition(mirrorFen(fen));
    ASSERT_NE(pos->material->evaluationFunction, evaluateStandard);
    EXPECT_EQ(pos->material->evaluationFunction(*pos), mirror->material->evaluationFunction(*mirror));
  }
}

TEST(Endgames, RookAgainstBareKingPushesToTheCorner) {
  // Weak king in the corner, kings at distance 2: 10000 + interp(M) + 100 + 100.
  auto pos = makePosition("k7/8/1K6/8/8/8/8/7R w - - 0 1");
  const int expected = 10000 + interpolate(pos->material->score, pos->material->phase) + 100 + 100;
  EXPECT_EQ(expected, 10745);
  EXPECT_EQ(special("k7/8/1K6/8/8/8/8/7R w - - 0 1"), expected);
  EXPECT_EQ(special("k7/8/1K6/8/8/8/8/7R b - - 0 1"), -expected);
}

TEST(Endgames, BishopAndKnightDriveToTheBishopsCorner) {
  // A light-squared bishop (f1): the weak king on a8 or h1 earns the full 200.
  EXPECT_EQ(special("k7/8/2K5/8/8/8/8/5BN1 w - - 0 1"), 10000 + 100 + 200);
  EXPECT_EQ(special("8/8/8/8/8/5K2/8/4NB1k w - - 0 1"), 10000 + 100 + 200);
  // The dark corner is worth least to it.
  EXPECT_EQ(special("8/8/8/8/8/1K6/8/k3NB2 w - - 0 1"), 10000 + 100 + 130);
}

TEST(Endgames, KingAndPawnUseTheBitbase) {
  WithContempt c(20, WHITE);
  // A rook pawn with the defending king on the promotion square: the draw value, here
  // -20 for White (the root side) to move and +20 for Black.
  EXPECT_EQ(special("k7/8/8/8/8/8/P7/K7 w - - 0 1"), -20);
  EXPECT_EQ(special("k7/8/8/8/8/8/P7/K7 b - - 0 1"), 20);
  // King on the sixth rank in front of its pawn wins: 10000 + 100 + the pawn's rank.
  EXPECT_EQ(special("3k4/8/3K4/3P4/8/8/8/8 w - - 0 1"), 10000 + 100 + 4);
  EXPECT_EQ(special("8/8/8/8/3p4/3k4/8/3K4 w - - 0 1"), -(10000 + 100 + 4));
}

TEST(Endgames, WrongRookPawn) {
  // h-pawn with a light-squared bishop (f1); h8 is dark.
  EXPECT_EQ(special("7k/8/8/8/8/8/7P/4KB2 w - - 0 1"), 0);
  EXPECT_EQ(special("8/6k1/8/8/8/8/7P/4KB2 w - - 0 1"), 0);
  // With the dark-squared bishop (e1) the pawn queens: interp(M) + rank + 10000.
  auto right = makePosition("8/6k1/8/8/8/8/7P/4BK2 w - - 0 1");
  EXPECT_EQ(special("8/6k1/8/8/8/8/7P/4BK2 w - - 0 1"),
            interpolate(right->material->score, right->material->phase) + 1 + 10000);
}

TEST(Endgames, QueenAgainstPawnOnTheSeventh) {
  // c2 pawn supported by its king: a draw with the White king far away ...
  EXPECT_EQ(special("7K/8/6Q1/8/8/8/1kp5/8 w - - 0 1"), 0);
  // ... a win with the king close: 10000 + 1025 - 100 - distance(king, pawn) + 6.
  EXPECT_EQ(special("8/8/6Q1/8/2K5/8/1kp5/8 w - - 0 1"), 10000 + 1025 - 100 - 2 + 6);
  // A pawn further back is no bitbase case: 10000 + 1025 - 100 - d - r.
  EXPECT_EQ(special("8/8/4Q3/8/4p3/8/3k4/K7 w - - 0 1"), 10000 + 1025 - 100 - 4 - 4);
}

TEST(Endgames, PawnEndingWithAnUnstoppablePasser) {
  // a6 is two moves from queening and out of reach of the king on h8: m = 1025 - 200.
  auto pos = makePosition("7k/8/P7/8/8/8/7P/K7 w - - 0 1");
  ASSERT_EQ(pos->material->evaluationFunction, evaluatePawnEnding);
  const int v = interpolate(pos->material->score, pos->material->phase) + pawnEntryOf(*pos)->score.eg + pos->psq.eg;
  EXPECT_EQ(evaluatePawnEnding(*pos), v + 825);
}

TEST(Endgames, MinorPieceAgainstPawns) {
  // Knight against a pawn: d^2 - 37 with d the pawn's distance to queening.
  EXPECT_EQ(special("8/8/8/5k2/8/3p4/8/K2N4 w - - 0 1"), 4 - 37);
  // A bishop that covers the pawn's path (d2 from e3): the draw value; otherwise
  // d^2 - 38.
  EXPECT_EQ(special("8/8/8/5k2/8/3pB3/8/K7 w - - 0 1"), 0);
  EXPECT_EQ(special("8/8/8/5k2/8/3p4/8/K5B1 w - - 0 1"), 4 - 38);
  // The king on the path stops the pawn as well.
  EXPECT_EQ(special("8/8/8/5k2/8/3p4/3K4/6B1 w - - 0 1"), 0);
}

TEST(Endgames, QueenAgainstRookAndPawnFortress) {
  // Rook c3 defended by the pawn b4, the pawn by the king on b5.
  EXPECT_EQ(special("8/8/8/1k6/1p6/2r5/8/4Q2K w - - 0 1"), 0);
  auto open = makePosition("8/8/8/3k4/8/2rp4/8/K3Q3 w - - 0 1");
  EXPECT_EQ(open->material->evaluationFunction(*open), evaluateStandard(*open));
}

TEST(Endgames, DrawValueFollowsContempt) {
  WithContempt c(15, BLACK);
  EXPECT_EQ(drawValue(BLACK), -15);
  EXPECT_EQ(drawValue(WHITE), 15);
  EXPECT_EQ(special("4k3/8/8/8/8/8/8/2B1K3 b - - 0 1"), -15);
  EXPECT_EQ(special("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1"), 15);
}
