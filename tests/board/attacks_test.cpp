/*
 * Checks the attack, line and step tables against a slow ray walk, hand-written square sets and
 * relations between the tables. Only the last test calls initAttackTables; the others read the
 * shared tables as they find them.
 */
#include "board/attacks.h"

#include <gtest/gtest.h>

#include <random>

#include "support/board_test_util.h"

namespace {

// Slow reference: walk each ray square by square.
Bitboard walk(Square s, Bitboard occupied, const int (&dirs)[4][2]) {
  Bitboard attacks = 0;
  for (const auto& d : dirs) {
    // File and rank are bounded separately, so a ray leaving the h-file ends there instead of
    // wrapping to the next rank.
    for (int f = fileOf(s) + d[0], r = rankOf(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
      attacks |= 1ULL << (8 * r + f);
      // The blocker's own square is already in the set, whatever its colour; the squares behind it
      // are not.
      if (occupied & (1ULL << (8 * r + f))) break;
    }
  }
  return attacks;
}

constexpr int ROOK_DIRS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr int BISHOP_DIRS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

}  // namespace

TEST(Attacks, SlidersMatchRayWalkForRandomOccupancies) {
  // The fixed seed makes a failing occupancy come back on the next run.
  std::mt19937_64 rng(12345);
  for (int s = 0; s < 64; ++s) {
    for (int i = 0; i < 3000; ++i) {
      // Mix sparse and dense boards so that near and far blockers both occur.
      Bitboard occupied = rng() & rng();
      // The base board fills about 1/4 of the squares; this AND thins it to 1/8, and the OR below
      // lifts 1/4 to 5/8.
      if (i % 3 == 0) occupied &= rng();
      if (i % 5 == 0) occupied |= rng();
      ASSERT_EQ(rookAttacks(Square(s), occupied), walk(Square(s), occupied, ROOK_DIRS)) << "rook " << s;
      ASSERT_EQ(bishopAttacks(Square(s), occupied), walk(Square(s), occupied, BISHOP_DIRS)) << "bishop " << s;
    }
    ASSERT_EQ(rookAttacks(Square(s), 0), rookPseudoAttacks[s]);
    ASSERT_EQ(bishopAttacks(Square(s), 0), bishopPseudoAttacks[s]);
  }
}

TEST(Attacks, TableSizesAndOffsets) {
  // A square owns 1 << (64 - shift) entries from its offset, so h8's offset plus its size marks
  // the end of its block.
  EXPECT_EQ(rookOffset[63] + (1 << (64 - rookShift[63])), 88576);
  EXPECT_EQ(bishopOffset[63] + (1 << (64 - bishopShift[63])), 4800);
  // a1 has six relevant bishop squares but only five index bits.
  EXPECT_EQ(popcount(bishopMask[sq("a1")]), 6);
  // The squares b2 to g7 have 64 occupancies but, on a single ray, only seven different attack
  // sets, so occupancies can share the 32 entries.
  EXPECT_EQ(64 - bishopShift[sq("a1")], 5);
  EXPECT_EQ(bishopAttacks(sq("a1"), 0), bb({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
  EXPECT_EQ(rookAttacks(sq("a1"), bb({"a4", "c1"})), bb({"a2", "a3", "a4", "b1", "c1"}));
  // The far ends a8 and h1 are left out because a piece there hides nothing: the rook attacks them
  // either way.
  EXPECT_EQ(rookMask[sq("a1")], (fileBB(0) | rankBB(0)) & ~bb({"a1", "a8", "h1"}));
}

TEST(Attacks, BetweenAndLine) {
  EXPECT_EQ(betweenBB[sq("a1")][sq("h8")], bb({"b2", "c3", "d4", "e5", "f6", "g7"}));
  EXPECT_EQ(betweenBB[sq("h8")][sq("a1")], betweenBB[sq("a1")][sq("h8")]);
  EXPECT_EQ(betweenBB[sq("a1")][sq("b3")], 0u);
  // Neighbours are aligned but have nothing between them, so an empty set here does not mean "not
  // aligned"; lineBB tells the two apart.
  EXPECT_EQ(betweenBB[sq("e1")][sq("e2")], 0u);
  EXPECT_EQ(betweenBB[sq("e4")][sq("e4")], 0u);
  EXPECT_EQ(betweenBB[sq("h1")][sq("a8")], bb({"g2", "f3", "e4", "d5", "c6", "b7"}));
  EXPECT_EQ(betweenBB[sq("a3")][sq("h3")], bb({"b3", "c3", "d3", "e3", "f3", "g3"}));
  EXPECT_EQ(betweenBB[sq("h1")][sq("a2")], 0u);  // not a diagonal despite the difference of 9

  EXPECT_EQ(lineBB[sq("c1")][sq("a3")], bb({"a3", "b2", "c1"}));
  EXPECT_EQ(lineBB[sq("a1")][sq("b3")], 0u);
  EXPECT_EQ(lineBB[sq("e4")][sq("e4")], 0u);
  // The line runs from edge to edge through both squares, so any two squares of a diagonal give
  // the same set.
  EXPECT_EQ(lineBB[sq("b2")][sq("e5")], lineBB[sq("a1")][sq("h8")]);
  EXPECT_EQ(lineBB[sq("d1")][sq("d7")], fileBB(3));

  // Between is always inside the line, and both agree on alignment.
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      // Where lineBB is empty this also forces betweenBB to be empty.
      ASSERT_EQ(betweenBB[a][b] & ~lineBB[a][b], 0u);
      ASSERT_EQ(betweenBB[a][b], betweenBB[b][a]);
      if (lineBB[a][b]) {
        ASSERT_TRUE(lineBB[a][b] & (1ULL << a) && lineBB[a][b] & (1ULL << b));
      }
    }
  }
}

TEST(Attacks, XrayBeyond) {
  // The order of the indices matters: the set starts after the second square and leads away from
  // the first.
  EXPECT_EQ(xrayBeyond[sq("a1")][sq("c3")], bb({"d4", "e5", "f6", "g7", "h8"}));
  EXPECT_EQ(xrayBeyond[sq("e4")][sq("e6")], bb({"e7", "e8"}));
  EXPECT_EQ(xrayBeyond[sq("e4")][sq("e8")], 0u);  // nothing beyond the edge
  EXPECT_EQ(xrayBeyond[sq("e4")][sq("f6")], 0u);  // not on a line
  EXPECT_EQ(xrayBeyond[sq("e4")][sq("e4")], 0u);
}

TEST(Attacks, StepAndPawnTables) {
  EXPECT_EQ(pawnAttacks[WHITE][sq("a2")], bb({"b3"}));
  EXPECT_EQ(pawnAttacks[WHITE][sq("h7")], bb({"g8"}));
  // Pawns on their last rank have no square ahead, so the entry must be empty rather than wrap
  // around.
  EXPECT_EQ(pawnAttacks[BLACK][sq("a1")], 0u);
  EXPECT_EQ(pawnAttacks[WHITE][sq("e8")], 0u);
  EXPECT_EQ(pawnAttacks[BLACK][sq("d7")], bb({"c6", "e6"}));
  EXPECT_EQ(kingAttacks[sq("a1")], bb({"a2", "b1", "b2"}));
  EXPECT_EQ(popcount(kingAttacks[sq("e4")]), 8);
  EXPECT_EQ(knightAttacks[sq("h1")], bb({"f2", "g3"}));
  EXPECT_EQ(popcount(knightAttacks[sq("d4")]), 8);
  EXPECT_EQ(distance(sq("a1"), sq("h8")), 7);
  // The larger of the file and rank differences counts: b2 to c7 is max(1, 5) = 5.
  EXPECT_EQ(distance(sq("b2"), sq("c7")), 5);
  // The index is the file, plus 8 for the fifth rank: 0 is a4, and 12 is e5 with neighbours d5 and
  // f5.
  EXPECT_EQ(adjacentOnRank[0], bb({"b4"}));
  EXPECT_EQ(adjacentOnRank[8 + 4], bb({"d5", "f5"}));
  for (int s = 0; s < 64; ++s) ASSERT_EQ(squareBB[s], 1ULL << s);
}

TEST(Attacks, RebuildingGivesTheSameTables) {
  // Taken before the rebuild, which runs over tables already filled; old entries must not change
  // the answer.
  Bitboard before = rookAttacks(sq("d4"), bb({"d6", "b4"}));
  initAttackTables();
  EXPECT_EQ(rookAttacks(sq("d4"), bb({"d6", "b4"})), before);
}
