/*
 * Holds the castling squares and the masks derived from them. The static values describe the
 * standard set-up, and configureCastling recomputes the derived sets from the source squares.
 * Saving and restoring carry only the source squares and the flag, so a restore ends with that
 * recomputation.
 */
#include "board/castling.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr Bitboard squaresFromTo(int a, int b) {
  Bitboard set = 0;
  for (int s = std::min(a, b); s <= std::max(a, b); ++s) set |= 1ULL << s;
  return set;
}

constexpr Bitboard kingPath(int i, Square king) { return squaresFromTo(king, CASTLE_KING_TO[i]); }

// For White's king side the rook covers f1 to h1 and the king e1 to g1; without the two movers f1
// and g1 remain.
constexpr Bitboard emptyMask(int i, Square king, Square rook) {
  return (squaresFromTo(rook, CASTLE_ROOK_TO[i]) | kingPath(i, king)) & ~(1ULL << rook) & ~(1ULL << king);
}

}  // namespace

// The standard configuration, in force until a FEN with other castling squares is read.
Square castleRookSquare[4] = {7, 0, 63, 56};
Square castleKingSquare[2] = {4, 60};
bool chess960 = false;
Bitboard castleKingBB[2] = {1ULL << 4, 1ULL << 60};
Bitboard castleRookBB[4] = {1ULL << 7, 1ULL << 0, 1ULL << 63, 1ULL << 56};
Bitboard castleEmptyMask[4] = {emptyMask(0, 4, 7), emptyMask(1, 4, 0), emptyMask(2, 60, 63), emptyMask(3, 60, 56)};
Bitboard castleKingPath[4] = {kingPath(0, 4), kingPath(1, 4), kingPath(2, 60), kingPath(3, 60)};
// Entry 4 (e1) is 12, which clears both White bits; entry 7 (h1) is 14, which clears only bit 0.
uint8_t castlingRightsKept[64] = {
    13, 15, 15, 15, 12, 15, 15, 14, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 7,  15, 15, 15, 3,  15, 15, 11,
};

void configureCastling() {
  for (int c = 0; c < 2; ++c) castleKingBB[c] = 1ULL << castleKingSquare[c];
  // Resets first, since the steps below only clear bits and would otherwise keep the limits of the
  // former squares.
  for (auto& kept : castlingRightsKept) kept = 15;
  for (int i = 0; i < 4; ++i) {
    Square king = castleKingSquare[i / 2], rook = castleRookSquare[i];
    castleRookBB[i] = 1ULL << rook;
    castleKingPath[i] = kingPath(i, king);
    castleEmptyMask[i] = emptyMask(i, king, rook);
    // A move from or to the king's square ends both rights of its colour, one from or
    // to a rook's square ends that rook's right (a capture there included).
    castlingRightsKept[king] &= uint8_t(~(3 << (i & 2)));
    castlingRightsKept[rook] &= uint8_t(~castlingBit(i));
  }
}

CastlingSetup currentCastlingSetup() {
  CastlingSetup setup{};
  std::copy(std::begin(castleRookSquare), std::end(castleRookSquare), setup.rookSquare);
  std::copy(std::begin(castleKingSquare), std::end(castleKingSquare), setup.kingSquare);
  setup.chess960 = chess960;
  return setup;
}

void restoreCastlingSetup(const CastlingSetup& setup) {
  std::copy(std::begin(setup.rookSquare), std::end(setup.rookSquare), castleRookSquare);
  std::copy(std::begin(setup.kingSquare), std::end(setup.kingSquare), castleKingSquare);
  chess960 = setup.chess960;
  // Comes last, because it derives the masks from the squares just copied back.
  configureCastling();
}
