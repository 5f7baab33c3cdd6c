#include "eval/material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "board/position.h"
#include "eval/endgame.h"

namespace {

// Men per colour and type (QUEEN ... PAWN), kings not counted.
using Men = int[2][5];

// A legal position with exactly these men: each on its start-position square (a queen
// on d1, rooks on a1 and h1, ..., pawns on the second rank, Black's on the mirror
// squares), the kings on e1 and e8. `mirrored` swaps the files, so the same material
// stands elsewhere. Nothing can give check: the kings' files and diagonals stay shut.
std::string fenOf(const Men& men, bool mirrored = false) {
  static const std::string SQUARES[5] = {"d", "ah", "cf", "bg", "abcdefgh"};  // files of each type
  char board[8][8];
  for (auto& rank : board) std::fill(std::begin(rank), std::end(rank), '.');
  auto put = [&](char file, int rank, char piece) { board[rank][mirrored ? 'h' - file : file - 'a'] = piece; };
  for (Color c : {WHITE, BLACK}) {
    const int backRank = c == WHITE ? 0 : 7, pawnRank = c == WHITE ? 1 : 6;
    put('e', backRank, c == WHITE ? 'K' : 'k');
    for (int t = QUEEN; t <= PAWN; ++t)
      for (int i = 0; i < men[c][t]; ++i) {
        const char letter = "QRBNP"[t];
        put(SQUARES[t][i], t == PAWN ? pawnRank : backRank, c == WHITE ? letter : char(std::tolower(letter)));
      }
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      if (board[rank][file] == '.') {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += board[rank][file];
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  return fen + " w - - 0 1";
}

// Key of a configuration written as White's men, 'v', Black's men ("KRPvKR"), as a
// position with that material has it.
int keyOf(const std::string& configuration) {
  Men men = {};
  Color side = WHITE;
  for (char ch : configuration) {
    if (ch == 'v')
      side = BLACK;
    else if (ch != 'K')
      ++men[side][std::string("QRBNP").find(ch)];
  }
  return Position(fenOf(men)).materialKey;
}

const MaterialEntry& entry(const std::string& configuration) { return MaterialTable[keyOf(configuration)]; }

}  // namespace

// Every configuration the table covers (up to a queen and two rooks, bishops and knights
// a side) has a key of its own, the same wherever its men stand, and an entry written.
TEST(MaterialTable, KeysTellMaterialApartAndIgnorePlacement) {
  std::set<int> keys;
  int configurations = 0;
  Men m = {};
  for (m[0][QUEEN] = 0; m[0][QUEEN] <= 1; ++m[0][QUEEN])
    for (m[1][QUEEN] = 0; m[1][QUEEN] <= 1; ++m[1][QUEEN])
      for (m[0][ROOK] = 0; m[0][ROOK] <= 2; ++m[0][ROOK])
        for (m[1][ROOK] = 0; m[1][ROOK] <= 2; ++m[1][ROOK])
          for (m[0][BISHOP] = 0; m[0][BISHOP] <= 2; ++m[0][BISHOP])
            for (m[1][BISHOP] = 0; m[1][BISHOP] <= 2; ++m[1][BISHOP])
              for (m[0][KNIGHT] = 0; m[0][KNIGHT] <= 2; ++m[0][KNIGHT])
                for (m[1][KNIGHT] = 0; m[1][KNIGHT] <= 2; ++m[1][KNIGHT])
                  for (m[0][PAWN] = 0; m[0][PAWN] <= 8; ++m[0][PAWN])
                    for (m[1][PAWN] = 0; m[1][PAWN] <= 8; ++m[1][PAWN]) {
                      const Position pos(fenOf(m));
                      const int key = pos.materialKey;
                      ASSERT_GT(key, 0) << fenOf(m);
                      ASSERT_LT(key, MATERIAL_TABLE_SIZE) << fenOf(m);
                      ASSERT_NE(MaterialTable[key].evaluationFunction, nullptr) << fenOf(m);
                      keys.insert(key);
                      // The same men on other squares: the same key (a sample keeps it quick).
                      if (++configurations % 61 == 0) {
                        ASSERT_EQ(Position(fenOf(m, true)).materialKey, key) << fenOf(m);
                      }
                    }
  EXPECT_EQ(configurations, 236196);
  EXPECT_EQ(keys.size(), size_t(configurations));  // different material, different keys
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
