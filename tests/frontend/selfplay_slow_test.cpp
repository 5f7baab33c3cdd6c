/*
 * Plays long series of engine games through playSeries, one with its default protocol and one over
 * XBoard with pondering, and requires that no side forfeits and no move is illegal. The totals are
 * printed before the checks, so a failed run still shows how many games and plies it covered.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "support/selfplay.h"

// The long series: QUILLFEN_SELFPLAY_GAMES games (default 20) at 1 s + 10 ms.
TEST(SelfPlaySlow, LongSeries) {
  const char* games = std::getenv("QUILLFEN_SELFPLAY_GAMES");
  // atoi turns text without a leading number into 0, which then asks for 0 games.
  SelfPlayOutcome out = playSeries(games ? std::atoi(games) : 20, 1000, 10, 300);
  std::cout << "games " << out.games << " plies " << out.plies << " forfeits " << out.forfeits << " illegal "
            << out.illegal << std::endl;
  EXPECT_EQ(out.forfeits, 0);
  EXPECT_EQ(out.illegal, 0);
}

// The XBoard series: QUILLFEN_XBOARD_SELFPLAY_GAMES games (default 20) at 2 s + 20 ms, pondering.
TEST(SelfPlaySlow, XBoardSeries) {
#ifdef QUILLFEN_SLOW_BUILD
  GTEST_SKIP() << "clocks are meaningless at sanitizer and debug speed";
#endif
  const char* games = std::getenv("QUILLFEN_XBOARD_SELFPLAY_GAMES");
  SelfPlayOutcome out = playSeries(games ? std::atoi(games) : 20, 2000, 20, 300, Protocol::XBoard, true);
  std::cout << "games " << out.games << " plies " << out.plies << " forfeits " << out.forfeits << " illegal "
            << out.illegal << std::endl;
  EXPECT_EQ(out.forfeits, 0);
  EXPECT_EQ(out.illegal, 0);
}
