#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "eval/eval_positions.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "support/board_test_util.h"
#include "support/perft_suite.h"

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Value evaluate(const std::string& fen) { return evaluateStandard(*makePosition(fen)); }

// The seven terms summed as the evaluation sums them.
Eval termSum(const Position& pos) {
  return materialScore(pos) + evaluateMobility(pos) + evaluateThreats(pos, WHITE) - evaluateThreats(pos, BLACK) +
         evaluateKingSafety(pos) + evaluatePieces(pos, WHITE) - evaluatePieces(pos, BLACK) + pos.psq +
         pawnEntryOf(pos)->score;
}

// Middlegame and endgame positions of several kinds, with both sides to move.
const char* const SAMPLES[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 3 9",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1q1/2NP1N2/PPP2PPP/R1B1QRK1 w - - 0 12",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 2 47",
    "4r1k1/1b3ppp/p7/1p6/3q4/P2B4/1PQ2PPP/3R2K1 b - - 1 25",
    "1k6/1pp5/p7/8/8/P4N2/1PP5/1K6 w - - 0 1",
};

}  // namespace

TEST(Evaluation, StartPositionIsZeroWhoeverMoves) {
  EXPECT_EQ(evaluate(START), 0);
  EXPECT_EQ(evaluate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
  auto pos = makePosition(START);
  EXPECT_EQ(termSum(*pos), Eval(0, 0));
}

TEST(Evaluation, MirroredPositionsScoreTheSameForTheSideToMove) {
  for (const char* fen : SAMPLES) {
    for (const std::string& f : {std::string(fen), mirrorFen(fen)}) {
      SCOPED_TRACE(f);
      auto pos = makePosition(f);
      auto mirror = makePosition(mirrorFen(f));
      EXPECT_EQ(evaluateStandard(*pos), evaluateStandard(*mirror));
      EXPECT_EQ(pos->material->evaluationFunction(*pos), mirror->material->evaluationFunction(*mirror));
    }
  }
}

// Every position of the perft suites, and a few hundred from random games.
TEST(Evaluation, MirrorSymmetryOnSuitesAndRandomGames) {
  CastlingStateGuard guard;
  std::vector<std::string> fens;
  for (const char* suite : {"tricky.perft", "random100.perft", "chess960.perft"})
    for (const PerftRecord& r : readPerftSuite(suite)) fens.push_back(r.fen());
  const size_t suitePositions = fens.size();
  for (const std::string& f : randomGamePositions(11, 10, 60)) fens.push_back(f);
  ASSERT_GT(fens.size(), suitePositions + 400);
  for (const std::string& fen : fens) {
    SCOPED_TRACE(fen);
    auto pos = makePosition(fen);
    auto mirror = makePosition(mirrorFen(fen));
    ASSERT_EQ(evaluateStandard(*pos), evaluateStandard(*mirror));
    ASSERT_EQ(pos->material->evaluationFunction(*pos), mirror->material->evaluationFunction(*mirror));
  }
}

TEST(Evaluation, PhaseBlend) {
  // Phase 256 (kings and pawns): the endgame half alone.
  auto pawns = makePosition("4k3/pp3ppp/8/3p4/3P4/8/PP3PPP/4K3 w - - 0 1");
  ASSERT_EQ(pawns->material->phase, 256);
  EXPECT_EQ(evaluateStandard(*pawns), termSum(*pawns).eg);
  // Phase 0 (full armies): the midgame half alone.
  auto full = makePosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4");
  ASSERT_EQ(full->material->phase, 0);
  EXPECT_EQ(evaluateStandard(*full), -termSum(*full).mg);
  // Phase 213: (eg * 213 + mg * 43) / 256, truncated toward zero.
  auto rooks = makePosition("r5k1/5ppp/8/8/8/8/4PPPP/3R2K1 w - - 0 1");
  ASSERT_EQ(rooks->material->phase, 213);
  const Eval sum = termSum(*rooks);
  EXPECT_EQ(evaluateStandard(*rooks), (sum.eg * 213 + sum.mg * 43) / 256);
}

TEST(Evaluation, OppositeBishopsScaleTheEndgameHalf) {
  struct Case {
    const char* fen;
    int scale;
  };
  const Case cases[] = {
      {"4k3/p3b3/1p6/8/8/6P1/4BP2/4K3 w - - 0 1", 62},    // opposite bishops, pawns
      {"4k3/4b3/8/8/8/8/4BP2/4K3 w - - 0 1", 18},         // at most one pawn
      {"4k3/4b3/8/8/8/8/4B3/4K3 b - - 0 1", 18},          // no pawn at all
      {"r3k3/p3b3/1p6/8/8/6P1/4BP2/R3K3 w - - 0 1", 92},  // with rooks
      {"4k3/p2b4/1p6/8/8/6P1/4BP2/4K3 w - - 0 1", 128},   // same-coloured bishops
      {"4k3/p3b3/1p6/8/8/6P1/4BP2/3QK3 w - - 0 1", 128},  // a queen: no candidate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    auto pos = makePosition(c.fen);
    const Eval sum = termSum(*pos);
    const int eg = int16_t(c.scale * sum.eg / 128);
    const int phase = pos->material->phase;
    const int v = int16_t((eg * phase + sum.mg * (256 - phase)) / 256);
    EXPECT_EQ(evaluateStandard(*pos), pos->sideToMove == WHITE ? v : -v);
  }
}

TEST(Evaluation, KingSafetyNeedsTwoAttackers) {
  // A lone queen hitting most of the zone adds nothing; with a knight joining in the
  // table applies. Kings off the back ranks have no shelter terms.
  auto lone = makePosition("8/8/8/3k4/8/4Q3/8/K7 w - - 0 1");
  EXPECT_EQ(evaluateKingSafety(*lone).mg, 0);
  auto two = makePosition("8/8/8/3k4/8/4Q3/2N5/K7 w - - 0 1");
  EXPECT_GT(evaluateKingSafety(*two).mg, 0);
  EXPECT_EQ(evaluateKingSafety(*two).eg, 0);
}

TEST(Evaluation, ShelterAndStormOnlyForCastledKings) {
  // g1 king with f2, g2, h2: three near shelter pawns; Black's a8 king has no pawns.
  auto castled = makePosition("k7/8/8/8/8/8/5PPP/6K1 w - - 0 1");
  EXPECT_EQ(evaluateKingSafety(*castled), Eval(90, -30));
  // The same pawns with the king on e1 (a centre square): no shelter.
  auto centre = makePosition("k7/8/8/8/8/8/5PPP/4K3 w - - 0 1");
  EXPECT_EQ(evaluateKingSafety(*centre), Eval(0, 0));
  // Advanced shelter pawn on g3 (the far shelter) and rook pawn h4 next to the king.
  auto far = makePosition("k7/8/8/8/7P/6P1/5P2/6K1 w - - 0 1");
  EXPECT_EQ(evaluateKingSafety(*far), Eval(30 + 15 + 8, -10 - 8 - 4));
  // A storming Black pawn on g4 (the 4th rank) that nothing blocks: 15 midgame.
  auto storm = makePosition("k7/8/8/8/6p1/8/5P1P/6K1 w - - 0 1");
  EXPECT_EQ(evaluateKingSafety(*storm), Eval(60 - 15, -20));
  // Blocked by a White pawn on g3 and attacking nothing: harmless.
  auto blocked = makePosition("k7/8/8/8/6p1/6P1/5P1P/6K1 w - - 0 1");
  EXPECT_EQ(evaluateKingSafety(*blocked), Eval(60 + 15, -20 - 8));
}

TEST(Evaluation, KnightOutpostsAndRookFiles) {
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1"), WHITE).mg, 5);
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/8/8/8/4N3/3P4/8/4K3 w - - 0 1"), WHITE).mg, 0);
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/p7/8/8/8/8/P7/3RK3 w - - 0 1"), WHITE).mg, 20);   // open d-file
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/3p4/8/8/8/8/P7/3RK3 w - - 0 1"), WHITE).mg, 10);  // Black pawn only
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/3p4/8/8/8/8/3P4/3RK3 w - - 0 1"), WHITE).mg, 0);  // own pawn
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), WHITE).mg, 20);     // no pawns at all
  // Black's outposts are on its own side of the board.
  EXPECT_EQ(evaluatePieces(*makePosition("4k3/8/8/4p3/3n4/8/8/4K3 b - - 0 1"), BLACK).mg, 5);
}

