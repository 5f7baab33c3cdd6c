// Zobrist keys. They are the published polyglot Random64 constants, so a position's
// key is exactly its polyglot book key.
#pragma once

#include <array>

#include "board/types.h"

namespace zobrist {

// Indexed by Piece and square; the WPAWN and BPAWN rows double as the pawn keys.
using PieceKeyTable = std::array<std::array<uint64_t, 64>, 12>;
extern const PieceKeyTable pieceKeys;
// Indexed by the whole castling-rights value (bit 1 = White king side ... bit 8 = Black queen side).
extern const std::array<uint64_t, 16> castlingKeys;
// Indexed by the file of the en-passant square.
extern const std::array<uint64_t, 8> enPassantKeys;
// Present in the key when White is to move.
inline constexpr uint64_t SIDE_KEY = 0xF8D626AAAF278509ULL;

}  // namespace zobrist
