// The book at the root of a search: the move, its reply to ponder on, the line printed.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/notation.h"
#include "board/position.h"
#include "frontend/reporters.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "support/book_file.h"
#include "support/capture_cout.h"

namespace {

// The reporters of the UCI front end and of the console tools: the lines the tests read.
uci::UCIReporter uciText;
engine::MessageReporter messages;

// The book is on for one test, as the OwnBook option turns it on.
bool ownBook = false;
struct OwnBookOn {
  OwnBookOn() { ownBook = true; }
  ~OwnBookOn() { ownBook = false; }
};

std::unique_ptr<Search> bookSearch(const std::string& bookFile, int depth = 6) {
  helperCount = 0;
  auto s = std::make_unique<Search>();
  s->reporter = &uciText;
  s->newGameReset();
  s->bookFile = bookFile;
  s->ownBook = ownBook;  // as the session copies it before a search
  s->timeManager.initialise({.mode = TIME_DEPTH, .depth = depth});
  return s;
}

std::vector<Move> legalMoves(const Position& pos) {
  Move moves[MAX_MOVES];
  return std::vector<Move>(moves, moves + pos.legalMoves(moves));
}

bool contains(const std::vector<Move>& moves, Move m) {
  return std::find(moves.begin(), moves.end(), m) != moves.end();
}

}  // namespace

TEST(BookMove, PlayedWithTheBooksReplyWithoutSearching) {
  OwnBookOn own;
  // After 1. e4 c5 the book has g1f3 306, b1c3 12, c2c3 10.
  Position pos("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2");
  auto s = bookSearch(sharedBookPath());
  CaptureCout out;
  ValuedMove r = s->think(pos);
  const Move m = moveOf(r);
  const std::string text = moveToText(m);
  EXPECT_TRUE(text == "g1f3" || text == "b1c3" || text == "c2c3") << text;
  EXPECT_EQ(scoreOf(r), 0);
  // Zero nodes tell a book answer from a search that happened to choose the same move.
  EXPECT_EQ(s->nodes, 0u);

  // The reply is the book's best-weight move after the book move, and legal there.
  Position after(&pos);
  ASSERT_TRUE(after.makeMove(m));
  ASSERT_NE(s->ponderMove, MOVE_NONE);
  EXPECT_TRUE(contains(legalMoves(after), s->ponderMove));
  Position copy(&after);
  copy.copyAttackData(after);
  copy.generateLegal();
  // With true the probe returns the best-weight move, so the expected reply is one fixed move,
  // while the root move above may be any of three.
  EXPECT_EQ(s->ponderMove, s->book->probeBook(after, true, copy.moves, copy.moveCount - 1));

  auto lines = out.lines();
  ASSERT_EQ(lines.size(), 2u) << out.text();
  EXPECT_EQ(lines[0], "Book move");
  // rfind with start 0 can match only at position 0, which makes this a prefix test. The line
  // reports depth 2 although the limit is 6.
  EXPECT_EQ(lines[1].rfind("info depth 2 seldepth 2 multipv 1 score cp 0 nodes 0 ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" pv " + text + " " + moveToText(s->ponderMove)), std::string::npos) << lines[1];
}

// The file has one entry, for the starting position, so the book has no answer after e2e4 and the
// ponder move is the first one in generation order. The newline in the expected text shows that
// the line ends after these two moves.
TEST(BookMove, WithoutABookReplyTheFirstLegalReply) {
  OwnBookOn own;
  Position start;
  BookFile file("start_only.bin", bookBytes({{start.hashKey, bookMove("e2e4"), 1}}));
  auto s = bookSearch(file.path());
  CaptureCout out;
  EXPECT_EQ(moveToText(moveOf(s->think(start))), "e2e4");
  Position after(&start);
  after.makeMove(textToMove("e2e4", start));
  EXPECT_EQ(s->ponderMove, legalMoves(after).front());
  EXPECT_NE(out.text().find(" pv e2e4 " + moveToText(s->ponderMove) + "\n"), std::string::npos) << out.text();
}

TEST(BookMove, SearchesWhenTheBookIsOffOrHasNoMove) {
  Position start;
  BookFile file("start_only.bin", bookBytes({{start.hashKey, bookMove("e2e4"), 1}}));
  {
    // The file does hold a move for the starting position, so only the option keeps the engine
    // from playing it.
    auto s = bookSearch(file.path(), 3);  // OwnBook is off
    CaptureCout out;
    s->think(start);
    EXPECT_GT(s->nodes, 0u);
    EXPECT_EQ(out.text().find("Book move"), std::string::npos);
  }
  OwnBookOn own;
  for (const std::string& name : {file.path(), scratchPath("no_such_book.bin"), std::string()}) {
    auto s = bookSearch(name, 3);
    Position pos("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");  // not in that book
    CaptureCout out;
    // The real book knows the starting position, so it is asked about 1. e4 e5 instead; the other
    // names get the starting position itself.
    Move m = moveOf(s->think(name == file.path() ? pos : start));
    EXPECT_GT(s->nodes, 0u) << name;
    EXPECT_NE(m, MOVE_NONE);
    EXPECT_EQ(out.text().find("Book move"), std::string::npos) << name;
  }
}

TEST(BookMove, ANewBookFileIsOpened) {
  OwnBookOn own;
  Position start;
  BookFile first("first.bin", bookBytes({{start.hashKey, bookMove("e2e4"), 1}}));
  BookFile second("second.bin", bookBytes({{start.hashKey, bookMove("d2d4"), 1}}));
  auto s = bookSearch(first.path());
  CaptureCout out;
  EXPECT_EQ(moveToText(moveOf(s->think(start))), "e2e4");
  s->perSearchReset();
  // Only the path changes on the same engine, so d2d4 can come only from opening the second file.
  s->bookFile = second.path();
  EXPECT_EQ(moveToText(moveOf(s->think(start))), "d2d4");
}

// What an earlier search with several lines found must not answer a later request.
TEST(BookMove, AnEarlierMultiPvSearchLeavesNoTrace) {
  OwnBookOn own;
  Position start;
  BookFile file("start_only.bin", bookBytes({{start.hashKey, bookMove("h2h3"), 1}}));
  auto s = bookSearch("", 5);
  s->multiPV = 2;
  CaptureCout out;
  Move searched = moveOf(s->think(start));
  // If the search itself chose h2h3, the check after the reset could not tell the book's answer
  // from a leftover result.
  ASSERT_NE(moveToText(searched), "h2h3");

  s->perSearchReset();
  s->bookFile = file.path();
  EXPECT_EQ(moveToText(moveOf(s->think(start))), "h2h3");

  s->perSearchReset();
  // multiPV is still 2 here, while the root has a single move and the book has no entry for it.
  Position forced("7k/8/8/8/8/8/8/K5R1 b - - 0 1");  // h8h7 is the only move
  EXPECT_EQ(moveToText(moveOf(s->think(forced))), "h8h7");
}
