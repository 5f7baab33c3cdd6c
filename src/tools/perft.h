// Move-generator verification: the number of legal move sequences of a given length
// (perft) and that count per legal root move (divide). Both run the copy-make
// machinery as the search does: generateAll, then makeMove decides legality. The
// moves of the last ply are counted without being made (a pin test decides them,
// makeMove only the few kinds it cannot).
#pragma once

#include <cstdint>
#include <functional>

#include "board/position.h"

// Deeper requests are refused: every ply is a Position on the call stack.
constexpr int MAX_PERFT_DEPTH = 64;

// Legal move sequences of length depth: 1 for depth 0, 0 for a depth outside 0..MAX_PERFT_DEPTH.
uint64_t perft(Position& position, int depth);
// The count of each legal root move, in generation order, handed to `counted` with the
// position after the move; returns the total (0 for a depth outside 1..MAX_PERFT_DEPTH).
uint64_t perftByMove(Position& position, int depth,
                     const std::function<void(Move, uint64_t, const Position&)>& counted);
// Prints "move<TAB>count<TAB>child FEN" per legal move in generation order, then
// "Total: n". Returns the total; a depth outside 1..MAX_PERFT_DEPTH prints nothing.
uint64_t divide(Position& position, int depth);
