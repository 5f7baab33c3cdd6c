#include "eval/material.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "eval/endgame.h"

namespace {

// Key of a configuration written as White's men, 'v', Black's men ("KRPvKR").
int keyOf(const std::string& configuration) {
  const std::string letters = "QRBNP";
  int key = MATERIAL_KEY_BASE;
  Color side = WHITE;
  for (char ch : configuration) {
    if (ch == 'v')
      side = BLACK;
    else if (ch != 'K')
      key += MATERIAL_KEY_WEIGHTS[makePiece(PieceType(letters.find(ch)), side)];
  }
  return key;
}

const MaterialEntry& entry(const std::string& configuration) { return MaterialTable[keyOf(configuration)]; }

}  // namespace

TEST(MaterialTable, KeysAreOneToOneInsideTheLimits) {
  std::set<int> keys;
  for (int Q = 0; Q <= 1; ++Q)
    for (int q = 0; q <= 1; ++q)
      for (int R = 0; R <= 2; ++R)
        for (int r = 0; r <= 2; ++r)
          for (int B = 0; B <= 2; ++B)
            for (int b = 0; b <= 2; ++b)
              for (int N = 0; N <= 2; ++N)
                for (int n = 0; n <= 2; ++n)
                  for (int P = 0; P <= 8; ++P)
                    for (int p = 0; p <= 8; ++p) {
                      int key = 1839 + 729 * Q + 1458 * q + 486 * R - 405 * r + 279 * B - 270 * b + 246 * N - 244 * n +
                                2916 * P + 26244 * p;
                      ASSERT_GE(key, 1);
                      ASSERT_LE(key, 239328);
                      keys.insert(key);
                      // Every reachable slot was written: no template score left.
                      ASSERT_NE(MaterialTable[key].evaluationFunction, nullptr);
                    }
  EXPECT_EQ(keys.size(), 236196u);
}

TEST(MaterialTable, StartPositionEntry) {
  const MaterialEntry& e = entry("KQRRBBNNPPPPPPPPvKQRRBBNNPPPPPPPP");
  EXPECT_EQ(keyOf("KQRRBBNNPPPPPPPPvKQRRBBNNPPPPPPPP"), 237490);
  EXPECT_EQ(e.phase, 0);
  EXPECT_EQ(e.score, Eval(0, 0));
  EXPECT_EQ(e.topPieceTypes, 0x00);
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.evaluationFunction, evaluateStandard);
}

TEST(MaterialTable, ScoresAndPhases) {
  struct Case {
    const char* configuration;
    Eval score;
    int phase;
  };
  const Case cases[] = {
      {"KRPvKR", {80, 100}, 213},    {"KBPvKN", {80, 33}, 235},  // one minor each, pawn up: endgame half divided by 3
      {"KBPPvKNP", {80, 50}, 235},                               // two pawns against one: divided by 2
      {"KBPPvKN", {160, 200}, 235},                              // two pawns ahead: no division
      {"KNvKBP", {-80, -33}, 235},                               // the division truncates toward zero
      {"KBBvKB", {375, 375}, 224},                               // bishop pair for White
      {"KBvKBB", {-375, -375}, 224}, {"KBBvKBB", {0, 0}, 213},   // both pairs cancel
      {"KBBvK", {700, 700}, 235},    {"KQRRvKQ", {980, 1100}, 128},  // w = 12
      {"KvK", {0, 0}, 256},          {"KQRRBBNNvKQRRBBNN", {0, 0}, 0},
      {"KRRvKRN", {20, 20}, 181},  // fixed correction, whatever the piece values say
      {"KRvKB", {20, 20}, 224},      {"KRvKBP", {10, 10}, 224},
      {"KBPvKR", {-10, -10}, 224},   {"KQvKRN", {25, 25}, 181},
      {"KRvKBN", {-25, -25}, 213},   {"KRNvKR", {10, 10}, 203},
      {"KRvKRN", {-10, -10}, 203},   {"KQNvKQ", {0, 0}, 160},
      {"KQvKRR", {0, 0}, 171},       {"KNNvK", {0, 0}, 235},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    EXPECT_EQ(entry(c.configuration).score, c.score);
    EXPECT_EQ(entry(c.configuration).phase, c.phase);
  }
}

