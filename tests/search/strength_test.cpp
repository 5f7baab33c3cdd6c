#include "search/strength.h"

#include <gtest/gtest.h>

#include <set>

using namespace strength;

// Every rating of the range gets a limit that grows with it; the top is full strength,
// and ratings outside the range take the nearest end.
TEST(Strength, LevelsGrowWithTheRating) {
  Level previous = levelFor(MIN_ELO);
  ASSERT_TRUE(previous.limited);
  EXPECT_GT(previous.nodes, 0);
  EXPECT_GT(previous.margin, 0);
  EXPECT_EQ(previous.lines, MAX_LINES);
  for (int elo = MIN_ELO + 1; elo < MAX_ELO; ++elo) {
    const Level level = levelFor(elo);
    ASSERT_TRUE(level.limited) << elo;
    EXPECT_GE(level.nodes, previous.nodes) << elo;
    EXPECT_LE(level.margin, previous.margin) << elo;
    EXPECT_LE(level.lines, previous.lines) << elo;
    EXPECT_GE(level.lines, 1);
    previous = level;
  }
  EXPECT_GT(levelFor(MAX_ELO - 1).nodes, 100 * levelFor(MIN_ELO).nodes);
  EXPECT_FALSE(levelFor(MAX_ELO).limited);
  EXPECT_FALSE(levelFor(MAX_ELO + 500).limited);
  EXPECT_EQ(levelFor(0).nodes, levelFor(MIN_ELO).nodes);
}

// A line beyond the margin is never played; lines within it are, for some positions;
// one position always gets the same choice.
TEST(Strength, ChoiceStaysWithinTheMargin) {
  struct Case {
    int margin;
    int scores[4];
    std::set<int> playable;
  };
  const Case cases[] = {
      {0, {30, 30, 30, 30}, {0}},
      {50, {30, 10, -21, -100}, {0, 1}},
      {100, {0, 0, -50, -101}, {0, 1, 2}},
      {200, {20000, 100, 90, 80}, {0}},  // a mate is never passed over
  };
  for (const Case& c : cases) {
    const Level level{.limited = true, .nodes = 1000, .lines = 4, .margin = c.margin};
    std::set<int> chosen;
    for (uint64_t key = 0; key < 400; ++key) {
      const int line = chooseLine(level, c.scores, 4, key * 0x123456789ULL);
      EXPECT_EQ(line, chooseLine(level, c.scores, 4, key * 0x123456789ULL));
      chosen.insert(line);
    }
    EXPECT_EQ(chosen, c.playable) << "margin " << c.margin;
  }
}
