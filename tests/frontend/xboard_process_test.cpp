#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/xboard_client.h"

using namespace std::chrono_literals;

using namespace xboard_client;

TEST(XBoardProcess, FeaturesAfterProtover) {
  EngineProcess engine;
  engine.send("xboard");
  engine.send("protover 2");
  Lines lines = engine.readUntil("feature done=1");
  const char* expected[] = {
      "feature ping=1 setboard=1 usermove=1 time=1 draw=1 sigint=0 sigterm=0 reuse=1 nps=1 "
      "myname=\"Quillfen " QUILLFEN_VERSION
      "\" variants=\"normal,fischerandom\" colors=0 ics=1 name=1 include=1 memory=1 smp=1 name=1 egt=\"syzygy\"",
      "feature option=\"Clear Hash -button\"",
      "feature option=\"MultiPV -spin 1 1 216\"",
      "feature option=\"Contempt -spin 0 -1000 1000\"",
      "feature option=\"BookFile -file book.bin\"",
      "feature option=\"OwnBook -check 0\"",
      "feature option=\"BookDepth -spin 1000 0 1000\"",
      "feature option=\"BestBookMove -check 0\"",
      "feature option=\"SyzygyProbeLimit -spin 7 0 7\"",
      "feature option=\"Syzygy50MoveRule -check 1\"",
      "feature option=\"UCI_LimitStrength -check 0\"",
      "feature option=\"UCI_Elo -spin 2200 1350 2200\"",
      "feature option=\"Skill Level -spin 20 0 20\"",
      "feature done=1",
  };
  const long count = long(std::size(expected));
  ASSERT_GE(lines.size(), size_t(count));
  EXPECT_TRUE(has(lines, "# Waiting (constructor)"));
  Lines features(lines.end() - count, lines.end());
  for (long i = 0; i < count; ++i) EXPECT_EQ(features[size_t(i)], expected[i]);
  EXPECT_FALSE(anyStartsWith(Lines(lines.begin(), lines.end() - count), "feature"));

  // The option commands change what the next announcement shows.
  engine.send("option MultiPV=3");
  engine.send("option OwnBook=1");
  engine.send("option BookFile=other.bin");
  engine.send("option UCI_LimitStrength=1");
  engine.send("option UCI_Elo=1600");
  engine.send("protover 2");
  lines = engine.readUntil("feature done=1");
  EXPECT_TRUE(has(lines, "feature option=\"UCI_LimitStrength -check 1\""));
  EXPECT_TRUE(has(lines, "feature option=\"UCI_Elo -spin 1600 1350 2200\""));
  EXPECT_TRUE(has(lines, "feature option=\"MultiPV -spin 3 1 216\""));
  EXPECT_TRUE(has(lines, "feature option=\"BookFile -file other.bin\""));
  EXPECT_TRUE(has(lines, "feature option=\"OwnBook -check 1\""));
  engine.send("option OwnBook=true");  // only "1" is on
  engine.send("protover 2");
  EXPECT_TRUE(has(engine.readUntil("feature done=1"), "feature option=\"OwnBook -check 0\""));
  engine.send("option OwnBook=1");
  engine.send("option BookFile=");  // an empty name switches the book off
  engine.send("protover 2");
  lines = engine.readUntil("feature done=1");
  EXPECT_TRUE(has(lines, "feature option=\"BookFile -file \""));
  EXPECT_TRUE(has(lines, "feature option=\"OwnBook -check 0\""));
  engine.send("option BookDepth=12");
  engine.send("option BestBookMove=1");
  engine.send("option SyzygyProbeLimit=4");
  engine.send("option Syzygy50MoveRule=0");
  engine.send("protover 2");
  lines = engine.readUntil("feature done=1");
  EXPECT_TRUE(has(lines, "feature option=\"BookDepth -spin 12 0 1000\""));
  EXPECT_TRUE(has(lines, "feature option=\"BestBookMove -check 1\""));
  EXPECT_TRUE(has(lines, "feature option=\"SyzygyProbeLimit -spin 4 0 7\""));
  EXPECT_TRUE(has(lines, "feature option=\"Syzygy50MoveRule -check 0\""));
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XBoardProcess, PingIsAnsweredAtOnceAlsoWhileThinking) {
  XBoardEngine e;
  e.send("pingpong");
  EXPECT_EQ(last(e.until("pong")), "pongpong");
  e.send("ping 8\x01\xff:");  // echoed input carries no broken bytes to the GUI
  EXPECT_EQ(last(e.until("pong")), "pong 8??:");
  // Without a clock the search runs until told to move.
  e.send("new");
  e.send("go");
  e.until("# Thinking (go)");
  Lines lines = e.sync(2s);
  EXPECT_FALSE(anyStartsWith(lines, "move "));
  e.send("ping 17");
  EXPECT_EQ(last(e.until("pong")), "pong 17");
  e.send("?");
  Board board;
  e.untilMove(board);
  EXPECT_EQ(last(e.until("# Waiting")), "# Waiting (run2)");
}

