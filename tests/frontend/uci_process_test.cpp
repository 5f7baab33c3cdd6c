#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/uci_client.h"

using namespace std::chrono_literals;
using namespace uci_client;

namespace {

// What a running search prints up to its first line starting with `prefix`, and in a
// short while after it: a search that does not wait for its release has answered by then.
std::vector<std::string> untilThenSettle(UciEngine& e, const std::string& prefix) {
  auto lines = e.until(prefix);
  EXPECT_FALSE(lines.empty()) << "no line " << prefix;
  for (auto& l : e.readFor(200ms)) lines.push_back(l);
  return lines;
}

std::vector<std::string> infoDepthLines(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const auto& l : lines)
    if (startsWith(l, "info depth ") && l.find(" score ") != std::string::npos) found.push_back(l);
  return found;
}

// Black's only move is h8h7, and Rh5 mates.
const char* FORCED_MATED_IN_ONE = "position fen 7k/5K2/2p5/2P2R2/8/8/8/8 b - - 2 59";
// Black's only move is g7g6, in a position with a whole game ahead.
const char* FORCED_OPENING = "position fen rnbqkbnr/ppppp1pp/8/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2";

}  // namespace

TEST(UciProcess, HandshakeListsIdentityAndOptions) {
  EngineProcess engine;
  engine.send("uci");
  auto lines = engine.readUntil("uciok");
  const char* options[] = {
      "option name BestBookMove type check default false",
      "option name BookDepth type spin default 1000 min 0 max 1000",
      "option name BookFile type string default book.bin",
      "option name Clear Hash type button",
      "option name Contempt type spin default 0 min -1000 max 1000",
      "option name Hash type spin default 32 min 1 max 16384",
      "option name Move Overhead type spin default 0 min 0 max 60000",
      "option name MultiPV type spin default 1 min 1 max 216",
      "option name OwnBook type check default false",
      "option name Ponder type check default false",
      "option name Skill Level type spin default 20 min 0 max 20",
      "option name Syzygy50MoveRule type check default true",
      "option name SyzygyPath type string",
      "option name SyzygyProbeDepth type spin default 8 min 0 max 129",
      "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
      nullptr,  // Threads: its default is the number of logical processors
      "option name UCI_AnalyseMode type check default false",
      "option name UCI_Chess960 type check default false",
      "option name UCI_Elo type spin default 2200 min 1350 max 2200",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Opponent type string",
      "option name UCI_ShowWDL type check default false",
  };
  const size_t count = std::size(options);
  ASSERT_EQ(lines.size(), count + 4);
  EXPECT_TRUE(startsWith(lines[0], "Initialization Time: ")) << lines[0];
  lines.erase(lines.begin());
  EXPECT_EQ(lines[0], "id name Quillfen " QUILLFEN_VERSION);
  EXPECT_EQ(lines[1], "id author Varnholt");
  for (size_t i = 0; i < count; ++i) {
    if (options[i])
      EXPECT_EQ(lines[2 + i], options[i]);
    else
      EXPECT_TRUE(startsWith(lines[2 + i], "option name Threads type spin default ")) << lines[2 + i];
  }
  EXPECT_EQ(lines[count + 2], "uciok");
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(UciProcess, OptionsEdgeCases) {
  UciEngine e;
  e.send("setoption name Contempt value 5000");
  e.send("setoption name OwnBook value True");
  e.send("setoption name UCI_Chess960 value true");
  e.send("setoption name BookFile value my  book.bin");
  e.send("setoption name Nodestime value 7");
  e.send("setoption name MultiPV");          // spin without a value: ignored
  e.send("setoption name Hash value lots");  // not a number: ignored
  e.send("setoption name Print Options");
  auto lines = e.until("info string UCI_ShowWDL");
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("info string Contempt 1000"));  // held to the declared range
  EXPECT_TRUE(has("info string OwnBook 0"));
  EXPECT_TRUE(has("info string UCI_Chess960 0"));
  EXPECT_TRUE(has("info string BookFile my  book.bin"));
  EXPECT_TRUE(has("info string Nodestime 7"));
  EXPECT_TRUE(has("info string Clear Hash "));
  EXPECT_TRUE(has("info string Print Options "));
  EXPECT_TRUE(has("info string Hash 16"));
  EXPECT_TRUE(has("info string MultiPV 1"));
  EXPECT_TRUE(has("info string Ponder 0"));

  e.send("setoption name UCI_Opponent value GM 2800 human Some Name");
  EXPECT_EQ(e.line(), "info string Contempt set to 0");
  e.send("setoption name UCI_Opponent value none none computer X");
  e.send("setoption name UCI_Opponent value GM 2300 human A");
  EXPECT_EQ(e.line(), "info string Contempt set to 50");
  e.send("setoption name BookFile value");
  e.send("setoption name Print Options");
  lines = e.until("info string UCI_ShowWDL");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string BookFile "), lines.end());
}

