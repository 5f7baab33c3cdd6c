// Bit operations on 64-bit square sets and the constant masks used everywhere.
#pragma once

#include <bit>

#include "board/types.h"

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_1 = 0xFFULL;
constexpr Bitboard RANK_8 = RANK_1 << 56;
constexpr Bitboard ALL_SQUARES = ~0ULL;
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;  // a1, c1, ..., h8

constexpr Bitboard fileBB(int file) { return FILE_A << file; }
constexpr Bitboard rankBB(int rank) { return RANK_1 << (8 * rank); }

// Compile to POPCNT and TZCNT/BSF; the program refuses to start without POPCNT.
inline int popcount(Bitboard b) { return std::popcount(b); }
inline Square lsb(Bitboard b) { return Square(std::countr_zero(b)); }
inline Square popLsb(Bitboard& b) {
  Square s = lsb(b);
  b &= b - 1;
  return s;
}
constexpr bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

constexpr Bitboard whitePawnAttacks(Bitboard b) { return ((b & ~FILE_A) << 7) | ((b & ~FILE_H) << 9); }
constexpr Bitboard blackPawnAttacks(Bitboard b) { return ((b >> 7) & ~FILE_A) | ((b >> 9) & ~FILE_H); }
constexpr Bitboard pawnAttackSet(Color c, Bitboard b) { return c == WHITE ? whitePawnAttacks(b) : blackPawnAttacks(b); }
