// How long the engine thinks on a request, as a GUI sees it: the time from the request
// to the answer and the depth reached, for the clock, fixed move times and ponder hits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/uci_client.h"
#include "support/xboard_client.h"

using namespace std::chrono_literals;

namespace {

struct ThinkingTime {
  const char* what;
  Lines before;     // sent first; a search among them is answered (or stopped) before the next line
  std::string ask;  // the request measured
  Lines after;      // sent right after it
  int minMs, maxMs;
  int minDepth;
};

int depthOf(const std::string& line, const std::string& prefix) {
  return startsWith(line, prefix) ? std::atoi(line.c_str() + prefix.size()) : 0;
}

int64_t msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// Bounds are wide: what each case tells apart is a factor of ten or more (an answer in
// 10 ms instead of half a second, 6 s instead of half a second, one iteration instead
// of many), so a loaded machine does not make them fail.
TEST(ClockProcess, UciThinkingTimes) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  const ThinkingTime cases[] = {
      {"the default overhead is not the first clock's",
       {"go wtime 7200000 btime 7200000", "stop"},
       "go wtime 10000 btime 10000",
       {},
       150,
       2500,
       5},
      {"a ponderhit after a stopped ponder search",
       {"go ponder wtime 100 btime 100", "stop"},
       "go wtime 10000 btime 10000",
       {"ponderhit"},
       150,
       2500,
       5},
      {"a ponderhit during a search that is not pondering",
       {},
       "go wtime 10000 btime 10000",
       {"ponderhit"},
       150,
       2500,
       5},
      {"a short fixed move time", {}, "go movetime 100", {}, 60, 600, 5},
      {"a fixed second", {}, "go movetime 1000", {}, 950, 1600, 5},
      {"no moves to go: one move takes a share of the clock",
       {},
       "go wtime 3000 btime 3000 movestogo 0",
       {},
       0,
       800,
       5},
  };
  for (const auto& c : cases) {
    uci_client::UciEngine e;
    e.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
    for (size_t i = 0; i < c.before.size(); ++i) {
      e.send(c.before[i]);
      const bool stopNext = i + 1 < c.before.size() && c.before[i + 1] == "stop";
      if (c.before[i] == "stop" || (startsWith(c.before[i], "go") && !stopNext)) {
        ASSERT_FALSE(e.until("bestmove", 20s).empty()) << c.what;
      }
    }
    const auto sent = std::chrono::steady_clock::now();
    e.send(c.ask);
    for (const auto& line : c.after) e.send(line);
    const Lines lines = e.until("bestmove", 15s);
    const int64_t ms = msSince(sent);
    ASSERT_FALSE(lines.empty()) << c.what << ": no answer";
    int depth = 0;
    for (const auto& l : lines) depth = std::max(depth, depthOf(l, "info depth "));
    EXPECT_GE(ms, c.minMs) << c.what;
    EXPECT_LE(ms, c.maxMs) << c.what;
    EXPECT_GE(depth, c.minDepth) << c.what;
  }
}

TEST(ClockProcess, XBoardThinkingTimes) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  const ThinkingTime cases[] = {
      {"a new game keeps no overhead of the last game's clock",
       {"new", "level 0 120 0", "time 720000", "otim 720000", "usermove e2e4", "?", "new"},
       "usermove e2e4",
       {},
       150,
       2500,
       5},
      {"a short fixed move time", {"new", "st 0.1"}, "usermove e2e4", {}, 60, 600, 5},
      {"a fixed second", {"new", "st 1"}, "usermove e2e4", {}, 950, 1600, 5},
  };
  for (const auto& c : cases) {
    xboard_client::XBoardEngine e;
    e.send("post");
    for (size_t i = 0; i < c.before.size(); ++i) {
      e.send(c.before[i]);
      const bool moveNowNext = i + 1 < c.before.size() && c.before[i + 1] == "?";
      if (c.before[i] == "?" || (startsWith(c.before[i], "usermove") && !moveNowNext)) {
        ASSERT_FALSE(e.until("move ", 20s).empty()) << c.what;
      }
    }
    e.send("time 1000");
    e.send("otim 1000");
    const auto sent = std::chrono::steady_clock::now();
    e.send(c.ask);
    for (const auto& line : c.after) e.send(line);
    const Lines lines = e.until("move ", 15s);
    const int64_t ms = msSince(sent);
    ASSERT_FALSE(lines.empty()) << c.what << ": no answer";
    int depth = 0;
    for (const auto& l : lines)
      if (Lines w = xboard_client::thinkingWords(l); !w.empty()) depth = std::max(depth, std::atoi(w[0].c_str()));
    EXPECT_GE(ms, c.minMs) << c.what;
    EXPECT_LE(ms, c.maxMs) << c.what;
    EXPECT_GE(depth, c.minDepth) << c.what;
  }
}
