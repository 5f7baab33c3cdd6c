/*
 * Checks the printed report for a root position and the filtering of its moves against small
 * endings with known results. tbLines captures the report as lines, while filter runs
 * tb::filterRootMoves on the generated moves and returns what is left. Each test loads its tables
 * first, because they are shared by the whole process.
 */
#include "tablebases/root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "board/notation.h"
#include "support/capture_cout.h"
#include "tablebases/probe.h"
#include "tablebases/registry.h"
#include "tablebases/tablebases.h"
#include "tb_test_util.h"

using namespace tbtest;

namespace {

std::vector<std::string> tbLines(const std::string& fen) {
  Position pos;
  EXPECT_TRUE(pos.setFromFEN(fen)) << fen;
  CaptureCout out;
  tb::printTablebaseInfo(pos);
  return out.lines();
}

struct Filtered {
  bool applied;
  std::vector<Move> moves;
  Value score;
};

Filtered filter(const std::string& fen) {
  Position pos;
  pos.setFromFEN(fen);
  pos.generateLegal();
  int32_t count = pos.moveCount - 1;
  Filtered f{false, {}, 0};
  // count is passed by reference and comes back as the number of moves kept, which then stand at
  // the front of pos.moves.
  f.applied = tb::filterRootMoves(pos, pos.moves, count, f.score);
  for (int i = 0; i < count; ++i) f.moves.push_back(moveOf(pos.moves[i]));
  return f;
}

std::vector<std::string> texts(const std::vector<Move>& moves) {
  std::vector<std::string> out;
  for (Move m : moves) out.push_back(moveToText(m));
  // Sorted so that the comparison does not depend on the order in which moves are generated;
  // expected lists must be alphabetical.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The pawn move is the only one that wins before the 50-move rule: the king moves
// reach the next zeroing move too late after 99 quiet plies.
TEST(TablebaseRoot, ReportListsEveryMoveWithClassAndDistance) {
  tb::initTablebases(fourManDir());
  // A king move brings the count from 99 to 100. Its distance of 3 is that move, Black's reply and
  // the pawn move, while e5e6 resets the count at once.
  EXPECT_EQ(tbLines("8/8/8/4P3/8/8/k7/4K3 w - - 99 80"),
            (std::vector<std::string>{"Win", "  e1d1 Cursed Win   3", "  e1f1 Cursed Win   3", "  e1d2 Cursed Win   3",
                                      "  e1e2 Cursed Win   3", "  e1f2 Cursed Win   3", "  e5e6        Win   1",
                                      "TB probe done!"}));
}

TEST(TablebaseRoot, MatedRootIsALossAndStalemateADraw) {
  tb::initTablebases(fourManDir());
  EXPECT_EQ(tbLines("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), (std::vector<std::string>{"Loss", "TB probe done!"}));
  EXPECT_EQ(tbLines("k7/8/1Q6/8/8/8/8/1K6 b - - 0 1"), (std::vector<std::string>{"Draw", "TB probe done!"}));
  int success;
  // Being mated counts as -1 and not 0, which keeps it apart from a draw.
  EXPECT_EQ(tb::probeDtz(boardOf("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"), success), -1);
}

// Without its DTZ file the report falls back on the WDL verdict, which is only known
// right after a zeroing move.
TEST(TablebaseRoot, MissingDtzFallsBackOnWdl) {
  const auto dir = std::filesystem::temp_directory_path() / ("quillfen-tb-wdl-only-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // An earlier link must go first, since create_symlink fails when the name exists.
  std::filesystem::remove(dir / "KQvK.rtbw");
  std::filesystem::create_symlink(fourManDir() + "/KQvK.rtbw", dir / "KQvK.rtbw");
  tb::initTablebases(dir.string());
  EXPECT_EQ(tbLines("8/8/8/3k4/8/8/8/KQ6 w - - 0 1"), (std::vector<std::string>{"Win", "TB probe done!"}));
  // The same placement with five quiet plies played: WDL alone cannot tell whether the win still
  // comes in time.
  EXPECT_EQ(tbLines("8/8/8/3k4/8/8/8/KQ6 w - - 5 1"), (std::vector<std::string>{"TB probe failed!"}));
  std::filesystem::remove_all(dir);
}

TEST(TablebaseRoot, FilterKeepsTheMovesThatHoldTheResult) {
  tb::initTablebases(fourManDir());
  Filtered won = filter("8/8/8/4P3/8/8/k7/4K3 w - - 99 80");
  ASSERT_TRUE(won.applied);
  EXPECT_EQ(texts(won.moves), (std::vector<std::string>{"e5e6"}));
  EXPECT_EQ(won.score, 10000);

  Filtered drawn = filter("8/8/8/8/8/1k6/2r5/K2R4 w - - 0 1");
  ASSERT_TRUE(drawn.applied);
  // Moves such as d1d8 are dropped because they allow c2c1 mate; d1d3 holds because it gives
  // check.
  EXPECT_EQ(texts(drawn.moves), (std::vector<std::string>{"a1b1", "d1b1", "d1d3", "d1e1", "d1f1", "d1g1", "d1h1"}));
  EXPECT_EQ(drawn.score, 0);

  // A cursed win keeps the moves that still win, ignoring the 50-move rule.
  Filtered cursed = filter("8/8/8/4P3/8/8/k7/4K3 w - - 100 80");
  ASSERT_TRUE(cursed.applied);
  // Just above the draw's 0 and far below the 10000 of a win within the rule.
  EXPECT_EQ(cursed.score, 1);

  // The rook makes only four men, still within the loaded tables; it is the castling right that
  // rules the position out.
  EXPECT_FALSE(filter("8/8/8/4P3/8/8/k7/4K2R w K - 99 80").applied);
}
