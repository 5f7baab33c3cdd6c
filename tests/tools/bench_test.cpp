#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "support/engine_process.h"

namespace {

struct BenchRun {
  std::vector<std::string> out;
  std::string err;
};

// Runs the console benchmark on one thread, standard output and error kept apart.
BenchRun runBench(const std::string& commands) {
  auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run side by side apart. Calls within one process
  // reuse the same three names, so they must not overlap.
  std::string tag = std::to_string(getpid());
  auto in = dir / ("bench-in-" + tag), out = dir / ("bench-out-" + tag), err = dir / ("bench-err-" + tag);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(in) << "setvalue Threads 1\n" << commands << "\nquit\n";
  std::string command =
      std::string(QUILLFEN_BINARY) + " < " + in.string() + " > " + out.string() + " 2> " + err.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  BenchRun run;
  std::ifstream outFile(out);
  for (std::string line; std::getline(outFile, line);) run.out.push_back(line);
  std::stringstream errText;
  errText << std::ifstream(err).rdbuf();
  run.err = errText.str();
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// The table rows: position number, time, nodes, speed, four ratios, then the variation.
std::vector<std::vector<std::string>> rows(const std::vector<std::string>& out) {
  std::vector<std::vector<std::string>> found;
  std::regex row("^\\d+ +\\d+ +\\d+ +\\d+ ");
  for (const auto& line : out) {
    if (!std::regex_search(line, row)) continue;
    std::istringstream words(line);
    found.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
  }
  return found;
}

// Gives 0 when the totals line is absent, so a caller comparing two runs must first check for a
// count above 0, or two failed runs would look equal.
uint64_t totalNodes(const std::string& err) {
  std::smatch m;
  std::regex nodes("Nodes searched  : (\\d+)");
  return std::regex_search(err, m, nodes) ? std::stoull(m[1]) : 0;
}

}  // namespace

TEST(Bench, TablesSummariesAndTotals) {
  BenchRun run = runBench("bench 3");
  std::vector<int> rowNumbers;
  int summaries = 0, headers = 0;
  std::regex row("^(\\d+) +\\d+ +\\d+ +\\d+ ");
  for (const auto& line : run.out) {
    std::smatch m;
    if (std::regex_search(line, m, row)) rowNumbers.push_back(std::stoi(m[1]));
    if (line.rfind("Total:  Time: ", 0) == 0) ++summaries;
    if (line.rfind("Nr  Time   Nodes", 0) == 0) ++headers;
  }
  // Two tables of 30 and 100 rows. Numbering restarts at 0, so rowNumbers[30] is 0 again.
  ASSERT_EQ(rowNumbers.size(), 130u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(rowNumbers[i], i);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rowNumbers[30 + i], i);
  EXPECT_EQ(summaries, 2);
  EXPECT_EQ(headers, 2);
  EXPECT_NE(run.err.find("\n===========================\nTotal time (ms) : "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\nNodes/second    : "), std::string::npos);
  EXPECT_GT(totalNodes(run.err), 0u);
}

TEST(Bench, OneThreadGivesTheSameNodesEveryRun) {
  uint64_t first = totalNodes(runBench("bench 5").err);
  EXPECT_GT(first, 0u);
  EXPECT_EQ(totalNodes(runBench("bench 5").err), first);
}

// Helper threads write the table in its lockless form; the variation printed after
// they have ended must still read it that way. Now and then (a few runs in a hundred)
// a helper ends a depth-limited search with a line that a table hit cut short, and the
// table has no move where the line ends: one row may then fall short, never empty.
TEST(Bench, VariationsHaveTheFullDepthWithHelperThreads) {
  auto table = rows(runBench("setvalue Threads 3\nbench 5").out);
  ASSERT_EQ(table.size(), 130u);
  int short_ = 0;
  for (const auto& row : table) {
    EXPECT_GE(row.size(), 8u + 1u) << row[0];
    EXPECT_LE(row.size(), 8u + 5u) << row[0];
    short_ += row.size() < 8u + 5u;
  }
  EXPECT_LE(short_, 2) << "rows whose variation is shorter than the depth";
}

namespace {

// A file of FENs for one test, removed when the test ends.
struct FenFile {
  explicit FenFile(const std::string& text)
      : path(std::filesystem::temp_directory_path() /
             ("bench-fens-" + std::to_string(getpid()) + "-" + std::to_string(count++))) {
    std::ofstream(path) << text;
  }
  ~FenFile() { std::filesystem::remove(path); }
  std::filesystem::path path;
  static inline int count = 0;
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

// The command-line benchmark with a file: a file it cannot use is named on standard
// error, nothing is searched and the exit code is not 0; a good file is searched.
TEST(Bench, CommandLineRefusesWhatItCannotUse) {
  const FenFile bad(std::string(START) + "\n\nnot a position\n");
  const FenFile good(std::string(START) + "\n\n8/8/8/8/8/8/k7/2K5 w - - 0 1\n");
  const FenFile empty("\n\n");
  struct Case {
    std::string args, error;  // error empty: a clean run
  };
  for (const Case& c : std::vector<Case>{
           {"3 /no/such/file", "bench: cannot read /no/such/file"},
           {"16 1 13", "bench: too many arguments"},
           {"16 1", "bench: cannot read 1"},
           {"3 /", "bench: cannot read /"},
           {"3 " + bad.path.string(), "bench: " + bad.path.string() + " line 3 is not a FEN: not a position"},
           {"3 " + empty.path.string(), "holds no position"},
           {"x", "bench: the depth x is not a whole number"},
           {"2 " + good.path.string(), ""},
       }) {
    std::vector<std::string> args{"bench"};
    std::istringstream words(c.args);
    for (std::string word; words >> word;) args.push_back(word);
    EngineProcess engine(args, "", true);
    std::vector<std::string> lines;
    for (std::optional<std::string> line; (line = engine.readLine());) lines.push_back(*line);
    const std::optional<int> code = engine.waitExit();
    ASSERT_TRUE(code.has_value()) << c.args;
    const auto has = [&](const std::string& prefix) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(prefix) == 0; });
    };
    if (c.error.empty()) {
      EXPECT_EQ(*code, 0) << c.args;
      EXPECT_TRUE(has("Nodes searched  : ")) << c.args;
      EXPECT_EQ(rows(lines).size(), 2u) << c.args;
    } else {
      EXPECT_NE(*code, 0) << c.args;
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(c.error) != std::string::npos;
      })) << c.args;
      EXPECT_FALSE(has("Benchmark")) << c.args << ": searched anyway";
    }
  }
}

// In the console and in UCI a bad file is reported and the engine goes on.
TEST(Bench, ConsoleAndUciReportABadFileAndGoOn) {
  const FenFile bad("8/8/8\n");
  {
    EngineProcess engine;
    engine.send("bench 2 /no/such/file");
    engine.send("bench 2 " + bad.path.string());
    engine.send("help");
    const std::vector<std::string> lines = engine.readUntil("help");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "bench: cannot read /no/such/file"));
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "bench: " + bad.path.string() + " line 1 is not a FEN: 8/8/8"));
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
  EngineProcess engine;
  engine.send("uci");
  ASSERT_FALSE(engine.readUntil("uciok").empty());
  engine.send("bench /no/such/file");
  engine.send("isready");
  const std::vector<std::string> lines = engine.readUntil("readyok");
  ASSERT_FALSE(lines.empty()) << "the engine did not go on";
  EXPECT_TRUE(std::count(lines.begin(), lines.end(), "info string bench: cannot read /no/such/file"));
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}
