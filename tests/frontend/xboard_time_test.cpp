#include "frontend/xboard_time.h"

#include <gtest/gtest.h>

#include "search/timeman.h"
#include "util/output.h"

namespace cecp {
namespace {

TEST(XBoardTime, SecondsAndLevels) {
  EXPECT_EQ(secondsToMs("10"), 10000);
  EXPECT_EQ(secondsToMs("0.5"), 500);
  EXPECT_EQ(secondsToMs("1.2345"), 1234);
  EXPECT_EQ(secondsToMs("1e12"), INT32_MAX);
  for (const char* bad : {"", "-1", "abc", "3s", "nan", "0:30"}) EXPECT_FALSE(secondsToMs(bad)) << bad;

  struct {
    const char* line;
    int moves, increment;  // -1: refused
  } cases[] = {
      {"level 40 5 0", 40, 0},       {"level 0 2 12", 0, 12000}, {"level 0 2 0.5", 0, 500}, {"level 40 0:30 0", 40, 0},
      {"level 0 5:99 1.5", 0, 1500}, {"level 40", -1, -1},       {"level", -1, -1},         {"level x 5 0", -1, -1},
      {"level -1 5 0", -1, -1},      {"level 40 5 abc", -1, -1}, {"level 3.5 5 0", -1, -1},
  };
  for (const auto& c : cases) {
    auto level = parseLevel(splitWords(c.line));
    if (c.moves < 0) {
      EXPECT_FALSE(level) << c.line;
      continue;
    }
    ASSERT_TRUE(level) << c.line;
    EXPECT_EQ(level->movesPerSession, c.moves) << c.line;
    EXPECT_EQ(level->increment, c.increment) << c.line;
  }
}

TEST(XBoardTime, LimitsOfOneSearch) {
  // "level 40 5 0" and "time 30000": the clock in milliseconds, moves to go by the history.
  for (size_t played : {0, 1, 39, 40, 85}) {
    SearchLimits l = searchLimits(false, 0, 40, played, 300000, 0, 128, false);
    EXPECT_EQ(l.mode, TIME_CLOCK);
    EXPECT_EQ(l.time, 300000);
    EXPECT_EQ(l.increment, 0);
    EXPECT_EQ(l.movesToGo, 40 - int(played % 40)) << played;
  }
  SearchLimits noSession = searchLimits(false, 0, 0, 17, 120000, 12000, 128, true);
  EXPECT_EQ(noSession.movesToGo, 30);
  EXPECT_EQ(noSession.increment, 12000);
  EXPECT_TRUE(noSession.ponder);
  EXPECT_EQ(noSession.nodes, UNLIMITED);
  EXPECT_EQ(noSession.nodesTime, 0);

  // "st 10": fixed time per move, with the engine's clock as its time.
  SearchLimits fixed = searchLimits(false, 10000, 0, 0, 4000, 0, 6, false);
  EXPECT_EQ(fixed.mode, TIME_FIXED);
  EXPECT_EQ(fixed.time, 4000);
  EXPECT_EQ(fixed.depth, 6);

  EXPECT_EQ(searchLimits(true, 10000, 40, 3, 4000, 0, 128, false).mode, TIME_INFINITE);
  EXPECT_EQ(searchLimits(false, 0, 0, 0, int64_t(1) << 40, 0, 128, false).time, INT32_MAX);

  // Handed to the time manager, the level gives a clock with moves to go and no increment.
  TimeManager tm;
  tm.initialise(searchLimits(false, 0, 40, 0, 300000, 0, 128, false));
  EXPECT_EQ(tm.mode, TIME_MOVES_TO_GO);
  EXPECT_EQ(tm.movesToGo, 40);
}

}  // namespace
}  // namespace cecp
