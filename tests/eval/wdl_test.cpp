#include "eval/wdl.h"

#include <gtest/gtest.h>

#include "board/position.h"

TEST(WinDrawLoss, MaterialCountsBothSidesPiecesButNotKings) {
  const std::pair<const char*, int> cases[] = {
      {Position::START_FEN, 78},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/pp6/8/8/8/8/6P1/Q3K2R b K - 0 1", 3 + 9 + 5},
      {"1n2k3/8/8/3b4/8/8/8/4K3 w - - 0 1", 6},
  };
  for (const auto& [fen, material] : cases) EXPECT_EQ(wdlMaterial(Position(fen)), material) << fen;
}

// Over every material and a span of scores: the chances add up to 1000, the win rises
// and the loss falls with the score, and the other side's score swaps win and loss.
TEST(WinDrawLoss, ChancesAddUpRiseWithTheScoreAndTurnOverWithTheSide) {
  for (int material = 0; material <= 90; material += 3) {
    WinDrawLoss previous = winDrawLoss(-VALUE_MATE_THRESHOLD, material);
    for (int score = -VALUE_MATE_THRESHOLD; score <= VALUE_MATE_THRESHOLD;
         score += score > -2000 && score < 2000 ? 1 : 97) {
      const WinDrawLoss c = winDrawLoss(score, material);
      ASSERT_EQ(c.win + c.draw + c.loss, 1000) << score << " " << material;
      ASSERT_GE(c.draw, 0) << score << " " << material;
      ASSERT_GE(c.win, previous.win) << score << " " << material;
      ASSERT_LE(c.loss, previous.loss) << score << " " << material;
      const WinDrawLoss other = winDrawLoss(-score, material);
      ASSERT_EQ(other, (WinDrawLoss{c.loss, c.draw, c.win})) << score << " " << material;
      previous = c;
    }
    // The span goes from a certain loss through an even game to a certain win.
    EXPECT_EQ(winDrawLoss(-3000, material), (WinDrawLoss{0, 0, 1000}));
    EXPECT_EQ(winDrawLoss(3000, material), (WinDrawLoss{1000, 0, 0}));
    EXPECT_EQ(winDrawLoss(0, material).win, winDrawLoss(0, material).loss);
  }
}

TEST(WinDrawLoss, MatesAreCertain) {
  for (int plies : {1, 2, 30, 200}) {
    EXPECT_EQ(winDrawLoss(VALUE_MATE - plies, 40), (WinDrawLoss{1000, 0, 0}));
    EXPECT_EQ(winDrawLoss(-VALUE_MATE + plies, 40), (WinDrawLoss{0, 0, 1000}));
  }
}
