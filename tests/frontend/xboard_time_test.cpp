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
  // "level 40 5 0" and "time 30000": the clock in milliseconds, moves to go by the
  // engine's side's moves in this game.
  for (int played : {0, 1, 19, 39, 40, 85}) {
    SearchLimits l = searchLimits({.movesPerSession = 40, .ownMovesPlayed = played, .ownClock = 300000});
    EXPECT_EQ(l.mode, TIME_CLOCK);
    EXPECT_EQ(l.time, 300000);
    EXPECT_EQ(l.increment, 0);
    EXPECT_EQ(l.movesToGo, 40 - played % 40) << played;
  }
  SearchLimits noSession =
      searchLimits({.increment = 12000, .ownMovesPlayed = 17, .ownClock = 120000, .start = 5, .ponder = true});
  EXPECT_EQ(noSession.movesToGo, 30);
  EXPECT_EQ(noSession.increment, 12000);
  EXPECT_TRUE(noSession.ponder);
  EXPECT_EQ(noSession.start, 5);
  EXPECT_EQ(noSession.nodes, UNLIMITED);
  EXPECT_EQ(noSession.nodesTime, 0);

  // The mode and time of one search by time control and clock.
  struct {
    const char* name;
    TimeControlState state;
    TimeMode mode;
    int time, depth;
  } cases[] = {
      {"st 10, clock 40 s", {.moveTime = 10000, .depthLimit = 6, .ownClock = 40000}, TIME_FIXED, 10000, 6},
      {"st 10, clock 4 s", {.moveTime = 10000, .ownClock = 4000}, TIME_FIXED, 4000, 128},
      {"st 2, no clock", {.moveTime = 2000}, TIME_FIXED, 2000, 128},
      {"st 2, clock 0", {.moveTime = 2000, .ownClock = 0}, TIME_DEPTH, 0, 1},
      {"clock 0", {.movesPerSession = 40, .ownClock = 0}, TIME_DEPTH, 0, 1},
      {"clock below 0", {.ownClock = -500}, TIME_DEPTH, 0, 1},
      {"no clock", {.movesPerSession = 40}, TIME_INFINITE, 0, 128},
      {"analysis", {.analyzing = true, .moveTime = 10000, .ownClock = 4000}, TIME_INFINITE, 0, 128},
      {"huge clock", {.ownClock = int64_t(1) << 40}, TIME_CLOCK, INT32_MAX, 128},
  };
  for (const auto& c : cases) {
    SearchLimits l = searchLimits(c.state);
    EXPECT_EQ(l.mode, c.mode) << c.name;
    if (c.mode != TIME_INFINITE && c.mode != TIME_DEPTH) {
      EXPECT_EQ(l.time, c.time) << c.name;
    }
    EXPECT_EQ(l.depth, c.depth) << c.name;
  }

  // With a node rate the clock counts nodes: a move time is a node limit, a clock is
  // shared out in the nodes-time mode; a rate of 0 leaves the clock as time.
  struct {
    const char* name;
    TimeControlState state;
    TimeMode mode;
    int time, increment;
    int64_t nodes;
    int nodesTime;
  } rates[] = {
      {"nps 1, st 5000", {.moveTime = 5000000, .nodeRate = 1}, TIME_FIXED, 5000, 0, 5000, 1},
      {"nps 1000, st 2, clock 1 s",
       {.moveTime = 2000, .ownClock = 1000, .nodeRate = 1000},
       TIME_FIXED,
       1000,
       0,
       1000,
       1},
      {"nps 2000, clock 3 s + 0.5 s",
       {.increment = 500, .ownClock = 3000, .nodeRate = 2000},
       TIME_CLOCK,
       6000,
       1000,
       UNLIMITED,
       1},
      {"nps 1, clock 0.2 s: a node", {.ownClock = 200, .nodeRate = 1}, TIME_CLOCK, 1, 0, UNLIMITED, 1},
      {"nps 10^9, huge clock",
       {.ownClock = int64_t(1) << 40, .nodeRate = 1000000000},
       TIME_CLOCK,
       INT32_MAX,
       0,
       UNLIMITED,
       1},
      {"nps 0", {.moveTime = 2000, .nodeRate = 0}, TIME_FIXED, 2000, 0, UNLIMITED, 0},
      {"nps 1, analysis", {.analyzing = true, .moveTime = 2000, .nodeRate = 1}, TIME_INFINITE, 0, 0, UNLIMITED, 0},
  };
  for (const auto& c : rates) {
    SearchLimits l = searchLimits(c.state);
    EXPECT_EQ(l.mode, c.mode) << c.name;
    EXPECT_EQ(l.time, c.time) << c.name;
    EXPECT_EQ(l.increment, c.increment) << c.name;
    EXPECT_EQ(l.nodes, c.nodes) << c.name;
    EXPECT_EQ(l.nodesTime, c.nodesTime) << c.name;
  }

  // Handed to the time manager, the level gives a clock with moves to go and no increment.
  TimeManager tm;
  tm.initialise(searchLimits({.movesPerSession = 40, .ownClock = 300000}));
  EXPECT_EQ(tm.mode, TIME_MOVES_TO_GO);
  EXPECT_EQ(tm.movesToGo, 40);
}

TEST(XBoardTime, MovesOfOneSide) {
  // The plies of a game with White to move first: after 39 plies Black is to move with 19 made.
  EXPECT_EQ(movesOfSide(39, BLACK, BLACK), 19);
  EXPECT_EQ(movesOfSide(39, BLACK, WHITE), 20);
  EXPECT_EQ(movesOfSide(40, WHITE, WHITE), 20);
  EXPECT_EQ(movesOfSide(1, BLACK, WHITE), 1);
  EXPECT_EQ(movesOfSide(1, BLACK, BLACK), 0);
  EXPECT_EQ(movesOfSide(0, WHITE, WHITE), 0);
  // A game set up with Black to move: after Black's first move White is to move.
  EXPECT_EQ(movesOfSide(1, WHITE, BLACK), 1);
}

}  // namespace
}  // namespace cecp