TEST(UciProcess, SettingsFileIsAppliedAtTheHandshake) {
  auto dir = std::filesystem::temp_directory_path() / ("quillfen-ini-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream ini(dir / "quillfen.ini");
    ini << ";Hash=64\nHash=48\r\nBookFile=my book.bin\nFoo=1\nContempt = 9\nnonsense\n\nMultiPV=3\n"
        << "moveoverhead=40\nSYZYGYPROBEDEPTH=5\n";
  }
  UciEngine e({}, dir.string());
  e.send("setoption name Print Options");
  auto lines = e.until("info string UCI_ShowWDL");
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("info string Hash 16"));  // the handshake set 48, the test then 16
  EXPECT_TRUE(has("info string BookFile my book.bin"));
  EXPECT_TRUE(has("info string Contempt 0"));
  EXPECT_TRUE(has("info string MultiPV 3"));
  EXPECT_TRUE(has("info string Move Overhead 40"));  // by its former name, in another case
  EXPECT_TRUE(has("info string SyzygyProbeDepth 5"));
  std::filesystem::remove_all(dir);
}

// Names are matched in any case, "Move Overhead" also by its former one-word name, and
// a name the engine does not know is answered with a line instead of silence.
TEST(UciProcess, OptionNamesIgnoreCaseAndUnknownOnesAreReported) {
  UciEngine e;
  struct Case {
    const char* set;
    const char* shown;  // "Print Options" line, or the answer to the setoption line
  };
  const Case cases[] = {
      {"setoption name threads value 3", "info string Threads 3"},
      {"setoption name HASH value 8", "info string Hash 8"},
      {"setoption name Move Overhead value 50", "info string Move Overhead 50"},
      {"setoption name MoveOverhead value 70", "info string Move Overhead 70"},
      {"setoption name move  OVERHEAD value 90", "info string Move Overhead 90"},
      {"setoption name clear hash", "info string Clear Hash "},
      {"setoption name syzygyprobedepth value 3", "info string SyzygyProbeDepth 3"},
      {"setoption name Thraeds value 2", "info string No such option: Thraeds"},
      {"setoption name Move Overheat value 2", "info string No such option: Move Overheat"},
  };
  for (const auto& c : cases) {
    e.send(c.set);
    e.send("setoption name print options");
    auto lines = e.until("info string UCI_ShowWDL");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end()) << c.set;
  }
  e.send("setoption name Threads value 1");
  e.sync();
}

// Input the engine repeats in a diagnostic may hold any bytes; what it prints is
// printable, so that a client decoding its output as UTF-8 never fails: these bytes
// are none of them printable, and each is shown as "?".
TEST(UciProcess, EchoedInputIsPrintable) {
  UciEngine e;
  const std::string bytes = "\x95\x2c\x72\xc0\x01\x7f";
  e.send("position startpos moves e2e4 " + bytes);
  e.send("position fen " + bytes + " w - - 0 1");
  e.send("setoption name " + bytes + " value 1");
  e.send("position startpos");
  e.send("go depth 1 searchmoves " + bytes);
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
  e.send("perft " + bytes);
  e.send("isready");
  auto rest = e.until("readyok");
  ASSERT_FALSE(rest.empty());
  lines.insert(lines.end(), rest.begin(), rest.end());
  int echoed = 0;
  for (const auto& l : lines) {
    for (unsigned char c : l) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << int(c) << " in: " << l;
    echoed += l.find("?,r???") != std::string::npos;
  }
  EXPECT_EQ(echoed, 5) << "the bytes are shown, each replaced by '?'";
}

