#include "support/selfplay.h"

#include <gtest/gtest.h>

TEST(SelfPlay, ShortGamesWithRealClocks) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  // 1 s + 10 ms and a bare 300 ms: every answer legal, no side over its clock.
  SelfPlayOutcome fast = playSeries(2, 1000, 10, 120);
  EXPECT_EQ(fast.forfeits, 0);
  EXPECT_EQ(fast.illegal, 0);
  SelfPlayOutcome bare = playSeries(1, 300, 0, 80);
  EXPECT_EQ(bare.forfeits, 0);
  EXPECT_EQ(bare.illegal, 0);
}
