// The opening book through the UCI front end of the built binary.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "book/book.h"
#include "support/board_test_util.h"
#include "support/book_file.h"
#include "support/uci_client.h"

using namespace std::chrono_literals;
using namespace uci_client;

namespace {

// An engine with the book switched on and pondering allowed.
class BookEngine : public UciEngine {
 public:
  explicit BookEngine(const std::string& bookFile)
      : UciEngine({"setoption name Ponder value true", "setoption name OwnBook value true",
                   "setoption name BookFile value " + bookFile, "ucinewgame"}) {}
  // Every line of the answer to "go" after the game moves, bestmove last; empty on timeout.
  Lines goAfter(const std::string& moves, const std::string& limits) {
    return go("startpos" + (moves.empty() ? "" : " moves " + moves), limits, 30s);
  }
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The legal moves after the game moves from the start position.
std::vector<std::string> legalAfter(const std::string& moves) {
  std::deque<Position> game(1);
  Position* last = playMoves(game, words(moves));
  return last ? legalMoveTexts(*last) : std::vector<std::string>{};
}

// Whether the book has a move for the position after the game moves.
bool inBook(const std::string& moves) {
  std::deque<Position> game(1);
  Position* last = playMoves(game, words(moves));
  if (!last) return false;
  Position legal(last);
  legal.copyAttackData(*last);
  legal.generateLegal();
  polyglot::Book book(sharedBookPath());
  return book.probeBook(*last, true, legal.moves, legal.moveCount - 1) != MOVE_NONE;
}

}  // namespace

// Book moves answer without a search, and the bestmove line names a legal reply.
TEST(UciBook, BookMovesWithPonderReplies) {
  CastlingStateGuard guard;
  BookEngine e(sharedBookPath());
  std::string game;
  for (int ply = 0; ply < 6; ++ply) {
    SCOPED_TRACE("after: " + game);
    // The weighted draws may follow a line to where the book ends it: the walk stops there.
    if (!inBook(game)) break;
    auto lines = e.goAfter(game, "wtime 600000 btime 600000");
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(has(lines, "info string Book move"));
    for (const auto& l : lines) {
      if (startsWith(l, "info depth")) {
        EXPECT_NE(l.find(" nodes 0 "), std::string::npos) << l;
      }
    }
    auto answer = words(lines.back());
    ASSERT_EQ(answer.size(), 4u) << lines.back();
    EXPECT_EQ(answer[2], "ponder");
    if (ply == 0) {
      EXPECT_TRUE(answer[1] == "e2e4" || answer[1] == "d2d4" || answer[1] == "c2c4") << answer[1];
    }
    ASSERT_TRUE(has(legalAfter(game), answer[1])) << answer[1];
    game += (game.empty() ? "" : " ") + answer[1];
    EXPECT_TRUE(has(legalAfter(game), answer[3])) << answer[3];
  }
}

// Whatever is wrong with the book file, the engine searches and plays a legal move.
TEST(UciBook, DamagedOrMissingBooksGiveASearchedMove) {
  CastlingStateGuard guard;
  Position start;
  std::string noise;
  for (int i = 0; i < 16 * 300 + 9; ++i) noise += char(i * 7919 % 251);
  BookFile empty("uci_empty.bin", "");
  BookFile truncated("uci_truncated.bin", bookBytes({{start.hashKey, bookMove("e2e4"), 1}}).substr(0, 15));
  BookFile garbage("uci_garbage.bin", noise);
  // The key matches, the moves are not legal (a pawn three squares, a promotion code 6).
  BookFile illegal("uci_illegal.bin",
                   bookBytes({{start.hashKey, bookMove("e2e5"), 9}, {start.hashKey, bookMove("g1g3", 6), 9}}));
  for (const std::string& path : {scratchPath("uci_missing.bin"), empty.path(), truncated.path(), garbage.path(),
                                  illegal.path(), testing::TempDir()}) {
    SCOPED_TRACE(path);
    BookEngine e(path);
    auto lines = e.goAfter("", "depth 3");
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(has(lines, "info string Book move"));
    auto answer = words(lines.back());
    ASSERT_GE(answer.size(), 2u);
    EXPECT_TRUE(has(legalAfter(""), answer[1])) << lines.back();
  }
}

// OwnBook off stops the probes at once; a corrected BookFile is used from the next game.
TEST(UciBook, OptionChangesTakeEffect) {
  CastlingStateGuard guard;
  Position start;
  BookFile book("uci book with blanks.bin", bookBytes({{start.hashKey, bookMove("b2b3"), 1}}));
  BookEngine e(scratchPath("uci_missing.bin"));
  auto lines = e.goAfter("", "depth 2");
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(has(lines, "info string Book move"));

  e.send("setoption name BookFile value " + book.path());
  e.send("ucinewgame");
  lines = e.goAfter("", "depth 2");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(has(lines, "info string Book move"));
  EXPECT_TRUE(startsWith(lines.back(), "bestmove b2b3 ponder ")) << lines.back();

  e.send("setoption name OwnBook value false");
  lines = e.goAfter("", "depth 2");
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(has(lines, "info string Book move"));
}

// A weight of 0 is "never play": a position whose entries all weigh 0 is searched,
// and beside a weighted entry a weight-0 one is never drawn.
TEST(UciBook, WeightZeroEntriesAreNeverPlayed) {
  CastlingStateGuard guard;
  Position start;
  BookFile allZero("uci_all_zero.bin",
                   bookBytes({{start.hashKey, bookMove("g1f3"), 0}, {start.hashKey, bookMove("b1c3"), 0}}));
  BookFile oneWeighted("uci_one_weighted.bin",
                       bookBytes({{start.hashKey, bookMove("g1f3"), 0}, {start.hashKey, bookMove("b2b3"), 1}}));
  struct {
    const std::string& path;
    const char* bookMove;  // null: no book move
  } cases[] = {{allZero.path(), nullptr}, {oneWeighted.path(), "b2b3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    BookEngine e(c.path);
    for (int i = 0; i < 20; ++i) {
      auto lines = e.goAfter("", "depth 2");
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(has(lines, "info string Book move"), c.bookMove != nullptr);
      if (c.bookMove) {
        EXPECT_TRUE(startsWith(lines.back(), std::string("bestmove ") + c.bookMove)) << lines.back();
      }
    }
  }
}

// "go infinite" is an analysis: it shows the search's lines in a book position.
TEST(UciBook, InfiniteSearchSkipsTheBook) {
  CastlingStateGuard guard;
  BookEngine e(sharedBookPath());
  e.send("position startpos");
  e.send("go infinite");
  auto lines = e.until("info depth 5 ", 30s);
  EXPECT_FALSE(lines.empty()) << "no search lines";
  e.send("stop");
  lines = e.until("bestmove", 30s);
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(has(lines, "info string Book move"));
  // A timed search of the same position still plays from the book.
  EXPECT_TRUE(has(e.goAfter("", "wtime 60000 btime 60000"), "info string Book move"));
}

// BookDepth keeps the book to the first plies of the game; BestBookMove always plays
// the entry of the largest weight.
TEST(UciBook, BookDepthAndBestBookMove) {
  CastlingStateGuard guard;
  ASSERT_TRUE(inBook("e2e4") && inBook("e2e4 e7e5"));
  BookEngine e(sharedBookPath());
  e.send("setoption name BookDepth value 2");
  EXPECT_TRUE(has(e.goAfter("e2e4", "depth 3"), "info string Book move"));
  EXPECT_FALSE(has(e.goAfter("e2e4 e7e5", "depth 3"), "info string Book move"));

  e.send("setoption name BookDepth value 1000");
  e.send("setoption name BestBookMove value true");
  Position start;
  Position legal(&start);
  legal.copyAttackData(start);
  legal.generateLegal();
  polyglot::Book book(sharedBookPath());
  const std::string best = moveToText(book.probeBook(start, true, legal.moves, legal.moveCount - 1));
  for (int i = 0; i < 6; ++i) {
    const Lines lines = e.goAfter("", "depth 3");
    EXPECT_TRUE(has(lines, "info string Book move"));
    EXPECT_EQ(bestMoveOf(lines), best);
  }
}
