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

TEST(SelfPlay, XBoardGamesWithRealClocksAndPondering) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  // Driven as an XBoard GUI drives its engines; the second game starts after "force".
  SelfPlayOutcome out = playSeries(2, 1000, 10, 120, Protocol::XBoard, true);
  EXPECT_EQ(out.forfeits, 0);
  EXPECT_EQ(out.illegal, 0);
  SelfPlayOutcome plain = playSeries(1, 1000, 10, 80, Protocol::XBoard, false);
  EXPECT_EQ(plain.forfeits, 0);
  EXPECT_EQ(plain.illegal, 0);
}

// The weakest level keeps the clock, over both protocols, pondering in XBoard.
TEST(SelfPlay, LimitedStrengthGamesWithRealClocks) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  SelfPlayOutcome uci =
      playSeries(1, 1000, 10, 120, Protocol::Uci, false,
                 {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350", "isready"});
  EXPECT_EQ(uci.forfeits, 0);
  EXPECT_EQ(uci.illegal, 0);
  SelfPlayOutcome xboard =
      playSeries(1, 1000, 10, 120, Protocol::XBoard, true, {"option UCI_LimitStrength=1", "option UCI_Elo=1350"});
  EXPECT_EQ(xboard.forfeits, 0);
  EXPECT_EQ(xboard.illegal, 0);
}
