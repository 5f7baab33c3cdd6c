// The tablebases as a GUI sees them: the engine binary with "SyzygyPath" set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/uci_client.h"
#include "tb_test_util.h"

using namespace std::chrono_literals;
using namespace tbtest;
using namespace uci_client;

namespace {

// One search thread, the 3- and 4-man tables loaded.
class TbEngine : public UciEngine {
 public:
  explicit TbEngine(const std::string& path = fourManDir())
      : UciEngine(path.empty() ? Lines{} : Lines{"setoption name SyzygyPath value " + path}) {}
  Lines search(const std::string& fen, const std::string& limits) {
    Lines lines = go("fen " + fen, limits, 60s);
    EXPECT_FALSE(lines.empty()) << fen;
    return lines;
  }
};

// The first move of each information line with a principal variation.
std::vector<std::string> pvMoves(const std::vector<std::string>& lines) {
  std::vector<std::string> moves;
  for (const auto& l : lines) {
    size_t at = l.find(" pv ");
    if (startsWith(l, "info depth ") && at != std::string::npos && at + 4 < l.size())
      moves.push_back(l.substr(at + 4, l.find(' ', at + 4) - at - 4));
  }
  return moves;
}

}  // namespace

// After 99 quiet plies only the pawn move wins before the 50-move rule: it is played
// without a search.
TEST(TablebaseProcess, WonRootPlaysTheOnlyMoveThatKeepsTheWin) {
  TbEngine e;
  auto lines = e.search("8/8/8/4P3/8/8/k7/4K2R w - - 99 80", "depth 20");
  EXPECT_TRUE(has(lines, "info string Tablebase move e5e6"));
  EXPECT_EQ(bestMoveOf(lines), "e5e6");
  bool scored = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return startsWith(l, "info depth ") && l.find(" score cp 10000 ") != std::string::npos;
  });
  EXPECT_TRUE(scored);

  // With castling rights the tables know nothing of the position: the search decides.
  lines = e.search("8/8/8/4P3/8/8/k7/4K2R w K - 99 80", "depth 4");
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return startsWith(l, "info string Tablebase move"); }));
  EXPECT_GE(pvMoves(lines).size(), 4u);
}

// A drawn root keeps only its drawing moves; the search chooses among them.
TEST(TablebaseProcess, DrawnRootSearchesOnlyDrawingMoves) {
  TbEngine e;
  auto lines = e.search("8/8/8/8/8/1k6/2r5/K2R4 w - - 0 1", "depth 6");
  const std::vector<std::string> drawing = {"a1b1", "d1b1", "d1d3", "d1e1", "d1f1", "d1g1", "d1h1"};
  auto moves = pvMoves(lines);
  ASSERT_GE(moves.size(), 6u);
  for (const auto& m : moves) EXPECT_TRUE(std::find(drawing.begin(), drawing.end(), m) != drawing.end()) << m;
  EXPECT_TRUE(std::find(drawing.begin(), drawing.end(), bestMoveOf(lines)) != drawing.end());
}

// Five men, so the root is outside the tables; captures lead into them.
TEST(TablebaseProcess, SearchCountsTablebaseHits) {
  TbEngine e;
  e.send("setoption name SyzygyProbeDepth value 1");
  auto lines = e.search("8/8/4k3/8/2r5/8/3PK3/3R4 w - - 0 1", "depth 8");
  ASSERT_GE(lines.size(), 2u);
  const std::string& last = lines[lines.size() - 2];
  size_t at = last.find(" tbhits ");
  ASSERT_NE(at, std::string::npos) << last;
  EXPECT_GT(std::stoll(last.substr(at + 8)), 0) << last;
}

TEST(TablebaseProcess, TbCommandPrintsVerdictAndMoves) {
  TbEngine e;
  e.send("tb");
  EXPECT_EQ(e.until("No position provided!").size(), 1u);
  e.send("position startpos");
  e.send("tb");
  EXPECT_EQ(e.until("Position ").back(),
            "Position rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 not found in tablebase!");
  e.send("position fen 8/8/8/4P3/8/8/k7/4K3 w - - 99 80");
  e.send("tb");
  auto lines = e.until("TB probe done!");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Win");
  EXPECT_EQ(lines[6], "  e5e6        Win   1");
}

