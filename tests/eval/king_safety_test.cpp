#include <gtest/gtest.h>

#include "eval/evaluate.h"

TEST(KingSafetyTable, QuadraticGrowthCappedAt500) {
  const int first[] = {0, 0, 1, 2, 4, 5, 8};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(KingSafetyTable[i], first[i]) << i;
  for (int i = 0; i <= 57; ++i) EXPECT_EQ(KingSafetyTable[i], i * i / 7 + i / 2) << i;
  EXPECT_EQ(KingSafetyTable[57], 492);
  for (int i = 58; i < 100; ++i) EXPECT_EQ(KingSafetyTable[i], 500) << i;
}

TEST(FormatEval, RightAlignsBothHalves) {
  EXPECT_EQ(formatEval(Eval(12, -40)), "    12 :    -40");
  EXPECT_EQ(formatEval(Eval(-32768, 32767)), "-32768 :  32767");
}
