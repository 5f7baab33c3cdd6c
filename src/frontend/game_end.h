// Whether the game has ended after the engine's own move, in the words the XBoard
// protocol uses for results and draw claims.
#pragma once

#include <string>

#include "board/position.h"

// The result line for the game's head after the engine has moved (the opponent is to
// move), or empty while play goes on. Mate, stalemate and dead material always end the
// game; the 50-move rule and a threefold repetition are claimed only when the engine's
// score for its move is at most the draw value, -contempt. Repetitions are looked for
// through `previous` as far as the half-move clock allows.
std::string gameEndClaim(Position& head, Value score);
// Whether the engine takes a draw offered by the opponent: its score is below the draw value.
bool acceptsDrawOffer(Value score);
