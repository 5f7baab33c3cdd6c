#include "search/timeman.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t T0 = 1'000'000;
constexpr int64_t NO_NODE_LIMIT = UNLIMITED;

// Each test starts with the overhead not yet set, as a fresh engine does.
class TimeManagerTest : public testing::Test {
 protected:
  void SetUp() override { moveOverhead = 0; }
  void TearDown() override { moveOverhead = 0; }
  TimeManager tm;
};

ValuedMove best(int move, int score) { return makeValuedMove(Move(move), int16_t(score)); }

}  // namespace

TEST_F(TimeManagerTest, ClockAllocation) {
  struct Case {
    int time, inc, movesToGo;
    TimeMode mode;
    int64_t hard, soft;
  };
  const Case cases[] = {
      {60000, 0, 30, TIME_MOVES_TO_GO, 39900, 2000},  {60000, 1000, 30, TIME_INCREMENT_AND_MOVES_TO_GO, 59900, 3000},
      {50, 0, 30, TIME_MOVES_TO_GO, 10, 1},  // the reserve, then the lower bound: never before the start
      {60000, 1000, 0, TIME_INCREMENT, 59900, 59900}, {60000, 0, 1, TIME_MOVES_TO_GO, 59900, 59900},
  };
  for (const auto& c : cases) {
    moveOverhead = 0;
    tm.initialise({.mode = TIME_CLOCK, .time = c.time, .increment = c.inc, .movesToGo = c.movesToGo, .start = T0});
    EXPECT_EQ(tm.mode, c.mode) << c.time << "+" << c.inc << "/" << c.movesToGo;
    EXPECT_EQ(moveOverhead, 100);
    EXPECT_EQ(tm.hardDeadline - T0, c.hard) << c.time << "+" << c.inc << "/" << c.movesToGo;
    EXPECT_EQ(tm.softDeadline - T0, c.soft) << c.time << "+" << c.inc << "/" << c.movesToGo;
  }
}

// A request with a clock but no own time (missing, used up or negative) answers after
// the first iteration; without any clock it searches until stopped.
TEST_F(TimeManagerTest, AClockWithoutOwnTimeAnswersAfterTheFirstIteration) {
  for (int time : {0, -20}) {
    moveOverhead = 0;
    tm.initialise({.mode = TIME_CLOCK, .time = time, .movesToGo = 30, .start = T0, .clockGiven = true});
    EXPECT_EQ(tm.mode, TIME_MOVES_TO_GO) << time;
    EXPECT_EQ(tm.hardDeadline, T0) << time;
    EXPECT_FALSE(tm.continueSearch(1, best(1, 0), 20, T0)) << time;
    EXPECT_EQ(moveOverhead, 0) << "no budget to set the overhead from";
  }
  tm.initialise({.mode = TIME_CLOCK, .movesToGo = 30, .start = T0});
  EXPECT_EQ(tm.mode, TIME_INFINITE);
}

TEST_F(TimeManagerTest, OverheadIsSetOnceFromTheBudget) {
  tm.initialise({.mode = TIME_CLOCK, .time = 600000, .movesToGo = 30, .start = T0});
  EXPECT_EQ(moveOverhead, 600);
  tm.initialise({.mode = TIME_CLOCK, .time = 1000, .movesToGo = 30, .start = T0});
  EXPECT_EQ(moveOverhead, 600);
}