// A path without tables says so and leaves the engine running without tablebases.
TEST(TablebaseProcess, PathWithoutTablesKeepsTheEngineRunning) {
  for (const std::string path : {"/no/such/directory", "<empty>"}) {
    TbEngine e("");
    e.send("setoption name SyzygyPath value " + path);
    auto lines = e.sync();
    EXPECT_TRUE(has(lines, "info string Couldn't find any Tablebase files!!")) << path;
    lines = e.search("8/8/8/4P3/8/8/k7/4K3 w - - 99 80", "depth 3");
    EXPECT_FALSE(bestMoveOf(lines).empty());
    e.send("tb");
    const std::string report = e.until("Position ").back();
    EXPECT_TRUE(startsWith(report, "Position 8/8/8/4P3/8/8/k7/4K3 w - - 99 ")) << report;
    EXPECT_NE(report.find(" not found in tablebase!"), std::string::npos) << report;
    e.send("quit");
    EXPECT_EQ(e.process().waitExit(), 0);
  }
}

// After a repetition only a won root must make progress. A lost root keeps its longest
// defence (h7g6, lost in 18), a drawn root all its drawing moves, and both are searched.
TEST(TablebaseProcess, RepetitionRuleAppliesToWonRootsOnly) {
  TbEngine e;
  e.send("setoption name MultiPV value 5");
  struct Case {
    const char* position;
    const char* expectedLine;  // a move the root filter must keep
  };
  const Case cases[] = {
      {"8/7k/2K5/8/8/4R3/8/8 b - - 0 1 moves h7h8 c6d7 h8h7 d7c6", "h7g6"},
      {"7R/8/3K4/6k1/8/6r1/8/8 b - - 0 1 moves g5g6 d6e7 g6g5 e7d6", "g5f4"},
  };
  for (const auto& c : cases) {
    e.send(std::string("position fen ") + c.position);
    e.send("go depth 3");
    auto lines = e.until("bestmove");
    ASSERT_FALSE(lines.empty()) << c.position;
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return startsWith(l, "info string Tablebase move");
    })) << c.position;
    auto moves = pvMoves(lines);
    EXPECT_NE(std::find(moves.begin(), moves.end(), c.expectedLine), moves.end()) << c.position;
  }
}

// The search after a forced move probes by the rules of its own request, not by those
// the previous (filtered) search left behind.
TEST(TablebaseProcess, ForcedMoveSearchProbesAfterAFilteredSearch) {
  TbEngine e;
  e.send("setoption name SyzygyProbeDepth value 1");
  auto lines = e.search("8/8/8/8/8/2k5/8/KQ5r w - - 0 1", "movetime 200");  // filtered at the root
  ASSERT_FALSE(lines.empty());
  lines = e.search("8/R1p5/K5P1/r7/k7/8/8/8 w - - 0 1", "wtime 10000 btime 10000");  // one legal move
  ASSERT_TRUE(has(lines, "info string Only one valid move!"));
  long long hits = 0;
  for (const auto& l : lines)
    if (size_t at = l.find(" tbhits "); startsWith(l, "info depth ") && at != std::string::npos)
      hits = std::max(hits, std::stoll(l.substr(at + 8)));
  EXPECT_GT(hits, 0);
}

// Material outside the engine's material table (two queens, three bishops) is probed
// like any other of few enough men.
TEST(TablebaseProcess, MaterialOutsideTheMaterialTableIsProbed) {
  TbEngine e;
  e.send("position fen 8/8/8/5Q2/2Q5/3K4/8/6k1 w - - 0 1");
  e.send("tb");
  auto lines = e.until("TB probe done!");
  ASSERT_FALSE(lines.empty()) << "KQQvK not probed";
  EXPECT_EQ(lines[0], "Win");
  lines = e.search("8/8/8/5Q2/2Q5/3K4/8/6k1 w - - 0 1", "depth 4");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(" tbhits 1 ") != std::string::npos; }));
}

