// Whether the rules have ended the game in a position, so that the analyser gives it
// its result instead of a search.
#pragma once

#include "board/position.h"

enum class GameOver { NO, CHECKMATE, STALEMATE, DEAD_MATERIAL, FIFTY_MOVES, THREEFOLD };

// Mate and stalemate first (a mate on the hundredth quiet ply still wins), then dead
// material (no sequence of moves can mate: bare kings, one minor piece, or bishops all
// on squares of one colour), then fifty moves of each side without a capture or pawn
// move, then the third occurrence of the position. Repetitions are looked for through
// `previous`, as far back as the half-move clock reaches.
GameOver gameOver(Position& position);