TEST(UciProcess, SearchesAndAnswersWithALegalMove) {
  UciEngine e;
  e.send("position startpos moves e2e4 e7e5");
  e.send("go depth 6");
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
  int depthLines = 0;
  // A depth may print more than one line with a pv, so six is a lower bound.
  for (const auto& l : lines)
    if (startsWith(l, "info depth ") && l.find(" pv ") != std::string::npos) ++depthLines;
  EXPECT_GE(depthLines, 6);
  EXPECT_FALSE(bestMoveOf(lines).empty());
}

TEST(UciProcess, NoLegalMoveAnswersTheNullMove) {
  UciEngine e;
  e.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate
  e.send("go depth 5");
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "bestmove 0000");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string No valid move!"), lines.end());
  // Its line reports depth 0 and the score, with no (empty) variation, even after a search.
  EXPECT_EQ(lines[0].rfind("info depth 0 seldepth 0 multipv 1 score cp 0 nodes 0 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].find(" pv"), std::string::npos) << lines[0];
}

// The forced-move answer once came from the previous search's first line with MultiPV.
TEST(UciProcess, AForcedMoveIsNeverThePreviousSearchsMove) {
  UciEngine e;
  e.send("setoption name MultiPV value 3");
  for (const char* go : {"go depth 5", "go wtime 1000 btime 1000", "go nodes 3000", "go movetime 50"}) {
    e.send("position startpos");
    e.send("go depth 6");
    EXPECT_FALSE(e.until("bestmove").empty());
    e.send(FORCED_MATED_IN_ONE);
    e.send(go);
    EXPECT_EQ(bestMoveOf(e.until("bestmove")), "h8h7") << go;
  }
}

TEST(UciProcess, AForcedMoveInTimedPlayIsAnsweredAtOnceWithAScore) {
  UciEngine e;
  for (const char* go : {"go wtime 60000 btime 60000", "go movetime 20000"}) {
    e.send(FORCED_MATED_IN_ONE);
    e.send(go);
    auto lines = e.until("bestmove", 5s);  // far below what either clock would allow
    ASSERT_FALSE(lines.empty()) << go;
    EXPECT_EQ(bestMoveOf(lines), "h8h7");
    auto info = infoDepthLines(lines);
    ASSERT_EQ(info.size(), 1u) << go;
    EXPECT_NE(info[0].find(" score mate -1 "), std::string::npos) << info[0];
    EXPECT_NE(info[0].find(" pv h8h7 f5h5"), std::string::npos) << info[0];
  }
}

TEST(UciProcess, AForcedMoveIsSearchedInFullUnderLimitsAnalysisAndPondering) {
  UciEngine e;
  e.send(FORCED_MATED_IN_ONE);
  e.send("go depth 9");
  auto lines = e.until("bestmove");
  auto info = infoDepthLines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_TRUE(startsWith(info.back(), "info depth 9 ")) << info.back();
  EXPECT_NE(info.back().find(" score mate -1 "), std::string::npos) << info.back();

  e.send(FORCED_MATED_IN_ONE);
  e.send("go nodes 5000");
  EXPECT_FALSE(infoDepthLines(e.until("bestmove")).empty());

  e.send(FORCED_OPENING);
  e.send("go infinite");
  auto early = untilThenSettle(e, "info depth 2 ");
  EXPECT_FALSE(anyStartsWith(early, "bestmove"));
  e.send("stop");
  EXPECT_EQ(bestMoveOf(e.until("bestmove", 2s)), "g7g6");

  // After the ponder hit the forced move goes back at once, whatever the clock.
  e.send(FORCED_OPENING);
  e.send("go ponder wtime 600000 btime 600000");
  early = untilThenSettle(e, "info depth 2 ");
  EXPECT_FALSE(anyStartsWith(early, "bestmove"));
  e.send("ponderhit");
  EXPECT_EQ(bestMoveOf(e.until("bestmove", 5s)), "g7g6");
}

TEST(UciProcess, DepthZeroWaitsForStopOrPonderhit) {
  UciEngine e;
  const std::pair<const char*, const char*> cases[] = {
      {"go infinite depth 0", "stop"}, {"go ponder depth 0", "ponderhit"}, {"go ponder depth 0", "stop"}};
  for (const auto& [go, release] : cases) {
    e.send("position startpos");
    e.send(go);
    EXPECT_FALSE(anyStartsWith(untilThenSettle(e, "info score cp 0"), "bestmove")) << go;
    e.send(release);
    auto lines = e.until("bestmove", 2s);
    ASSERT_FALSE(lines.empty()) << go << " / " << release;
    EXPECT_EQ(lines.back(), "bestmove 0000");
  }
}

// In Chess960 mode a castling may be named by the king's destination as well as by the rook.
TEST(UciProcess, Chess960CastlingInEitherNotation) {
  UciEngine e;
  e.send("setoption name UCI_Chess960 value true");
  for (const char* moves : {"e1g1 e8c8", "e1h1 e8a8"}) {
    e.send(std::string("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves ") + moves);
    e.send("print");
    auto lines = e.until("Fen:");
    ASSERT_FALSE(lines.empty()) << moves;
    EXPECT_EQ(lines.back(), "Fen:             2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 1") << moves;
    for (const auto& l : lines) EXPECT_FALSE(startsWith(l, "info string Illegal move")) << l;
  }
}

TEST(UciProcess, IsreadyDuringASearchAndStop) {
  UciEngine e;
  e.send("position startpos");
  e.send("go infinite");
  // Gives the search time to get going, so that "isready" does not meet an idle engine.
  std::this_thread::sleep_for(200ms);
  e.send("isready");
  auto lines = e.until("readyok", 1s);
  ASSERT_FALSE(lines.empty());
  // The lines read up to "readyok" include everything printed since "go", so an early answer would
  // show up here.
  for (const auto& l : lines) EXPECT_FALSE(startsWith(l, "bestmove"));
  // An infinite search answers only when stopped, so the answer shows the stop worked.
  // How fast the search unwinds is measured in-process (Search.StopFlagEndsADeepSearchAtOnce);
  // here the wait only has to outlast a busy machine.
  e.send("stop");
  lines = e.until("bestmove", 10s);
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(bestMoveOf(lines).empty());
}

TEST(UciProcess, InfiniteHoldsTheBestMoveUntilStop) {
  UciEngine e;
  // One legal move: the search ends at once, but the answer waits for "stop".
  e.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
  e.send("go infinite");
  auto early = e.readFor(500ms);
  for (const auto& l : early) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
  e.send("stop");
  auto lines = e.until("bestmove", 2s);
  ASSERT_FALSE(lines.empty());
  // The king is in check and the queen covers g1 and h2, which leaves taking the unprotected queen
  // on g2.
  EXPECT_EQ(bestMoveOf(lines), "h1g2");
}

TEST(UciProcess, PonderThenPonderhitOrStop) {
  UciEngine e;
  e.send("setoption name Ponder value true");
  e.send("isready");
  e.until("readyok");
  e.send("position startpos moves e2e4 e7e5");
  e.send("go ponder wtime 3000 btime 3000");
  auto early = e.readFor(300ms);
  for (const auto& l : early) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
  e.send("ponderhit");
  auto lines = e.until("bestmove", 5s);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" ponder "), std::string::npos) << lines.back();
  // The GUI's position already holds the predicted move: the lines start after it.
  lines.insert(lines.begin(), early.begin(), early.end());
  for (const auto& l : lines) EXPECT_EQ(l.find(" pv e7e5"), std::string::npos) << l;

  e.send("position startpos moves e2e4 e7e5 g1f3");
  e.send("go ponder wtime 3000 btime 3000");
  std::this_thread::sleep_for(200ms);
  e.send("stop");
  lines = e.until("bestmove", 2s);
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) EXPECT_EQ(l.find(" pv g1f3"), std::string::npos) << l;
}