TEST(XBoardProcess, UserMoveWhileWaitingMakesTheEngineAnswer) {
  XBoardEngine e;
  Board board;
  e.send("new");
  e.send("sd 6");
  e.send("usermove e2e4");
  ASSERT_TRUE(board.play("e2e4"));
  Lines lines = e.untilMove(board);
  EXPECT_TRUE(has(lines, "# Thinking (go)"));
  // Thinking lines up to the depth limit, none beyond it.
  int deepest = 0;
  for (const auto& line : lines)
    if (Lines w = thinkingWords(line); !w.empty()) deepest = std::max(deepest, std::stoi(w[0]));
  EXPECT_EQ(deepest, 6);
  EXPECT_EQ(last(e.until("# Waiting")), "# Waiting (run2)");

  // A move without "usermove" is taken too; an illegal one is refused and the engine stays idle.
  std::string reply = board.legal()[0];
  e.send(reply);
  ASSERT_TRUE(board.play(reply));
  e.untilMove(board);
  e.send("usermove e2e5");
  e.send("usermove");  // no move at all, or more than one: ignored
  e.send("usermove e2e5 e2e5");
  e.send("e7e5e5");
  e.send(
      "usermove e2\xff"
      "e4");
  lines = e.sync();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Illegal move: e2e5"), 1);
  EXPECT_TRUE(has(lines, "Illegal move: e7e5e5"));
  EXPECT_TRUE(has(lines, "Illegal move: e2?e4"));
  EXPECT_FALSE(anyStartsWith(lines, "# Thinking"));
}

TEST(XBoardProcess, ForceGoAndPlayother) {
  XBoardEngine e;
  Board board;
  e.send("new");
  e.send("sd 4");
  e.send("force");
  for (const char* m : {"e2e4", "e7e5", "g1f3"}) {
    e.send(std::string("usermove ") + m);
    ASSERT_TRUE(board.play(m));
  }
  Lines lines = e.sync();
  EXPECT_FALSE(anyStartsWith(lines, "# Thinking"));
  EXPECT_FALSE(anyStartsWith(lines, "Illegal"));

  // "go" leaves force mode: the engine plays the side to move (Black), then waits for White.
  e.send("go");
  lines = e.untilMove(board);
  EXPECT_TRUE(has(lines, "# Thinking (go)"));
  e.until("# Waiting (run2)");
  std::string reply = board.legal()[0];
  e.send("usermove " + reply);
  ASSERT_TRUE(board.play(reply));
  e.untilMove(board);

  // "playother" swaps the engine's colour and clock but keeps force mode.
  e.send("force");
  reply = board.legal()[0];
  e.send("usermove " + reply);
  ASSERT_TRUE(board.play(reply));
  e.send("playother");
  reply = board.legal()[0];
  e.send("usermove " + reply);
  ASSERT_TRUE(board.play(reply));
  EXPECT_FALSE(anyStartsWith(e.sync(), "# Thinking"));
  e.send("go");
  e.untilMove(board);
}

