// Positions for the evaluation tests, and their colour-flipped mirrors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/position.h"

// A position read from a FEN the board accepts (fails the calling test otherwise).
std::unique_ptr<Position> makePosition(const std::string& fen);

// The FEN with the board mirrored top to bottom and colours and side exchanged
// (castling rights and en passant dropped: the evaluation does not read them).
std::string mirrorFen(const std::string& fen);

// FENs of positions reached by random legal moves from `fen` (the start position by
// default): `games` playouts of up to `plies` moves each; deterministic per seed.
std::vector<std::string> randomGamePositions(uint64_t seed, int games, int plies,
                                             const std::string& fen = Position::START_FEN);