TEST(UciProcess, MultiPvPrintsThreeLinesPerDepth) {
  UciEngine e;
  e.send("setoption name MultiPV value 3");
  e.send("position startpos");
  e.send("go depth 5");
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
  int perDepth[3] = {};
  // Bound lines are left out because a depth can print them in addition to its final result, which
  // would push a count above 1. The blanks around the numbers keep "multipv 1" from matching
  // "multipv 10".
  for (const auto& l : lines)
    if (startsWith(l, "info depth 5 ") && l.find(" upperbound") == std::string::npos &&
        l.find(" lowerbound") == std::string::npos)
      for (int k = 1; k <= 3; ++k)
        if (l.find(" multipv " + std::to_string(k) + " ") != std::string::npos) ++perDepth[k - 1];
  EXPECT_EQ(perDepth[0], 1);
  EXPECT_EQ(perDepth[1], 1);
  EXPECT_EQ(perDepth[2], 1);
}

// The weakest level under a short clock answers at once, still with the lines the
// user asked for and a move to ponder on; switched off, it searches as deep as before.
TEST(UciProcess, LimitedStrengthAnswersInTimeWithTheUsersLines) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  UciEngine e;
  e.send("setoption name UCI_LimitStrength value true");
  e.send("setoption name UCI_Elo value 1350");
  e.send("setoption name MultiPV value 6");  // more than the level compares
  e.send("setoption name Ponder value true");
  e.send("position startpos moves e2e4 e7e5 g1f3");
  e.send("go wtime 2000 btime 2000 winc 20 binc 20");
  auto lines = e.until("bestmove", 5s);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" ponder "), std::string::npos) << lines.back();
  const auto info = infoDepthLines(lines);
  ASSERT_FALSE(info.empty());
  // The node budget ends the search, well before the clock would.
  EXPECT_LT(std::stoi(info.back().substr(info.back().find(" time ") + 6)), 500) << info.back();
  bool sixth = false;
  for (const auto& l : info) {
    EXPECT_EQ(l.find(" multipv 7 "), std::string::npos) << l;
    sixth = sixth || l.find(" multipv 6 ") != std::string::npos;
  }
  EXPECT_TRUE(sixth);

  e.send("setoption name UCI_LimitStrength value false");
  e.send("go depth 8");
  const auto full = infoDepthLines(e.until("bestmove"));
  ASSERT_FALSE(full.empty());
  EXPECT_TRUE(startsWith(full.back(), "info depth 8 ")) << full.back();
}

