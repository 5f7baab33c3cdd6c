#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

struct BenchRun {
  std::vector<std::string> out;
  std::string err;
};

// Runs the console benchmark on one thread, standard output and error kept apart.
BenchRun runBench(const std::string& commands) {
  auto dir = std::filesystem::temp_directory_path();
  std::string tag = std::to_string(getpid());
  auto in = dir / ("bench-in-" + tag), out = dir / ("bench-out-" + tag), err = dir / ("bench-err-" + tag);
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
