// The XBoard front end under a GUI's defaults and habits: classic time controls, one
// process for many games, the book, draw claims, options changed while it thinks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/book_file.h"
#include "support/xboard_client.h"

using namespace std::chrono_literals;
using namespace xboard_client;
using Clock = std::chrono::steady_clock;

namespace {

// The opening of the report: 39 plies, Black to make its 20th move.
const std::vector<std::string> RUY_LOPEZ = {
    "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5", "a4b3",
    "d7d6", "c2c3", "e8g8", "h2h3", "c6b8", "d2d4", "b8d7", "b1d2", "c8b7", "b3c2", "f8e8", "d2f1", "e7f8",
    "f1g3", "g7g6", "a2a4", "c7c5", "d4d5", "c5c4", "c1g5", "h7h6", "g5e3", "d7c5", "d1d2", "h6h5", "e3g5"};

// Sends the first `plies` moves of the opening in force mode.
void playOpening(XBoardEngine& e, size_t plies) {
  e.send("force");
  for (size_t i = 0; i < plies; ++i) e.send("usermove " + RUY_LOPEZ[i]);
}

// Seconds from now until the engine's next move line; the move must come within the limit.
double secondsToMove(XBoardEngine& e, std::chrono::seconds limit = 30s) {
  const auto sent = Clock::now();
  Lines lines = e.until("move ", limit);
  return lines.empty() ? 1e9 : std::chrono::duration<double>(Clock::now() - sent).count();
}

int deepestThinkingLine(const Lines& lines) {
  int deepest = 0;
  for (const auto& line : lines)
    if (Lines w = thinkingWords(line); !w.empty()) deepest = std::max(deepest, std::stoi(w[0]));
  return deepest;
}

// The first move of the first thinking line that arrives (a ponder search's guess).
std::string firstPvMove(XBoardEngine& e) {
  for (auto line = e.process().readLine(20s); line; line = e.process().readLine(20s))
    if (Lines w = thinkingWords(*line); !w.empty()) return w[4];
  return "";
}

}  // namespace

// At 40 moves in 10 s with 10 s left the engine has the session's remaining moves
// of its own side ahead: a move takes a small share of the clock, also in a second
// game of the same process (moves to go counted from "new", not over both games).
TEST(XBoardGui, MovesToGoCountTheEnginesMovesOfThisGame) {
  XBoardEngine e;
  struct {
    const char* name;
    size_t plies;  // opening moves played before "go"
  } cases[] = {
      {"first game: Black's 10th move", 19},
      {"second game: Black's 10th move", 19},  // 39 plies in the process so far
      {"third game: Black's 20th move", 39},
  };
  for (const auto& c : cases) {
    e.send("new");
    e.send("easy");
    playOpening(e, c.plies);
    e.send("level 40 0:10 0");
    e.send("time 1000");
    e.send("otim 1000");
    e.send("go");
    // Ten seconds over 21 or more moves; one or two moves to go would spend 4-10 s.
    EXPECT_LT(secondsToMove(e), 3.0) << c.name;
    e.until("# Waiting");
  }
}

// A ponder hit takes the clock the GUI reported with the opponent's move, not the one
// the ponder search was set up with.
TEST(XBoardGui, PonderHitUsesTheClockReportedWithTheMove) {
  XBoardEngine e;
  e.send("new");
  e.send("hard");
  e.send("level 0 10 0");
  e.send("time 60000");
  e.send("otim 60000");
  e.send("usermove e2e4");
  e.until("# Thinking (go)");
  std::this_thread::sleep_for(300ms);
  e.send("?");
  Board board;
  ASSERT_TRUE(board.play("e2e4"));
  e.untilMove(board);
  e.until("# Pondering (run1)");
  const std::string guess = firstPvMove(e);
  ASSERT_FALSE(guess.empty());
  // Six seconds left now: a thirtieth of that, where the old clock gave twenty seconds.
  e.send("time 600");
  e.send("otim 59000");
  e.send("usermove " + guess);
  ASSERT_TRUE(board.play(guess));
  EXPECT_LT(secondsToMove(e), 3.0);
}

// "st N" thinks N seconds, cut to the reported clock; a clock at zero or below moves
// after the first iteration instead of searching for ever.
TEST(XBoardGui, FixedMoveTimesAndFlaggedClocks) {
  struct {
    const char* name;
    std::vector<std::string> commands;  // after "new"; the engine answers White's e2e4
    double atLeast, below;              // seconds to the move
  } cases[] = {
      {"st 2 without a clock", {"st 2"}, 1.5, 10},
      {"st 1 with a minute left", {"st 1", "time 6000", "otim 6000"}, 0.5, 5},
      {"st 10 with 1.5 s left", {"st 10", "time 150", "otim 150"}, 1.0, 5},
      {"no time left", {"level 0 1 0", "time 0", "otim 6000"}, 0, 5},
      {"a clock below zero", {"level 40 5 0", "time -20", "otim 6000"}, 0, 5},
      {"st with no time left", {"st 5", "time 0", "otim 6000"}, 0, 3},
  };
  for (const auto& c : cases) {
    XBoardEngine e;  // a fresh process: no clock reported yet
    e.send("new");
    for (const auto& command : c.commands) e.send(command);
    e.sync();
    e.send("usermove e2e4");
    const double seconds = secondsToMove(e, 30s);
    EXPECT_GE(seconds, c.atLeast) << c.name;
    EXPECT_LT(seconds, c.below) << c.name;
  }
}

