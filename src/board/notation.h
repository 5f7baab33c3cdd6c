// Move text: pure coordinate notation (from-square, to-square, promotion letter) for
// UCI, the console and perft listings, and the XBoard layer that writes Chess960
// castling as "O-O" / "O-O-O".
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"

std::string squareToText(Square square);
std::string moveToText(Move move);
// Not checked for legality (callers match it against the legal moves); text that
// does not start with two squares gives MOVE_NONE.
Move textToMove(std::string_view text, const Position& position);
// The legal move of `position` that the coordinate text names, or MOVE_NONE.
Move legalMoveFromText(std::string_view text, const Position& position);
std::string moveToXBoardText(Move move);
Move xboardTextToMove(std::string_view text, const Position& position);