TEST_F(TimeManagerTest, FixedInfiniteDepthAndNodeModes) {
  tm.initialise({.mode = TIME_FIXED, .time = 1000, .movesToGo = 1, .start = T0});
  EXPECT_EQ(tm.mode, TIME_FIXED);
  EXPECT_EQ(tm.hardDeadline - T0, 900);
  EXPECT_EQ(tm.softDeadline, UNLIMITED);

  tm.initialise({.mode = TIME_CLOCK, .movesToGo = 30, .start = T0});
  EXPECT_EQ(tm.mode, TIME_INFINITE);
  EXPECT_EQ(tm.hardDeadline, UNLIMITED);
  EXPECT_TRUE(tm.continueSearch(50, best(1, 0), 1'000'000'000, T0 + 10'000'000));

  tm.initialise({.mode = TIME_DEPTH, .depth = 200, .start = T0});
  EXPECT_EQ(tm.depthLimit, 128);
  tm.initialise({.mode = TIME_DEPTH, .depth = 5, .start = T0});
  EXPECT_TRUE(tm.continueSearch(4, best(1, 0), 100, T0));
  EXPECT_FALSE(tm.continueSearch(5, best(1, 0), 100, T0));

  tm.initialise({.mode = TIME_NODES, .nodes = 5000, .movesToGo = 30, .start = T0});
  EXPECT_EQ(tm.mode, TIME_NODES);
  EXPECT_TRUE(tm.continueSearch(3, best(1, 0), 4999, T0 + 100000));
  EXPECT_FALSE(tm.continueSearch(4, best(1, 0), 5000, T0 + 100000));
  // The nodes-per-millisecond factor on top of a pure node limit must not overflow.
  tm.initialise({.mode = TIME_NODES, .nodes = 5000, .movesToGo = 30, .start = T0, .nodesTime = 1000});
  EXPECT_TRUE(tm.continueSearch(3, best(1, 0), 10, T0 + 1));
}

TEST_F(TimeManagerTest, NodesTimeTurnsTheDeadlineIntoANodeLimit) {
  moveOverhead = 100;
  tm.initialise({.mode = TIME_CLOCK, .time = 2100, .increment = 1, .start = T0, .nodesTime = 1000});
  EXPECT_EQ(tm.hardDeadline - T0, 2000);
  EXPECT_EQ(tm.nodeLimit, 2'000'000);

  // A new iteration starts while the nodes so far, times the factor, fit the soft
  // budget in nodes, however fast the clock runs: 30 moves to go in 60000 nodes give 2000.
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0, .nodesTime = 1});
  EXPECT_TRUE(tm.continueSearch(1, best(1, 10), 1000, T0 + 1));
  EXPECT_FALSE(tm.continueSearch(2, best(2, 10), 1001, T0 + 2));
  EXPECT_TRUE(tm.continueSearch(1, best(1, 10), 100, T0 + 5000));
}

TEST_F(TimeManagerTest, IterationsStartOnlyWhenTheyFitTheSoftDeadline) {
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0});  // soft = +2000
  EXPECT_TRUE(tm.continueSearch(1, best(1, 10), 100, T0 + 1000));                    // 2 x 1000 fits
  EXPECT_FALSE(tm.continueSearch(2, best(2, 10), 200, T0 + 1001));                   // 2 x 1001 does not

  // Settled best move and score: factor 3.
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0});
  for (int d = 1; d <= 3; ++d) tm.continueSearch(d, best(7, 20), 100, T0 + 10);
  EXPECT_FALSE(tm.continueSearch(4, best(7, 20), 100, T0 + 667));
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0});
  for (int d = 1; d <= 3; ++d) tm.continueSearch(d, best(7, 20), 100, T0 + 10);
  EXPECT_TRUE(tm.continueSearch(4, best(7, 20), 100, T0 + 666));

  // After a root fail-low the factor halves: up to the soft deadline itself.
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0});
  tm.failLow = 2;
  EXPECT_TRUE(tm.continueSearch(1, best(1, 10), 100, T0 + 1999));
  EXPECT_FALSE(tm.continueSearch(2, best(1, 10), 100, T0 + 2000));

  // The hard deadline and the node limit end the search in any mode.
  tm.initialise({.mode = TIME_INFINITE, .nodes = 1000, .movesToGo = 1, .start = T0});
  EXPECT_FALSE(tm.continueSearch(1, best(1, 10), 1000, T0 + 1));
}

TEST_F(TimeManagerTest, PonderKeepsTheDeadlinesAsideUntilTheHit) {
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0, .ponder = true});
  EXPECT_EQ(tm.hardDeadline, UNLIMITED);
  EXPECT_EQ(tm.softDeadline, UNLIMITED);
  EXPECT_EQ(tm.savedHard - T0, 39900);
  EXPECT_EQ(tm.savedSoft - T0, 2000);

  tm.continueSearch(1, best(1, 0), 10, T0 + 5);
  tm.ponderHit(T0 + 50);
  EXPECT_EQ(tm.hardDeadline - T0, 39900 + 50 - 100);
  EXPECT_EQ(tm.softDeadline - T0, 2000);

  // A long ponder that already used up the budget stops the search at once.
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0, .ponder = true});
  tm.continueSearch(1, best(1, 0), 10, T0 + 1500);
  tm.ponderHit(T0 + 1600);
  EXPECT_EQ(tm.hardDeadline - T0, 1600);

  // Pondering an infinite request: the hit leaves it unlimited.
  tm.initialise({.mode = TIME_INFINITE, .movesToGo = 1, .start = T0, .ponder = true});
  tm.ponderHit(T0 + 100);
  EXPECT_EQ(tm.hardDeadline, UNLIMITED);
}
