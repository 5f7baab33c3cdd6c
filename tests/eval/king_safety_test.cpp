#include <gtest/gtest.h>

#include "board/position.h"
#include "eval/evaluate.h"

// What the king-safety term needs of its table: no danger without attack units, never
// less danger for more units, steps that grow with the attack (a heavy attack is far
// more dangerous than two light ones), and a cap of 500 that the heaviest attacks reach.
TEST(KingSafetyTable, DangerGrowsFasterWithTheAttackUpToItsCap) {
  EXPECT_EQ(KingSafetyTable[0], 0);
  int capFrom = -1;
  for (int i = 1; i < 100; ++i) {
    EXPECT_GE(KingSafetyTable[i], KingSafetyTable[i - 1]) << i;
    EXPECT_LE(KingSafetyTable[i], 500) << i;
    if (capFrom < 0 && KingSafetyTable[i] == 500) capFrom = i;
  }
  ASSERT_GT(capFrom, 20) << "the cap is reached, and not by light attacks";
  for (int i = capFrom; i < 100; ++i) EXPECT_EQ(KingSafetyTable[i], 500) << i;
  for (int i = 10; i + 10 < capFrom; i += 10)
    EXPECT_GT(KingSafetyTable[i + 10] - KingSafetyTable[i], KingSafetyTable[i] - KingSafetyTable[i - 10]) << i;
}

// Through the evaluation: each piece joining the attack on the king adds danger.
TEST(KingSafetyTable, MoreAttackersMoreDanger) {
  const char* attacks[] = {
      "8/B7/8/3k4/8/8/2N5/K7 w - - 0 1",     // knight and bishop
      "8/B7/8/3k4/7R/8/2N5/K7 w - - 0 1",    // and a rook on the fourth rank
      "8/B7/8/3k4/7R/8/2N5/K5Q1 w - - 0 1",  // and a queen behind the bishop
  };
  int previous = 0;
  for (const char* fen : attacks) {
    const int danger = evaluateKingSafety(Position(fen)).mg;
    EXPECT_GT(danger, previous) << fen;
    previous = danger;
  }
}

TEST(FormatEval, RightAlignsBothHalves) {
  EXPECT_EQ(formatEval(Eval(12, -40)), "    12 :    -40");
  EXPECT_EQ(formatEval(Eval(-32768, 32767)), "-32768 :  32767");
}
