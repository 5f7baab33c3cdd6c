#include "tools/perft.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "board/castling.h"
#include "support/board_test_util.h"
#include "support/capture_cout.h"
#include "support/perft_suite.h"

namespace {

// Runs a record at every listed depth up to maxDepth, in the castling encoding given.
void expectCounts(const PerftRecord& record, int maxDepth, bool chess960Encoding) {
  Position position;
  ASSERT_TRUE(position.setFromFEN(record.fen())) << record.id;
  chess960 = chess960Encoding;
  for (auto [depth, count] : record.counts) {
    if (depth > maxDepth) break;
    EXPECT_EQ(perft(position, depth), count) << record.file << ' ' << record.id << " depth " << depth
                                             << (chess960Encoding ? " (Chess960 encoding)" : " (standard encoding)");
  }
}

// Every step-th record of a suite, each in both castling encodings: the rules are the
// same, only the move encoding differs.
void expectSuite(const std::string& file, int step, int maxDepth) {
  auto records = readPerftSuite(file);
  ASSERT_FALSE(records.empty());
  for (size_t i = 0; i < records.size(); i += step) {
    expectCounts(records[i], maxDepth, true);
    expectCounts(records[i], maxDepth, false);
  }
  chess960 = false;
}

// Leaf counts by making every move of the tree, the last ply too: the reference for
// perft's counting of the last ply without making it.
uint64_t perftByMaking(Position& position, int depth) {
  position.generateAll();
  uint64_t count = 0;
  for (int i = 0; i < position.moveCount - 1; ++i) {
    Position child(&position);
    if (child.makeMove(moveOf(position.moves[i]))) count += depth == 1 ? 1 : perftByMaking(child, depth - 1);
  }
  return count;
}

}  // namespace

TEST(Perft, StartPosition) {
  Position position;
  const uint64_t expected[] = {1, 20, 400, 8902, 197281};
  for (int depth = 0; depth <= 4; ++depth) EXPECT_EQ(perft(position, depth), expected[depth]) << depth;
}

// The last ply is counted by a pin test; these nodes hold what a pin test alone gets
// wrong, and must count the same as when every move is made.
TEST(Perft, LastPlyCountedAsIfMade) {
  const char* fens[] = {
      "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",         // en passant would bare the king along the rank
      "7k/8/8/8/8/8/8/rRK5 w B - 0 1",           // the castling rook shields its own king
      "4k3/4r3/8/8/8/2b5/3PB3/r2QK3 w - - 0 1",  // pinned pieces, some free along their line
      "4k3/8/8/8/1b6/8/3N4/4K2r w - - 0 1",      // in check: king steps along the checking line
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  };
  CastlingStateGuard guard;
  for (const char* fen : fens) {
    Position position;
    ASSERT_TRUE(position.setFromFEN(fen)) << fen;
    for (int depth = 1; depth <= 3; ++depth) {
      Position a(position), b(position);
      EXPECT_EQ(perft(a, depth), perftByMaking(b, depth)) << fen << " depth " << depth;
    }
  }
}

TEST(Perft, TrickyPositionsToDepthThree) { expectSuite("tricky.perft", 1, 3); }
TEST(Perft, Chess960SampleToDepthThree) { expectSuite("chess960.perft", 24, 3); }
TEST(Perft, RandomGamesSampleToDepthThree) { expectSuite("random100.perft", 5, 3); }

// More legal moves than the original list had room for (217 moves and a terminator).
TEST(Perft, PositionsWith218LegalMoves) {
  struct Case {
    const char* fen;
    uint64_t counts[3];
  };
  const Case cases[] = {
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", {218, 99, 19073}},
      {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1", {218, 20, 4072}},
  };
  for (const auto& c : cases) {
    Position position;
    ASSERT_TRUE(position.setFromFEN(c.fen)) << c.fen;
    position.generateAll();
    EXPECT_LE(position.moveCount, MAX_MOVES);
    for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(perft(position, depth), c.counts[depth - 1]) << c.fen;
  }
}

TEST(Perft, DepthsOutsideTheRangeAreRefused) {
  Position position;
  EXPECT_EQ(perft(position, -1), 0u);
  EXPECT_EQ(perft(position, MAX_PERFT_DEPTH + 1), 0u);
  CaptureCout out;
  EXPECT_EQ(divide(position, 0), 0u);
  EXPECT_EQ(divide(position, -3), 0u);
  EXPECT_TRUE(out.lines().empty());
}

TEST(Divide, StartPositionDepthOne) {
  Position position;
  CaptureCout out;
  EXPECT_EQ(divide(position, 1), 20u);
  auto lines = out.lines();
  ASSERT_EQ(lines.size(), 21u);
  // Generation order: knight moves before pawn pushes, single pushes before double.
  EXPECT_EQ(lines[0], "b1a3\t1\trnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/R1BQKBNR b KQkq - 1 1");
  EXPECT_EQ(lines[4], "a2a3\t1\trnbqkbnr/pppppppp/8/8/8/P7/1PPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(lines[19], "h2h4\t1\trnbqkbnr/pppppppp/8/8/7P/8/PPPPPPP1/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(lines[20], "Total: 20");
}

TEST(Divide, CountsPerMoveAddUpToPerft) {
  Position position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  CaptureCout out;
  EXPECT_EQ(divide(position, 2), 2039u);
  auto lines = out.lines();
  ASSERT_EQ(lines.size(), 49u);
  // King moves first, then castling in standard encoding, king side first.
  EXPECT_EQ(lines[0].substr(0, 5), "e1d1\t");
  EXPECT_EQ(lines[2], "e1g1\t43\tr3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 b kq - 1 1");
  EXPECT_EQ(lines[3].substr(0, 5), "e1c1\t");
  uint64_t sum = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string move, fen;
    uint64_t count = 0;
    fields >> move >> count;
    sum += count;
  }
  EXPECT_EQ(sum, 2039u);
  EXPECT_EQ(lines.back(), "Total: 2039");
}
