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

// `hard` is the deadline every node checks: the clock's last resort, or earlier the
// cap on one move (five targets or a share of the clock, never below the target).
TEST_F(TimeManagerTest, ClockAllocation) {
  struct Case {
    int time, inc, movesToGo;
    TimeMode mode;
    int64_t hard, soft;
  };
  const Case cases[] = {
      {60000, 0, 30, TIME_MOVES_TO_GO, 10000, 2000},                   // five targets, before the clock's 39900
      {60000, 1000, 30, TIME_INCREMENT_AND_MOVES_TO_GO, 12000, 3000},  // a fifth of the clock
      {50, 0, 30, TIME_MOVES_TO_GO, 10, 1},  // the reserve, then the lower bound: never before the start
      {1000, 10, 30, TIME_INCREMENT_AND_MOVES_TO_GO, 200, 43},  // 1 s + 0.01 s: not 900
      {18140, 0, 32, TIME_MOVES_TO_GO, 2830, 566},              // 40 moves in 20 s, 32 to go: not 11994
      {10000, 0, 2, TIME_MOVES_TO_GO, 4950, 4950},              // never before the target
      {60000, 1000, 0, TIME_INCREMENT, 12000, 59900},           // no moves to go: a fifth
      {60000, 0, 1, TIME_MOVES_TO_GO, 30000, 59900},            // the last move of the session: half
  };
  for (const auto& c : cases) {
    tm.initialise({.mode = TIME_CLOCK, .time = c.time, .increment = c.inc, .movesToGo = c.movesToGo, .start = T0});
    EXPECT_EQ(tm.mode, c.mode) << c.time << "+" << c.inc << "/" << c.movesToGo;
    EXPECT_EQ(tm.overhead, 100);
    EXPECT_EQ(tm.hardDeadline - T0, c.hard) << c.time << "+" << c.inc << "/" << c.movesToGo;
    EXPECT_EQ(tm.softDeadline - T0, c.soft) << c.time << "+" << c.inc << "/" << c.movesToGo;
  }
}

// An iteration that starts in time (the earlier ones came cheap from the table) is
// stopped at the cap, long before the clock's deadline.
TEST_F(TimeManagerTest, AStartedIterationStopsAtTheCap) {
  tm.initialise({.mode = TIME_CLOCK, .time = 18140, .movesToGo = 32, .start = T0});
  for (int d = 1; d <= 24; ++d) EXPECT_TRUE(tm.continueSearch(d, best(7, 20), 1000 * d, T0 + 14));
  EXPECT_EQ(tm.hardDeadline - T0, 2830);
  EXPECT_FALSE(tm.continueSearch(25, best(7, 20), 1'000'000, T0 + 2830));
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

// The default overhead is each search's own: a long first clock must not leave a
// later short one with its margin. A set option is used as it is.
TEST_F(TimeManagerTest, DefaultOverheadFollowsEachSearchsBudget) {
  tm.initialise({.mode = TIME_CLOCK, .time = 7200000, .movesToGo = 30, .start = T0});
  EXPECT_EQ(tm.overhead, 7200);
  tm.initialise({.mode = TIME_CLOCK, .time = 10000, .movesToGo = 30, .start = T0});
  EXPECT_EQ(tm.overhead, 100);
  EXPECT_EQ(tm.softDeadline - T0, 333);
  EXPECT_EQ(moveOverhead, 0) << "the option stays at its default";

  moveOverhead = 250;
  for (int time : {7200000, 10000}) {
    tm.initialise({.mode = TIME_CLOCK, .time = time, .movesToGo = 30, .start = T0});
    EXPECT_EQ(tm.overhead, 250) << time;
  }
}

// A fixed move time keeps back 3 ms and a twentieth, at most 20 ms, whatever the
// clock's overhead: a tenth of a second a move still searches several iterations.
TEST_F(TimeManagerTest, FixedMoveTimeKeepsASmallShareBack) {
  const struct {
    int time;
    int64_t hard;
  } cases[] = {{20, 16}, {50, 45}, {100, 92}, {300, 282}, {1000, 980}, {60000, 59980}};
  for (int overhead : {0, 500}) {
    moveOverhead = overhead;
    for (const auto& c : cases) {
      tm.initialise({.mode = TIME_FIXED, .time = c.time, .movesToGo = 1, .start = T0});
      EXPECT_EQ(tm.hardDeadline - T0, c.hard) << c.time << " with overhead " << overhead;
      EXPECT_EQ(tm.softDeadline, UNLIMITED);
    }
  }
}

TEST_F(TimeManagerTest, FixedInfiniteDepthAndNodeModes) {
  tm.initialise({.mode = TIME_FIXED, .time = 1000, .movesToGo = 1, .start = T0});
  EXPECT_EQ(tm.mode, TIME_FIXED);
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
  tm.initialise({.mode = TIME_CLOCK, .time = 2100, .increment = 1, .movesToGo = 1, .start = T0, .nodesTime = 1000});
  EXPECT_EQ(tm.hardDeadline - T0, 1050);  // the cap: half the clock of the session's last move
  EXPECT_EQ(tm.nodeLimit, 1'050'000);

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
  // Three iterations agreeing on move and score come first, so the fourth is weighed by 3: 3 x 667
  // = 2001 misses 2000, while 3 x 666 = 1998 fits.
  for (int d = 1; d <= 3; ++d) tm.continueSearch(d, best(7, 20), 100, T0 + 10);
  EXPECT_FALSE(tm.continueSearch(4, best(7, 20), 100, T0 + 667));
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0});
  for (int d = 1; d <= 3; ++d) tm.continueSearch(d, best(7, 20), 100, T0 + 10);
  EXPECT_TRUE(tm.continueSearch(4, best(7, 20), 100, T0 + 666));

  // After a root fail-low the factor halves: up to the soft deadline itself.
  tm.initialise({.mode = TIME_CLOCK, .time = 60000, .movesToGo = 30, .start = T0});
  tm.failLow = 2;
  EXPECT_TRUE(tm.continueSearch(1, best(1, 10), 100, T0 + 1999));
  // At factor 1, reaching the soft deadline is already too late, although 2 x 1000 = 2000 was
  // accepted above.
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
  // The cap of 10000 counts from the hit, without a second overhead off it.
  EXPECT_EQ(tm.hardDeadline - T0, 50 + 10000);
  EXPECT_EQ(tm.softDeadline - T0, 2000);
  // Where the clock's deadline comes first, it moves by the time spent pondering.
  tm.initialise({.mode = TIME_CLOCK, .time = 300, .movesToGo = 1, .start = T0, .ponder = true});
  tm.continueSearch(1, best(1, 0), 10, T0 + 5);
  tm.ponderHit(T0 + 50);
  EXPECT_EQ(tm.hardDeadline - T0, 200 + 50 - 100);  // before the cap's 50 + 150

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