TEST(UciProcess, SearchMovesRestrictTheRoot) {
  UciEngine e;
  e.send("position startpos");
  // The word "depth" has to end the move list and still be taken as a limit.
  e.send("go searchmoves a2a3 h2h3 depth 4");
  auto lines = e.until("bestmove");
  std::string best = bestMoveOf(lines);
  EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
}

TEST(UciProcess, TinyClocksAreAnsweredInTime) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  UciEngine e;
  struct Case {
    const char* go;
    int budgetMs;
  };
  // budgetMs repeats the clock or the move time from the command. The check is strict, so
  // "movetime 50" allows a reported time of 49 at most.
  const Case cases[] = {{"go wtime 100 btime 100", 100},
                        {"go wtime 1000 btime 1000 winc 10 binc 10", 1000},
                        {"go wtime 30 btime 30 movestogo 1", 30},
                        {"go movetime 50", 50}};
  // The protocol needs the answer within the own clock. The engine's share of that is
  // the time from reading "go" to its answer, which its last information line reports
  // (the pipe and the scheduling of this test are not the engine's to spend).
  for (const auto& c : cases) {
    // After four half-moves White is to move, so wtime is the engine's own clock.
    e.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
    e.send(c.go);
    auto lines = e.until("bestmove", 10s);
    ASSERT_FALSE(lines.empty()) << c.go;
    // 0 ms is a valid report, so -1 stands for no report at all. Each matching line overwrites the
    // value, which leaves the last one; the 6 skips " time ", and stoi stops at the blank after
    // the number.
    int reported = -1;
    for (const auto& l : lines)
      if (startsWith(l, "info depth ") && l.find(" time ") != std::string::npos)
        reported = std::stoi(l.substr(l.find(" time ") + 6));
    ASSERT_GE(reported, 0) << c.go << ": no information line";
    EXPECT_LT(reported, c.budgetMs) << c.go;
  }
}