// Several games in one process: "new" lifts the depth limit of the last game.
TEST(XBoardGui, NewGameRemovesTheDepthLimit) {
  XBoardEngine e;
  e.send("new");
  e.send("sd 2");
  e.send("st 1");
  e.send("usermove e2e4");
  EXPECT_EQ(deepestThinkingLine(e.until("move ")), 2);  // a line for every depth, to the limit
  e.until("# Waiting");
  e.send("new");
  e.send("st 1");
  e.send("usermove e2e4");
  EXPECT_GE(deepestThinkingLine(e.until("move ")), 5);
}

// The engine claims a repetition when it expects no more than a draw, as the search
// scores a repetition exactly at the draw value.
TEST(XBoardGui, RepetitionClaimedAtTheDrawValue) {
  XBoardEngine e;
  e.send("new");
  e.send("force");
  e.send("sd 4");
  Board board;
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}) {
    e.send(std::string("usermove ") + m);
    ASSERT_TRUE(board.play(m));
  }
  e.send("include f6g8");  // the move that brings the start position back a third time
  e.send("go");
  e.untilMove(board);
  Lines lines = e.until("# Waiting");
  EXPECT_EQ(lines.front(), "1/2-1/2 {3-fold Repetition}");
}

// A setting changed while the engine thinks is taken up by the search; the engine
// does not play the stopped search's move at once.
TEST(XBoardGui, SettingChangedWhileThinkingDoesNotForceAMove) {
  XBoardEngine e;
  const std::string egt = "egtpath syzygy " QUILLFEN_TEST_DATA "/syzygy";
  for (const std::string& command :
       {std::string("option MultiPV=2"), std::string("memory 16"), std::string("cores 1"),
        std::string("rating 2000 2000"), std::string("option Contempt=0"), std::string("variant normal"), egt}) {
    e.send("new");
    e.send("st 2");
    Board board;
    ASSERT_TRUE(board.play("e2e4"));
    const auto sent = Clock::now();
    e.send("usermove e2e4");
    e.until("# Thinking (go)");
    std::this_thread::sleep_for(500ms);
    e.send(command);
    e.untilMove(board);
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - sent).count(), 1.5) << command;
    e.until("# Waiting");
  }
}

// "easy" ends a running ponder search at once; the game goes on without pondering.
TEST(XBoardGui, EasyStopsPondering) {
  XBoardEngine e;
  e.send("new");
  e.send("hard");
  e.send("st 1");
  e.send("usermove e2e4");
  Board board;
  ASSERT_TRUE(board.play("e2e4"));
  e.untilMove(board);
  e.until("# Pondering (run1)");
  firstPvMove(e);
  e.send("easy");
  Lines lines = e.sync();
  EXPECT_TRUE(has(lines, "# Waiting (easy)"));
  // The stopped iteration's last lines, then nothing: a ponder search would go deeper.
  e.process().readFor(300ms);
  EXPECT_EQ(deepestThinkingLine(e.process().readFor(1500ms)), 0) << "the ponder search goes on";
  const std::string reply = board.legal()[0];
  e.send("usermove " + reply);
  ASSERT_TRUE(board.play(reply));
  lines = e.untilMove(board);
  EXPECT_TRUE(has(lines, "# Thinking (go)"));
  EXPECT_EQ(last(e.until("# ")), "# Waiting (run2)");
}

// Analysis of a book position shows the search's lines; play still takes book moves.
TEST(XBoardGui, AnalysisSkipsTheBook) {
  XBoardEngine e;
  e.send("option OwnBook=1");
  e.send("option BookFile=" + sharedBookPath());
  e.send("new");
  e.send("force");
  e.send("analyze");
  Lines lines = e.until("# Thinking (go)");
  EXPECT_FALSE(firstPvMove(e).empty());
  e.send("exit");
  lines = e.sync();
  EXPECT_FALSE(has(lines, "# Book move"));
  EXPECT_FALSE(anyStartsWith(lines, "move "));
  e.send("new");
  e.send("usermove e2e4");
  EXPECT_TRUE(has(e.until("move "), "# Book move"));
}

// Mate scores in thinking lines: 100000 + moves to mate, -100000 - moves when mated.
TEST(XBoardGui, MateScoresCountMoves) {
  XBoardEngine e;
  struct {
    const char* fen;
    const char* score;
  } cases[] = {
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "100002"},   // Kb6 and Rh8 mate
      {"7k/8/5K2/8/8/8/8/R7 b - - 0 1", "-100002"},  // mated in two moves
  };
  for (const auto& c : cases) {
    e.send("new");
    e.send("force");
    e.send("sd 8");
    e.send(std::string("setboard ") + c.fen);
    e.send("go");
    Lines lines = e.until("move ");
    std::string score;
    for (const auto& line : lines)
      if (Lines w = thinkingWords(line); !w.empty() && w[0] == "8") score = w[1];
    EXPECT_EQ(score, c.score) << c.fen;
    e.until("# Waiting");
  }
}
