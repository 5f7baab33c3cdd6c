/*
 * Checks how command lines are split into words and how information lines are printed, alone and
 * from several threads. The printing tests set the global output mode through ModeGuard and read
 * standard output back through CaptureCout.
 */
#include "util/output.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <thread>

#include "support/capture_cout.h"

namespace {

// Restores the previous mode when the scope ends, also when a failed ASSERT returns early, so
// later tests don't inherit it.
class ModeGuard {
 public:
  explicit ModeGuard(int mode) : saved_(outputMode) { outputMode = mode; }
  ~ModeGuard() { outputMode = saved_; }

 private:
  int saved_;
};

using Words = std::vector<std::string>;

}  // namespace

TEST(SplitWords, BlankIsTheOnlySeparator) {
  struct Case {
    std::string line;
    Words words;
  };
  // A leading or doubled blank yields an empty word, a trailing one yields nothing, and a tab
  // stays inside its word.
  const Case cases[] = {
      {"go depth 5", {"go", "depth", "5"}},
      {"go  depth", {"go", "", "depth"}},
      {" go", {"", "go"}},
      {"stop ", {"stop"}},
      {"", {}},
      {"go\tdepth", {"go\tdepth"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitWords(c.line), c.words) << '"' << c.line << '"';
}

TEST(PrintInfo, PrefixFollowsTheOutputMode) {
  struct Case {
    int mode;
    std::string oneWord, twoWords;
  };
  // Mode 7 stands for a value outside the named modes and gets no prefix, like Console.
  const Case cases[] = {
      {Console, "x\n", "Tablebase move e2e4\n"},
      {Uci, "info string x\n", "info string Tablebase move e2e4\n"},
      {XBoard, "# x\n", "# Tablebase move e2e4\n"},
      {7, "x\n", "Tablebase move e2e4\n"},
  };
  for (const auto& c : cases) {
    ModeGuard mode(c.mode);
    {
      // The inner scope ends this capture before the next begins, so each text holds a single
      // line.
      CaptureCout out;
      printInfo("x");
      EXPECT_EQ(out.text(), c.oneWord) << "mode " << c.mode;
    }
    CaptureCout out;
    printInfo("Tablebase move", "e2e4");
    EXPECT_EQ(out.text(), c.twoWords) << "mode " << c.mode;
  }
}

TEST(PrintInfo, ConcurrentLinesNeverInterleave) {
  ModeGuard mode(Uci);
  CaptureCout out;
  constexpr int THREADS = 8, LINES = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < LINES; ++i) {
        // Odd turns use printInfo and even ones the explicit lock, so the two ways of printing
        // must exclude each other too.
        if (i % 2)
          printInfo("thread " + std::to_string(t), std::string(40, char('a' + t)));
        else
          std::cout << OutputSync::Lock << "line " << t << ' ' << std::string(40, char('a' + t)) << std::endl
                    << OutputSync::Unlock;
      }
    });
  for (auto& th : threads) th.join();

  std::istringstream lines(out.text());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // Every line is one thread's whole line: its letters all belong to its own number.
    int t = line.rfind("info string thread ", 0) == 0 ? line[19] - '0' : line[5] - '0';
    ASSERT_TRUE(t >= 0 && t < THREADS) << line;
    // The last 41 characters are the blank and 40 letters.
    EXPECT_EQ(line.substr(line.size() - 41), " " + std::string(40, char('a' + t))) << line;
  }
  EXPECT_EQ(count, THREADS * LINES);
}