// A clock that is missing, used up or too short for the deadline arithmetic is still
// answered with a searched move: the first iteration always completes, and every line
// has a variation. Only a request without any clock or limit searches until "stop".
TEST(UciProcess, MissingOrEmptyClocksAreAnsweredWithASearchedMove) {
  UciEngine e;
  const char* requests[] = {
      "go btime 100",                    // White to move: only the other clock
      "go wtime 0 btime 1000",           // a flagged own clock
      "go wtime -50 btime 1000",         // a negative one
      "go wtime 120 btime 120",          // deadline before the start once
      "go wtime 10 btime 10",            // less than the floor
      "go winc 100 binc 100",            // increments without clocks
      "go wtime 0 btime 0 movestogo 5",  // both flagged
  };
  for (const char* go : requests) {
    e.send("position startpos moves e2e4 e7e5");
    e.send(go);
    auto lines = e.until("bestmove", 5s);
    ASSERT_FALSE(lines.empty()) << go << ": no answer";
    const auto info = infoDepthLines(lines);
    ASSERT_FALSE(info.empty()) << go;
    for (const auto& l : info) {
      const size_t at = l.find(" pv ");
      EXPECT_TRUE(at != std::string::npos && at + 4 < l.size()) << go << ": " << l;
      EXPECT_EQ(l.find(" nodes 0 "), std::string::npos) << go << ": " << l;
    }
    EXPECT_EQ(info.back().find(" pv " + bestMoveOf(lines)), info.back().find(" pv ")) << go;
  }
  e.send("position startpos");
  e.send("go");
  EXPECT_FALSE(anyStartsWith(e.readFor(300ms), "bestmove")) << "go without limits searches until stop";
  e.send("stop");
  EXPECT_FALSE(e.until("bestmove").empty());
}

