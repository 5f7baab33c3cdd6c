// The score of a drawn position. A positive contempt makes the side that was to move
// at the search root avoid draws.
#pragma once

#include "board/types.h"

// Set by the contempt option; 16-bit like every score.
extern int16_t contempt;
// The colour to move at the root of the current search, recorded by the search.
extern uint8_t rootSide;

inline Value drawValue(Color sideToMove) { return Value(sideToMove == rootSide ? -contempt : contempt); }