TEST(MaterialTable, EvaluationFunctions) {
  struct Case {
    const char* configuration;
    EvaluationFunction function;
  };
  const Case cases[] = {
      {"KvK", evaluateDraw},
      {"KBvK", evaluateDraw},
      {"KvKN", evaluateDraw},
      {"KNNvK", evaluateDraw},
      {"KvKNN", evaluateDraw},
      {"KQvKQ", evaluateDraw},
      {"KRvKR", evaluateDraw},
      {"KBvKB", evaluateDraw},
      {"KNvKN", evaluateDraw},
      {"KQBvKQ", evaluateDraw},
      {"KQvKQN", evaluateDraw},
      {"KRBvKQ", evaluateDraw},
      {"KRRvKRB", evaluateDraw},
      {"KRBvKRR", evaluateDraw},
      {"KPvK", evaluateKPK<WHITE>},
      {"KvKP", evaluateKPK<BLACK>},
      {"KQvK", evaluateKXK<WHITE>},
      {"KRvK", evaluateKXK<WHITE>},
      {"KBBvK", evaluateKXK<WHITE>},
      {"KQvKR", evaluateKXK<WHITE>},
      {"KvKQ", evaluateKXK<BLACK>},
      {"KRvKQ", evaluateKXK<BLACK>},
      {"KQRvK", evaluateKXK<WHITE>},
      {"KvKRPP", evaluateKXK<BLACK>},
      {"KBNvK", evaluateKBNK<WHITE>},
      {"KvKBN", evaluateKBNK<BLACK>},
      {"KBPvK", evaluateKBPK<WHITE>},
      {"KvKBP", evaluateKBPK<BLACK>},
      {"KBPvKQ", evaluateKBPX<WHITE>},
      {"KRRvKBP", evaluateKBPX<BLACK>},
      {"KQvKP", evaluateKQKP<WHITE>},
      {"KPvKQ", evaluateKQKP<BLACK>},
      {"KRvKP", evaluateKRKP<WHITE>},
      {"KPvKR", evaluateKRKP<BLACK>},
      {"KNvKP", evaluateKNKP<WHITE>},
      {"KPvKN", evaluateKNKP<BLACK>},
      {"KBvKP", evaluateKBKP<WHITE>},
      {"KPvKB", evaluateKBKP<BLACK>},
      {"KNvKPP", evaluateKNKPs<WHITE>},
      {"KPPPPPPPPvKN", evaluateKNKPs<BLACK>},
      {"KBvKPPP", evaluateKBKPs<WHITE>},
      {"KPPvKB", evaluateKBKPs<BLACK>},
      {"KQPvKQ", evaluateKQPKQ},
      {"KQvKQP", evaluateKQPKQ},
      {"KQvKRP", evaluateKQKRP<WHITE>},
      {"KRPvKQ", evaluateKQKRP<BLACK>},
      {"KPPvKP", evaluatePawnEnding},
      {"KPvKP", evaluatePawnEnding},
      {"KPPvK", evaluatePawnEnding},
      {"KBvKN", evaluateStandard},
      {"KRPvKR", evaluateStandard},
      {"KBPvKP", evaluateKBPX<WHITE>},
      {"KBPvKBP", evaluateKBPX<WHITE>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    EXPECT_EQ(entry(c.configuration).evaluationFunction, c.function);
  }
}

TEST(MaterialTable, Flags) {
  struct Case {
    const char* configuration;
    uint8_t flags;
  };
  const Case cases[] = {
      {"KvK", MAT_INSUFFICIENT | MAT_WHITE_NO_PIECES | MAT_BLACK_NO_PIECES},
      {"KBvK", MAT_INSUFFICIENT | MAT_BLACK_NO_PIECES},
      {"KvKN", MAT_INSUFFICIENT | MAT_WHITE_NO_PIECES},
      {"KNNvK", MAT_BLACK_NO_PIECES},
      {"KQvKP", MAT_QUEEN_VS_PAWN | MAT_BLACK_NO_PIECES},
      {"KPvKQ", MAT_QUEEN_VS_PAWN | MAT_WHITE_NO_PIECES},
      {"KQPvKP", MAT_BLACK_NO_PIECES},
      {"KRBPPvKRBP", MAT_OCB_CANDIDATE},
      {"KBvKB", MAT_OCB_CANDIDATE},
      {"KBNvKB", 0},
      {"KBBvKB", 0},
      {"KQBvKQB", 0},
      {"KPPvKP", MAT_WHITE_NO_PIECES | MAT_BLACK_NO_PIECES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration);
    EXPECT_EQ(entry(c.configuration).flags, c.flags);
  }
}

TEST(MaterialTable, TopPieceTypes) {
  EXPECT_EQ(entry("KvK").topPieceTypes, 0x55);
  EXPECT_EQ(entry("KRvKN").topPieceTypes, 0x31);
  EXPECT_EQ(entry("KPvKB").topPieceTypes, 0x24);
  EXPECT_EQ(entry("KQPvKRBNP").topPieceTypes, 0x10);
}

TEST(MaterialTable, TablebaseFlagFollowsTheLoadedMen) {
  for (const auto& e : MaterialTable) ASSERT_FALSE(e.flags & MAT_TB_PROBE);
  buildMaterialTable(5);
  EXPECT_TRUE(entry("KRPvKR").flags & MAT_TB_PROBE);
  EXPECT_TRUE(entry("KvK").flags & MAT_TB_PROBE);
  EXPECT_FALSE(entry("KRPvKRP").flags & MAT_TB_PROBE);
  buildMaterialTable(0);
  EXPECT_FALSE(entry("KRPvKR").flags & MAT_TB_PROBE);
}
