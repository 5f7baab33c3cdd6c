// Win, draw and loss chances of a search score, for the UCI_ShowWDL information lines:
// logistic curves in the score whose centre and width depend on the material left,
// fitted to the engine's own games (scripts/fit_wdl.py).
#pragma once

#include "board/types.h"

struct Position;

// Permille from the side to move; the three add up to 1000.
struct WinDrawLoss {
  int win = 0;
  int draw = 0;
  int loss = 0;
  bool operator==(const WinDrawLoss&) const = default;
};

// The material the model reads: pawns 1, knights and bishops 3, rooks 5, queens 9, of
// both sides (78 in the start position).
int wdlMaterial(const Position& pos);

// The chances of `score` (centipawns from the side to move, or a mate score) with
// `material` on the board. A mate is a certain win or loss.
WinDrawLoss winDrawLoss(int score, int material);
