// The process-wide castling configuration: which rook takes part in each castling,
// where the kings stood when the rights were read, and the square sets derived from
// them. One instance for the whole program: the FEN reader writes it, the Chess960
// switches of the front ends flip `chess960`, and move generation, making moves and
// notation read it. All positions alive at a time share it.
//
// Castlings are numbered 0 White king side, 1 White queen side, 2 Black king side,
// 3 Black queen side; castling i belongs to colour i / 2 and is right bit 1 << i.
#pragma once

#include "board/types.h"

extern Square castleRookSquare[4];
extern Square castleKingSquare[2];
// Chess960 castling encoding (king takes own rook) and notation are in force.
extern bool chess960;
extern Bitboard castleKingBB[2];
extern Bitboard castleRookBB[4];
// Squares that must be empty for the castling (rook and king paths, minus the two movers).
extern Bitboard castleEmptyMask[4];
// Squares the king stands on or crosses; none may be attacked.
extern Bitboard castleKingPath[4];
// Per square: the rights that survive a move from or to that square.
extern uint8_t castlingRightsKept[64];

inline constexpr Square CASTLE_KING_TO[4] = {6, 2, 62, 58};
inline constexpr Square CASTLE_ROOK_TO[4] = {5, 3, 61, 59};

constexpr int castlingIndex(Color c, bool queenSide) { return 2 * c + queenSide; }
constexpr uint8_t castlingBit(int index) { return uint8_t(1 << index); }

// Recomputes the derived sets from castleRookSquare and castleKingSquare. The FEN
// reader calls it; anyone else who changes those squares must call it too.
void configureCastling();

// The configuration as a value, for a caller that reads other FENs in between (the
// benchmark) and then goes back to its own position.
struct CastlingSetup {
  Square rookSquare[4];
  Square kingSquare[2];
  bool chess960;
};
CastlingSetup currentCastlingSetup();
void restoreCastlingSetup(const CastlingSetup& setup);

// Which castling a CASTLING move by colour c denotes. Chess960 encoding is king onto
// own rook (rook to the right means king side); standard encoding is king to g- or
// c-file. The flag tells the two apart, since in a Chess960 arrangement a standard
// queen-side target (c1 with the king on b1) can also be the king-side rook's square.
inline bool isQueenSideCastling(Move m) { return chess960 ? moveTo(m) < moveFrom(m) : fileOf(moveTo(m)) == 2; }
