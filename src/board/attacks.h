// Precomputed board knowledge: square and distance tables, step and pawn attacks,
// between/line masks, magic slider tables and the x-ray table. Built by
// initAttackTables() and read-only afterwards, so every thread reads them freely.
#pragma once

#include "board/bitboard.h"

extern Bitboard squareBB[64];
extern uint8_t squareDistance[64][64];
extern Bitboard betweenBB[64][64];
extern Bitboard lineBB[64][64];
extern Bitboard kingAttacks[64];
extern Bitboard knightAttacks[64];
extern Bitboard pawnAttacks[2][64];
extern Bitboard rookPseudoAttacks[64];
extern Bitboard bishopPseudoAttacks[64];
extern Bitboard rookMask[64];
extern Bitboard bishopMask[64];
extern int32_t rookOffset[64];
extern int32_t bishopOffset[64];
extern Bitboard rookTable[88576];
extern Bitboard bishopTable[4800];
extern Bitboard xrayBeyond[64][64];

extern const uint64_t rookMagic[64];
extern const uint64_t bishopMagic[64];
extern const int32_t rookShift[64];
extern const int32_t bishopShift[64];

// Squares left and right of square 24 + i (entry i) and 32 + i (entry 8 + i).
extern const Bitboard adjacentOnRank[16];
inline constexpr uint8_t castlingRightsOf[2] = {3, 12};

// Builds every table above except the constant ones. The material table is built
// between the slider tables and the x-ray table, so the build is split in two.
void initSliderTables();
void initXrayTable();
void initAttackTables();

// The mask, magic, shift and slice of one square packed into one record, so that a
// lookup reads one cache line besides the attack set. Filled from the tables above
// by initSliderTables(); the index is the same.
struct SliderMagic {
  Bitboard mask;
  uint64_t magic;
  const Bitboard* attacks;
  uint64_t shift;
};
extern SliderMagic rookMagics[64];
extern SliderMagic bishopMagics[64];

inline Bitboard sliderAttacks(const SliderMagic& m, Bitboard occupied) {
  return m.attacks[((occupied & m.mask) * m.magic) >> m.shift];
}
inline Bitboard rookAttacks(Square s, Bitboard occupied) { return sliderAttacks(rookMagics[s], occupied); }
inline Bitboard bishopAttacks(Square s, Bitboard occupied) { return sliderAttacks(bishopMagics[s], occupied); }
inline Bitboard queenAttacks(Square s, Bitboard occupied) {
  return rookAttacks(s, occupied) | bishopAttacks(s, occupied);
}
inline int distance(Square a, Square b) { return squareDistance[a][b]; }