// hashfull shows how much of the table the current search has used: a short search
// after a long one in a small table does not report the old entries.
TEST(UciProcess, HashfullCountsTheCurrentSearchOnly) {
  UciEngine e;
  auto lastHashfull = [](const std::vector<std::string>& lines) {
    const auto info = infoDepthLines(lines);
    if (info.empty()) return -1;
    const size_t at = info.back().find(" hashfull ");
    return at == std::string::npos ? -1 : std::stoi(info.back().substr(at + 10));
  };
  e.send("setoption name Hash value 1");
  e.send("position startpos");
  e.send("go depth 10");
  const int full = lastHashfull(e.until("bestmove", 60s));
  EXPECT_GT(full, 300) << "a depth-10 search fills a good part of 1 MB";
  e.send("ucinewgame");
  e.send("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  e.send("go depth 2");
  const int fresh = lastHashfull(e.until("bestmove"));
  EXPECT_GE(fresh, 0);
  EXPECT_LT(fresh, 20);
}

TEST(UciProcess, ClearHashEmptiesTheTable) {
  UciEngine e;
  e.send("position startpos");
  e.send("go depth 8");
  auto lines = e.until("bestmove");
  ASSERT_GE(lines.size(), 2u);
  e.send("setoption name Clear Hash");
  e.send("go depth 1");
  lines = e.until("bestmove");
  bool empty = false;
  // hashfull counts in thousandths, so the few entries of a depth 1 search can still read as 0.
  // One such line is enough.
  for (const auto& l : lines) empty |= l.find("info depth 1 ") == 0 && l.find(" hashfull 0 ") != std::string::npos;
  EXPECT_TRUE(empty);
}

TEST(UciProcess, NodeLimitedSearch) {
  UciEngine e;
  e.send("position startpos");
  // The node count is the only limit given, so it alone has to end the search.
  e.send("go nodes 5000");
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
}

// Fixed-node testing and analysis tools rely on the limit: one thread stops within a
// few nodes of it, in the first iteration as well as deep in the search.
TEST(UciProcess, NodeLimitStopsWithinAFewNodes) {
  UciEngine e;
  // The start, and a middlegame full of captures, checks and castling rights.
  for (const char* position :
       {"position startpos", "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}) {
    for (long long limit : {1LL, 1000LL, 20000LL, 100000LL, 300000LL}) {
      e.send(position);
      e.send("go nodes " + std::to_string(limit));
      auto info = infoDepthLines(e.until("bestmove"));
      ASSERT_FALSE(info.empty()) << position << " " << limit;
      const std::string& last = info.back();
      const size_t at = last.find(" nodes ");
      ASSERT_NE(at, std::string::npos) << last;
      const long long nodes = std::stoll(last.substr(at + 7));
      EXPECT_GE(nodes, limit) << position << "\n" << last;
      // The first iteration always completes, so that a tiny limit still answers a searched move.
      if (last.rfind("info depth 1 ", 0) == 0) continue;
      EXPECT_LE(nodes, limit + 4) << position << "\n" << last;
    }
  }
}

TEST(UciProcess, BadInputNeverBreaksTheGame) {
  UciEngine e;
  const char* garbage[] = {
      "position",
      "position fen",
      "position fen 8/8/8/8/8/8/8/8 w - - 0 1",             // no kings: refused
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w",  // too short: refused
      "position startpos moves e2e5 e7e5",                  // illegal first move
      "position startpos moves e2e4 zz e7e5",
      "go depth x",
      "go wtime -5 btime abc movestogo",
      "go searchmoves",
      "setoption",
      "setoption name",
      "setoption name Hash value 99999999999999",
      "\x01\x02\x03",
      "stop",
      "ponderhit",
  };
  for (const char* line : garbage) e.send(line);
  // Some of the "go" lines above may have started a search. Stopping it and reading up to
  // "readyok" clears its output away, so that its answer is not mistaken for the one to "go depth
  // 3"; the reply also shows that the engine is still alive.
  e.send("stop");
  e.sync();
  // The game is still usable.
  e.send("position startpos moves e2e4");
  e.send("go depth 3");
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_FALSE(bestMoveOf(lines).empty());
}

TEST(UciProcess, VeryLongGameAndRepeatedPositionCommands) {
  UciEngine e;
  std::string moves = "position startpos moves";
  // Both knights go out and back, so the start position returns after every four half-moves. 600
  // rounds make 2400 half-moves in a single line of 12,023 characters, and the engine must still
  // search a position that has been repeated this often.
  for (int i = 0; i < 600; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
  e.send(moves);
  e.send("go depth 4");
  auto lines = e.until("bestmove");
  ASSERT_FALSE(lines.empty());
}

TEST(UciProcess, QuitAndEndOfInputDuringASearchExitCleanly) {
  {
    UciEngine e;
    e.send("position startpos");
    e.send("go infinite");
    std::this_thread::sleep_for(100ms);
    e.send("quit");
    EXPECT_EQ(e.process().waitExit(3s), 0);
  }
  {
    UciEngine e;
    e.send("position startpos");
    e.send("go infinite");
    std::this_thread::sleep_for(100ms);
    // Without a "quit", the end of input alone has to stop the running search and end the process
    // with status 0.
    e.process().closeInput();
    EXPECT_EQ(e.process().waitExit(3s), 0);
  }
}

TEST(UciProcess, FourThreadsSearchAndStop) {
  UciEngine e;
  // Replaces the single thread set by the constructor. The timed search and the infinite one then
  // make the threads start and end twice, once by the clock and once by "stop".
  e.send("setoption name Threads value 4");
  e.send("position startpos");
  e.send("go movetime 500");
  auto lines = e.until("bestmove", 5s);
  ASSERT_FALSE(lines.empty());
  e.send("go infinite");
  std::this_thread::sleep_for(200ms);
  e.send("stop");
  EXPECT_FALSE(e.until("bestmove", 10s).empty());
  // A sanitizer report or a crash while the helpers end shows in the exit status.
  e.send("quit");
  EXPECT_EQ(e.process().waitExit(10s), 0);
}

// With helpers a depth-limited search may end on a helper's completed line; the main
// thread's cut iteration is then not shown beside it. Every search prints each depth's
// exact line at most once, in order, and ends on the depth asked for. The race is the
// threads', so this runs many searches.
TEST(UciProcess, HelpersPrintEachDepthOnce) {
  UciEngine e({"setoption name Threads value 8"});
  const char* positions[] = {"startpos", "fen 3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
                             "fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
  for (int round = 0; round < 10; ++round)
    for (const char* position : positions)
      for (int depth = 1; depth <= 4; ++depth) {
        e.send("ucinewgame");
        const Lines lines = e.go(position, "depth " + std::to_string(depth), 10s);
        ASSERT_FALSE(lines.empty()) << position << " depth " << depth;
        int last = 0;
        for (const auto& line : lines) {
          if (!startsWith(line, "info depth ") || line.find("bound") != std::string::npos) continue;
          const int d = std::stoi(line.substr(11));
          EXPECT_GT(d, last) << position << " go depth " << depth << ": " << line;
          last = d;
        }
        EXPECT_EQ(last, depth) << position;
      }
}

// On a machine without the memory for every helper thread the search goes on with the
// helpers that could be started, and the engine keeps running. Which allocation runs
// out first depends on the threads' timing, so this catches a fault only now and then.
TEST(UciProcess, HelpersWithoutMemoryStayOut) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  EngineProcess engine({}, "", false, 2048);
  engine.send("uci");
  ASSERT_FALSE(engine.readUntil("uciok").empty());
  engine.send("setoption name Hash value 16");
  engine.send("setoption name Threads value 128");
  for (int i = 0; i < 20; ++i) {
    engine.send("position startpos");
    engine.send("go nodes 2000");
    ASSERT_FALSE(engine.readUntil("bestmove").empty()) << "search " << i;
  }
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// With UCI_ShowWDL every line with a score has "wdl W D L" right after the score and its
// bound, adding up to 1000, and the last line the chances its position calls for; with
// the option off no line has them.
TEST(UciProcess, ShowWdlPutsTheChancesAfterTheScore) {
  struct Case {
    const char* position;
    const char* go;
    const char* lastWdl;  // of the last line with a score; null: any
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5", "go depth 9", nullptr},
      {"position startpos", "go depth 0", nullptr},
      {"position fen 7k/5K2/2p5/2P2R2/8/8/8/8 w - - 2 60", "go depth 6", "1000 0 0"},  // Rh5 mates
      {"position fen 7k/5K2/2p5/2P4R/8/8/8/8 b - - 3 60", "go depth 6", "0 0 1000"},   // mated
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 6", "0 1000 0"},       // stalemate
  };
  const std::regex scored(" score (cp|mate) -?[0-9]+( upperbound| lowerbound)? wdl ([0-9]+) ([0-9]+) ([0-9]+)( |$)");
  UciEngine e;
  e.send("setoption name MultiPV value 2");
  for (bool on : {true, false}) {
    e.send(std::string("setoption name UCI_ShowWDL value ") + (on ? "true" : "false"));
    for (const Case& c : cases) {
      e.send(c.position);
      e.send(c.go);
      std::string last;
      int scoredLines = 0;
      for (const std::string& l : e.until("bestmove")) {
        if (l.find(" score ") == std::string::npos) continue;
        ++scoredLines;
        std::smatch m;
        if (!on) {
          EXPECT_EQ(l.find("wdl"), std::string::npos) << l;
          continue;
        }
        ASSERT_TRUE(std::regex_search(l, m, scored)) << l;
        EXPECT_EQ(std::stoi(m[3]) + std::stoi(m[4]) + std::stoi(m[5]), 1000) << l;
        last = std::string(m[3]) + " " + std::string(m[4]) + " " + std::string(m[5]);
      }
      EXPECT_GT(scoredLines, 0) << c.position;
      if (on && c.lastWdl) {
        EXPECT_EQ(last, c.lastWdl) << c.position;
      }
    }
  }
}
