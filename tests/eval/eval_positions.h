// Positions for the evaluation tests, and their colour-flipped mirrors.
#pragma once

#include <memory>
#include <string>

#include "board/position.h"

// A position set up from a FEN with everything the evaluation reads: placement,
// piece-square sum, attack maps, pawn key and entry, material key and entry.
std::unique_ptr<Position> makePosition(const std::string& fen);

// The FEN with the board mirrored top to bottom and colours and side exchanged.
std::string mirrorFen(const std::string& fen);

// A FEN of `count` random extra men (besides the kings) that the material table and
// the evaluation accept; deterministic for a given seed.
std::string randomFen(uint64_t seed, int count);
