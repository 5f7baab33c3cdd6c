// Standard algebraic notation (SAN), as PGN files and GUIs write moves: read with the
// usual liberties (check marks and annotation glyphs, "0-0", a promotion without "=",
// an over-specified origin), written in the canonical form.
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"

// The legal move that the text names in `position`, or MOVE_NONE when it names none
// or more than one. Coordinate text ("e2e4") is accepted too.
Move sanToMove(std::string_view text, const Position& position);
// The canonical SAN of a legal move: "Nbd7", "exd6", "e8=Q+", "O-O-O#".
std::string moveToSan(Move move, const Position& position);