TEST(XBoardProcess, AnalyzeShowsStatusAndNeverMoves) {
  XBoardEngine e;
  e.send("new");
  e.send("force");
  e.send("usermove e2e4");
  e.sync();
  e.send(".");                     // no analysis: no status line, not even an empty one
  EXPECT_EQ(e.sync().size(), 1u);  // the pong alone
  e.send("analyze");
  Lines lines = e.until("# Thinking (go)");
  // Wait for the first thinking line, so that the root moves are being reported.
  for (auto line = e.process().readLine(20s); line && thinkingWords(*line).empty();) line = e.process().readLine(20s);
  e.send(".");
  lines = e.sync();
  ASSERT_FALSE(lines.empty());
  auto status = std::find_if(lines.begin(), lines.end(), [](auto& l) { return startsWith(l, "stat01: "); });
  ASSERT_NE(status, lines.end());
  Lines words = splitWords(*status);
  ASSERT_EQ(words.size(), 7u) << *status;  // time nodes depth moves-left moves move
  EXPECT_EQ(words[5], "20");               // Black's 20 replies

  // "undo" restarts the analysis on the start position; a move restarts it again.
  e.send("undo");
  e.until("# Thinking (go)");
  e.send("usermove d2d4");
  e.send("exit");
  lines = e.sync();
  EXPECT_FALSE(anyStartsWith(lines, "move "));
  lines = e.process().readFor(300ms);
  EXPECT_FALSE(anyStartsWith(lines, "move "));
  e.send(".");  // the analysis is over: its status is no longer shown
  EXPECT_EQ(e.sync().size(), 1u);
}

TEST(XBoardProcess, PonderHitAnswersWithoutANewSearchAndAMissSearchesAgain) {
  XBoardEngine e;
  Board board;
  e.send("new");
  e.send("hard");
  e.send("sd 6");
  e.send("usermove e2e4");
  ASSERT_TRUE(board.play("e2e4"));
  e.untilMove(board);
  e.until("# Pondering (run1)");
  // The ponder search's lines start with the move it expects.
  std::string expected;
  while (expected.empty()) {
    auto line = e.process().readLine(20s);
    ASSERT_TRUE(line);
    if (Lines w = thinkingWords(*line); !w.empty()) expected = w[4];
  }
  e.send("usermove " + expected);
  ASSERT_TRUE(board.play(expected)) << expected;
  Lines lines = e.untilMove(board);
  EXPECT_TRUE(has(lines, "# Thinking (usermove)"));
  EXPECT_FALSE(has(lines, "# Thinking (run6)"));
  EXPECT_FALSE(has(lines, "# Thinking (go)"));
  lines = e.until("# ");
  ASSERT_TRUE(last(lines) == "# Pondering (run4)" || last(lines) == "# Waiting (run5)") << last(lines);
  if (last(lines) == "# Waiting (run5)") GTEST_SKIP() << "no move to ponder on";

  // A different reply: the ponder search is dropped and the real position searched.
  expected.clear();
  while (expected.empty()) {
    auto line = e.process().readLine(20s);
    ASSERT_TRUE(line);
    if (Lines w = thinkingWords(*line); !w.empty()) expected = w[4];
  }
  Lines replies = board.legal();
  std::string other = replies[0] == expected ? replies[1] : replies[0];
  e.send("usermove " + other);
  ASSERT_TRUE(board.play(other));
  lines = e.untilMove(board);
  size_t miss = indexOf(lines, "# Thinking (run6)");
  EXPECT_LT(miss, lines.size());
  EXPECT_FALSE(has(lines, "# Thinking (usermove)"));
  EXPECT_LT(miss, lines.size() - 1);

  // "quit" while pondering ends the process at once.
  e.until("# Pondering");
  e.send("quit");
  EXPECT_EQ(e.process().waitExit(5s), 0);
}

TEST(XBoardProcess, DrawOfferIsAnsweredOnlyWithALosingScore) {
  XBoardEngine e;
  auto answer = [&](const char* fen, bool offer, bool newGameBetween) {
    e.send("new");
    e.send("force");
    e.send("sd 4");
    if (offer) e.send("draw");
    if (newGameBetween) {
      e.send("new");
      e.send("force");
      e.send("sd 4");
    }
    e.send(std::string("setboard ") + fen);
    e.send("go");
    Lines lines = e.until("move ");
    e.until("# Waiting");
    const size_t at = indexOf(lines, "offer draw");
    if (at == lines.size()) return false;
    EXPECT_EQ(at, lines.size() - 2) << "the answer comes just before the move";
    return true;
  };
  const char* queenUp = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
  const char* queenDown = "3qk3/8/8/8/8/8/8/4K3 w - - 0 1";
  EXPECT_TRUE(answer(queenDown, true, false));
  // An offer stands until the engine's next move: declined by that move, it is gone.
  EXPECT_FALSE(answer(queenUp, true, false));
  EXPECT_FALSE(answer(queenDown, false, false));
  // Answered once: a later search does not repeat it.
  EXPECT_TRUE(answer(queenDown, true, false));
  EXPECT_FALSE(answer(queenDown, false, false));
  // "new" withdraws an offer of the last game.
  EXPECT_FALSE(answer(queenDown, true, true));
}