// Entries named like tables that are no regular files: a FIFO would block the open, a
// directory cannot be mapped. Both count as absent; the regular tables beside them work.
TEST(TablebaseProcess, FifosAndDirectoriesNamedLikeTablesAreSkipped) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quillfen-tb-odd-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "KRvK.rtbw");
  ASSERT_EQ(mkfifo((dir / "KQvK.rtbw").c_str(), 0600), 0);
  for (const char* name : {"KPvK.rtbw", "KPvK.rtbz"}) fs::copy_file(fs::path(fourManDir()) / name, dir / name);

  TbEngine e("");
  e.send("setoption name SyzygyPath value " + dir.string());
  auto lines = e.sync();
  ASSERT_FALSE(lines.empty()) << "the engine hangs on the FIFO";
  EXPECT_FALSE(has(lines, "info string Couldn't find any Tablebase files!!"));
  for (const char* fen : {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", "8/8/8/8/8/2k5/8/KR6 w - - 0 1"}) {
    lines = e.search(fen, "depth 4");
    EXPECT_FALSE(bestMoveOf(lines).empty()) << fen;
  }
  e.send("position fen 8/8/8/4P3/8/8/k7/4K3 w - - 0 80");
  e.send("tb");
  EXPECT_EQ(e.until("TB probe done!").front(), "Win");
  e.sync();
  e.send("quit");
  EXPECT_EQ(e.process().waitExit(), 0);
  fs::remove_all(dir);
}

// Loading a path says how many tables it found; the probe limit and the 50-move rule
// setting change what the probes count, also in "tb".
TEST(TablebaseProcess, FoundCountProbeLimitAndFiftyMoveRule) {
  if (!haveFiveMan()) GTEST_SKIP() << "no 5-man tables at " << fiveManDir();
  const std::string path = fourManDir() + ":" + fiveManDir();
  UciEngine e;
  e.send("setoption name SyzygyPath value " + path);
  const Lines loaded = e.sync();
  size_t tables = 0;
  for (const std::string& dir : {fourManDir(), fiveManDir()})
    for (const auto& f : std::filesystem::directory_iterator(dir)) tables += f.path().extension() == ".rtbw";
  EXPECT_TRUE(has(loaded, "info string Found " + std::to_string(tables) + " tablebases")) << loaded.front();

  // KBN v KN, won only beyond the 50-move rule.
  const std::string cursed = "k7/1N6/4K3/8/8/n7/1B6/8 w - - 0 46";
  auto verdict = [&e, &cursed] {
    e.send("position fen " + cursed);
    e.send("tb");
    Lines lines = e.until("TB probe done!");
    lines.push_back(e.sync().back());
    return lines.empty() ? std::string() : lines.front();
  };
  auto scoreOf = [&e, &cursed] {
    const Lines lines = e.go("fen " + cursed, "depth 2");
    auto scored = std::find_if(lines.rbegin(), lines.rend(),
                               [](const std::string& l) { return l.find(" score ") != std::string::npos; });
    return scored == lines.rend() ? std::string() : *scored;
  };
  EXPECT_EQ(verdict(), "Cursed Win");
  EXPECT_NE(scoreOf().find(" score cp 1 "), std::string::npos);

  e.send("setoption name Syzygy50MoveRule value false");
  EXPECT_EQ(verdict(), "Win");
  EXPECT_NE(scoreOf().find(" score cp 10000 "), std::string::npos);

  // Five men are above a limit of four: the position is searched, without probes.
  e.send("setoption name SyzygyProbeLimit value 4");
  e.send("position fen " + cursed);
  e.send("tb");
  EXPECT_FALSE(e.until("Position k7/1N6/4K3/8/8/n7/1B6/8 w").empty());
  const Lines searched = e.go("fen " + cursed, "depth 4");
  EXPECT_FALSE(has(searched, "info string Tablebase move b7d6"));
  EXPECT_NE(searched[searched.size() - 2].find(" tbhits 0 "), std::string::npos) << searched[searched.size() - 2];
}