TEST(Evaluation, PassedPawnTerms) {
  // e6 (two moves from queening, k = 2, weight 16): the stop square e7 is 2 from the
  // Black king on g8 and 1 from the White king on d6.
  auto pos = makePosition("6k1/8/3KP3/8/8/8/8/8 w - - 0 1");
  EXPECT_EQ(evaluatePieces(*pos, WHITE), Eval(0, (2 * 2 - 1) * 16));
  // Blocked by a Black piece on the stop square: PassedBlocked[2] = (20, 20) off.
  auto blocked = makePosition("6k1/4n3/3KP3/8/8/8/8/8 w - - 0 1");
  EXPECT_EQ(evaluatePieces(*blocked, WHITE), Eval(-20, (2 * 2 - 1) * 16 - 20));
}

TEST(Evaluation, PrintedBreakdown) {
  auto start = makePosition(START);
  const std::string text = printEvaluation(*start);
  EXPECT_EQ(text.substr(0, text.find('\n')), "       Material:      0 :      0");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_NE(text.find("\nThreats (Black): "), std::string::npos);
  EXPECT_NE(text.find("\n           PSQT:      0 :      0\n"), std::string::npos);
  EXPECT_EQ(printEvaluation(*makePosition("7k/8/8/8/8/8/8/R6K w - - 0 1")), "Special Evaluation Function used!");
}

TEST(Evaluation, UnusualMaterialUsesTheScratchEntry) {
  // Three White knights: outside the table.
  auto pos = makePosition("4k3/8/8/8/8/8/8/1NNNK3 w - - 0 1");
  ASSERT_EQ(pos->materialKey, MATERIAL_KEY_UNUSUAL);
  EXPECT_EQ(pos->material->phase, 128);
  EXPECT_EQ(pos->material->flags, 0);
  EXPECT_EQ(pos->material->topPieceTypes, 0);
  EXPECT_EQ(pos->material->evaluationFunction, evaluateStandard);
  EXPECT_EQ(pos->material->score, Eval(975, 975));
  // The scratch entry is shared: another unusual position of this thread overwrites
  // its score, yet each position's evaluation keeps its own material.
  const Value before = evaluateStandard(*pos);
  auto other = makePosition("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1");
  EXPECT_EQ(pos->material, other->material);
  EXPECT_EQ(evaluateStandard(*pos), before);
  EXPECT_EQ(materialScore(*pos), Eval(975, 975));
}
