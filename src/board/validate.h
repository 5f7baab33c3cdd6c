// A full consistency check of a position: placement against the bitboards, every key
// and the piece-square sum recomputed from scratch, the attack maps recomputed, the
// en-passant and castling invariants, and the material bounds the FEN reader
// promises. For tests and debugging; never on the engine's hot path.
#pragma once

#include <string>

#include "board/position.h"

// Empty when the position is consistent, else a description of the first fault.
std::string findInconsistency(const Position& position);
uint64_t computeHashKey(const Position& position);