// The ratings set the contempt, and with it the score below which a draw is welcome.
TEST(XBoardProcess, RatingSetsTheDrawThreshold) {
  XBoardEngine e;
  auto offers = [&](const std::string& rating) {
    e.send("new");
    e.send("sd 4");
    e.send(rating);
    e.send("draw");
    e.send("go");
    bool offered = has(e.until("move "), "offer draw");
    e.until("# Waiting");
    return offered;
  };
  EXPECT_FALSE(offers("rating 0 0"));       // contempt 70: the start position is no worse than -70
  EXPECT_TRUE(offers("rating 2000 2700"));  // contempt -70: anything below +70 is worse than a draw
}

TEST(XBoardProcess, ResultLines) {
  XBoardEngine e;
  struct {
    const char* fen;
    const char* include;  // the move the engine is held to, or null
    const char* result;
  } cases[] = {
      {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", nullptr, "1-0 {White mates}"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", nullptr, "0-1 {Black mates}"},
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", nullptr, "1/2-1/2 {No mating material}"},
      {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", "b5b6", "1/2-1/2 {Stalemate}"},
  };
  for (const auto& c : cases) {
    e.send("new");
    e.send("force");
    e.send("sd 4");
    e.send(std::string("setboard ") + c.fen);
    if (c.include) e.send(std::string("include ") + c.include);
    e.send("go");
    Board board(c.fen);
    e.untilMove(board);
    Lines lines = e.until("# Waiting");
    EXPECT_EQ(lines.front(), c.result) << c.fen;
    EXPECT_EQ(last(lines), "# Waiting (run2)");
  }
  // No legal move at all: nothing to play.
  e.send("force");
  e.send("setboard k7/8/1Q6/8/8/8/8/7K b - - 0 1");
  e.send("go");
  Lines lines = e.until("# Waiting");
  EXPECT_FALSE(anyStartsWith(lines, "move "));
}

TEST(XBoardProcess, FischerRandomCastlingWrittenBothWays) {
  CastlingStateGuard guard;
  XBoardEngine e;
  const char* fen = "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1";
  e.send("new");
  e.send("variant fischerandom");
  e.send("force");
  e.send(std::string("setboard ") + fen);
  Board board(fen);
  chess960 = true;
  e.send("usermove O-O");
  ASSERT_TRUE(board.play("O-O"));
  e.send("include O-O-O");
  e.send("sd 3");
  e.send("go");
  Lines lines = e.untilMove(board);
  EXPECT_FALSE(anyStartsWith(lines, "Illegal"));
  EXPECT_EQ(moveIn(lines), "O-O-O");

  // In normal chess the same words are no moves, and king moves of two squares castle.
  e.send("new");
  e.send("force");
  e.send("setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  e.send("usermove O-O");
  e.send("usermove e1g1");
  lines = e.sync();
  EXPECT_TRUE(has(lines, "Illegal move: O-O"));
  EXPECT_FALSE(has(lines, "Illegal move: e1g1"));
}

TEST(XBoardProcess, TimeControls) {
  XBoardEngine e;
  // "st" selects a fixed time per move; its time is the engine's clock (1.5 s here).
  e.send("new");
  e.send("st 10");
  e.send("time 150");
  e.send("otim 150");
  auto sent = std::chrono::steady_clock::now();
  e.send("usermove e2e4");
  Lines lines = e.until("move ", 15s);
  auto used = std::chrono::steady_clock::now() - sent;
  EXPECT_GE(used, 1s);
  EXPECT_LT(used, 10s);

  // "time" is the engine's clock also when "go" makes the engine White after it came.
  e.send("new");
  e.send("level 40 5 0");
  e.send("force");
  e.send("time 100");
  e.send("otim 1000000");
  e.send("go");
  EXPECT_FALSE(e.until("move ", 15s).empty());
  e.until("# Waiting");

  // Clients differ in how they write levels and fractions: all are taken, none hangs.
  for (const char* level : {"level 40 5 0", "level 0 0:30 0.5", "level 40 5:99 0", "st 0.5", "level 40"}) {
    e.send("new");
    e.send(level);
    e.send("time 100");
    e.send("otim 100");
    e.send("usermove d2d4");
    EXPECT_FALSE(e.until("move ", 15s).empty()) << level;
    e.until("# Waiting");
  }
  // Non-numbers and missing numbers are ignored.
  for (const char* bad : {"time", "time abc", "otim 1e9", "level x y z", "st", "st -3", "sd", "sd deep", "memory",
                          "memory lots", "cores", "cores many", "rating", "rating 2000", "option MultiPV=many",
                          "option", "option =", "egtpath", "level 40 5 abc"}) {
    e.send(bad);
  }
  e.sync();
  e.send("new");
  e.send("sd 3");
  e.send("usermove e2e4");
  Board board;
  ASSERT_TRUE(board.play("e2e4"));
  e.untilMove(board);
}

TEST(XBoardProcess, MultiPVAndIncludeShapeTheSearch) {
  XBoardEngine e;
  e.send("new");
  e.send("force");
  e.send("option MultiPV=3");
  e.send("sd 5");
  e.send("go");
  Lines lines = e.until("move ");
  int atDepth5 = 0;
  for (const auto& line : lines)
    if (Lines w = thinkingWords(line); !w.empty() && w[0] == "5") ++atDepth5;
  EXPECT_GE(atDepth5, 3);
  e.until("# Waiting");

  e.send("new");
  e.send("force");
  e.send("sd 5");
  e.send("option MultiPV=1");
  e.send("option Clear Hash");
  e.send("include a2a3 h2h3");
  e.send("go");
  std::string move = moveIn(e.until("move "));
  EXPECT_TRUE(move == "a2a3" || move == "h2h3") << move;
  e.until("# Waiting");
  e.send("new");
  e.send("force");
  e.send("include h2h3");
  e.send("include all");
  e.send("sd 6");
  e.send("go");
  move = moveIn(e.until("move "));
  EXPECT_NE(move, "h2h3");
}

TEST(XBoardProcess, NewOrSetboardDuringASearchPrintsNoMoveForTheOldGame) {
  XBoardEngine e;
  e.send("new");
  e.send("go");
  e.until("# Thinking (go)");
  e.send("new");
  Lines lines = e.sync();
  EXPECT_TRUE(has(lines, "# Waiting (newGame)"));
  EXPECT_FALSE(anyStartsWith(lines, "move "));

  // In analysis mode "setboard" restarts the analysis on the new position.
  e.send("force");
  e.send("analyze");
  e.until("# Thinking (go)");
  e.send("setboard 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  e.until("# Thinking (go)");
  e.send("exit");
  e.send("new");
  lines = e.sync();
  EXPECT_FALSE(anyStartsWith(lines, "move "));
  EXPECT_FALSE(anyStartsWith(e.process().readFor(300ms), "move "));

  // After "new" the engine plays Black again, even if the last game ended in force mode.
  e.send("force");
  e.send("new");
  e.send("sd 3");
  e.send("usermove e2e4");
  Board board;
  ASSERT_TRUE(board.play("e2e4"));
  e.untilMove(board);
}

TEST(XBoardProcess, SetboardUndoAndRemove) {
  XBoardEngine e;
  e.send("new");
  e.send("force");
  e.send("undo");  // nothing to take back
  e.send("remove");
  e.send("usermove e2e4");
  e.send("remove");  // only one move in the game: just that one
  e.send("usermove e2e4");
  e.send("usermove e7e5");
  e.send("undo");
  e.send("usermove c7c5");
  e.send("setboard");  // too short
  e.send("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
  e.send("setboard rnbqkbnr/pppppppp/8/8 w");
  Lines lines = e.sync();
  EXPECT_FALSE(anyStartsWith(lines, "Illegal move"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tellusererror Illegal position"), 2);
  // The refused positions left the game as it was: 1. e4 c5, White to move.
  e.send("usermove g1f3");
  e.send("usermove b8c6");
  e.send("remove");
  e.send("usermove g1f3");
  lines = e.sync();
  EXPECT_FALSE(anyStartsWith(lines, "Illegal move"));
  e.send("sd 3");
  e.send("go");
  Board board;
  for (const char* m : {"e2e4", "c7c5", "g1f3"}) ASSERT_TRUE(board.play(m));
  e.untilMove(board);
}

TEST(XBoardProcess, EndOfInputWhilePonderingEndsTheProcess) {
  XBoardEngine e;
  e.send("new");
  e.send("hard");
  e.send("time 1000");
  e.send("otim 1000");
  e.send("usermove e2e4");
  e.until("move ", 30s);
  e.until("# Pondering", 30s);
  e.process().closeInput();
  EXPECT_EQ(e.process().waitExit(5s), 0);
}

TEST(XBoardProcess, BookAndTablebasesFromTheGui) {
  XBoardEngine e;
  e.send("egtpath syzygy /nonexistent/tables");
  EXPECT_TRUE(has(e.sync(), "# Couldn't find any Tablebase files!!"));  // reported; the engine plays on
  e.send("egtpath syzygy " QUILLFEN_TEST_DATA "/syzygy");
  EXPECT_FALSE(has(e.sync(), "# Couldn't find any Tablebase files!!"));
  const char* fen = "8/8/8/4k3/8/8/8/3QK3 w - - 0 1";
  e.send("force");
  e.send(std::string("setboard ") + fen);
  e.send("sd 6");
  e.send("go");
  Board board(fen);
  e.untilMove(board);
  e.until("# Waiting");

  // The book is handed to the search at "new".
  e.send("option OwnBook=1");
  e.send("option BookFile=" QUILLFEN_TEST_DATA "/book/performance.bin");
  e.send("new");
  e.send("usermove e2e4");
  Board game;
  ASSERT_TRUE(game.play("e2e4"));
  EXPECT_TRUE(has(e.untilMove(game), "# Book move"));
  e.until("# Waiting");
  e.send("option OwnBook=0");
  e.send("new");
  e.send("sd 4");
  e.send("usermove e2e4");
  EXPECT_FALSE(has(e.until("move "), "# Book move"));
}

// "pong" says that everything before "ping" is done: a search that a command stopped
// has printed its last line, a move being thought about has been played.
TEST(XBoardProcess, PongComesOnlyAfterTheCommandsBeforeItAreDone) {
  // The thinking line a search stopped in its iteration prints last: the ponder
  // search's starts from the move it predicted.
  struct Case {
    const char* stop;
    const char* waiting;  // the state line before the pong
  } cases[] = {{"easy", "# Waiting (easy)"}, {"force", "# Waiting (force)"}};
  for (const Case& c : cases) {
    XBoardEngine e;
    Board board;
    for (const char* line : {"new", "post", "hard", "level 0 0:20 0.2", "time 600", "otim 600", "go"}) e.send(line);
    e.untilMove(board);
    e.until("# Pondering (run1)");
    std::string predicted;
    while (predicted.empty()) {
      auto line = e.process().readLine(20s);
      ASSERT_TRUE(line) << c.stop;
      if (Lines w = thinkingWords(*line); !w.empty()) predicted = w[4];
    }
    std::this_thread::sleep_for(300ms);  // into a later iteration
    e.send(c.stop);
    Lines lines = e.sync();
    EXPECT_TRUE(has(lines, c.waiting)) << c.stop;
    size_t cancelled = indexOf(lines, "# Iteration cancelled!");
    ASSERT_LT(cancelled + 1, lines.size()) << c.stop << ": the stopped iteration's line before the pong";
    Lines cut = thinkingWords(lines[cancelled + 1]);
    ASSERT_FALSE(cut.empty()) << lines[cancelled + 1];
    EXPECT_EQ(cut[4], predicted) << c.stop;
    // Nothing of the ponder search comes later, not after the next search starts either.
    Lines late = e.process().readFor(500ms);
    EXPECT_TRUE(late.empty()) << c.stop << ": " << late.front();
    // Every line of the next search starts with a move of the real game.
    const std::string reply = board.legal()[0] == predicted ? board.legal()[1] : board.legal()[0];
    e.send("usermove " + reply);
    if (std::string(c.stop) == "force") e.send("go");
    ASSERT_TRUE(board.play(reply));
    const Lines legal = board.legal();
    for (const auto& line : e.untilMove(board)) {
      if (Lines w = thinkingWords(line); !w.empty()) {
        EXPECT_TRUE(has(legal, w[4])) << c.stop << ": " << line;
      }
    }
  }

  // While the engine thinks on its move the pong waits for the move.
  XBoardEngine e;
  Board board;
  for (const char* line : {"new", "st 0.5", "go"}) e.send(line);
  Lines lines = e.sync();
  EXPECT_LT(indexOf(lines, "move " + moveIn(lines)), lines.size() - 1);
  ASSERT_TRUE(board.play(moveIn(lines)));

  // An analysis left with "exit" has shown its last line before the pong.
  for (const char* line : {"force", "post", "analyze"}) e.send(line);
  while (true) {
    auto line = e.process().readLine(20s);
    ASSERT_TRUE(line);
    if (!thinkingWords(*line).empty()) break;
  }
  std::this_thread::sleep_for(200ms);
  e.send("exit");
  lines = e.sync();
  EXPECT_TRUE(has(lines, "# Iteration cancelled!"));
  EXPECT_TRUE(e.process().readFor(500ms).empty());
}

// Thinking lines at every depth while "post" is on, none with "nopost".
TEST(XBoardProcess, ThinkingIsPostedFromTheFirstDepth) {
  XBoardEngine e;
  for (const char* line : {"new", "force", "sd 3", "post", "go"}) e.send(line);
  Board board;
  Lines lines = e.untilMove(board);
  std::vector<int> depths;
  for (const auto& line : lines)
    if (Lines w = thinkingWords(line); !w.empty()) depths.push_back(std::stoi(w[0]));
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 3}));
  e.until("# Waiting");
  for (const char* line : {"nopost", "usermove e7e5"}) e.send(line);
  ASSERT_TRUE(board.play("e7e5"));
  for (const auto& line : e.untilMove(board)) EXPECT_TRUE(thinkingWords(line).empty()) << line;
}

// "nps N" makes a second of the clock N nodes, as node-limited play sends it
// ("nps 1", "st NODES"); "nps 0" gives the clock back its time.
TEST(XBoardProcess, NodeRateTurnsTheClockIntoNodes) {
  XBoardEngine e;
  EXPECT_TRUE(std::any_of(e.features.begin(), e.features.end(),
                          [](const std::string& l) { return l.find(" nps=1 ") != std::string::npos; }));
  struct Case {
    std::vector<std::string> lines;
    uint64_t most;   // nodes the move may take
    uint64_t least;  // and takes at least
  } cases[] = {
      {{"nps 1", "st 5000"}, 5000, 2500},
      {{"nps 1", "st 20000"}, 20000, 10000},
      // 3 seconds of a clock at 2000 nodes a second: 6000 nodes to share out over 40 moves.
      {{"nps 2000", "level 40 0:03 0", "time 300", "otim 300"}, 6000, 1},
  };
  for (const Case& c : cases) {
    Board board;
    for (const char* line : {"new", "force", "post"}) e.send(line);
    for (const auto& line : c.lines) e.send(line);
    e.send("go");
    // Before "nps" was known the clock said 5000 seconds.
    Lines lines = e.untilMove(board, 10s);
    uint64_t nodes = 0;
    for (const auto& line : lines)
      if (Lines w = thinkingWords(line); !w.empty()) nodes = std::stoull(w[3]);
    EXPECT_LE(nodes, c.most + c.most / 100) << c.lines[1];  // the count may pass the limit by a node or so
    EXPECT_GE(nodes, c.least) << c.lines[1];
    e.until("# Waiting");
  }
  // Back to time: half a second, far more than 5000 nodes.
  for (const char* line : {"new", "force", "post", "nps 0", "st 0.5", "go"}) e.send(line);
  Board board;
  uint64_t nodes = 0;
  for (const auto& line : e.untilMove(board))
    if (Lines w = thinkingWords(line); !w.empty()) nodes = std::stoull(w[3]);
  EXPECT_GT(nodes, 20000u);
  // A rate that is not a non-negative whole number is ignored.
  for (const char* line : {"nps -1", "nps x", "nps", "nps 1.5"}) e.send(line);
  for (const char* line : {"new", "force", "st 0.5", "go"}) e.send(line);
  Board second;
  nodes = 0;
  for (const auto& line : e.untilMove(second))
    if (Lines w = thinkingWords(line); !w.empty()) nodes = std::stoull(w[3]);
  EXPECT_GT(nodes, 20000u);
}
