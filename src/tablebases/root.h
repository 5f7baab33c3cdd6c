// Root probing: the tablebase result of a position and of each of its moves.
#pragma once

#include <cstdint>

#include "tablebases/board.h"

namespace tb {

// Result word: bits 0-3 class (0 loss, 1 blessed loss, 2 draw, 3 cursed win, 4 win),
// 4-9 to-square, 10-15 from-square, 16-18 promotion, 19 en passant, 20-31 |DTZ|.
constexpr uint32_t RESULT_FAILED = 0xFFFFFFFF;
constexpr int MAX_ROOT_RESULTS = MAX_TB_MOVES;
constexpr int CLASS_WIN = 4;

constexpr int resultClass(uint32_t r) { return int(r & 15); }
// The class as the 50-move rule setting counts it: without the rule a cursed win is a
// win and a blessed loss a loss.
int ruledClass(uint32_t r);
constexpr Square resultTo(uint32_t r) { return Square((r >> 4) & 63); }
constexpr Square resultFrom(uint32_t r) { return Square((r >> 10) & 63); }
constexpr int resultPromotion(uint32_t r) { return int((r >> 16) & 7); }
constexpr bool resultEnPassant(uint32_t r) { return (r >> 19) & 1; }
constexpr int resultDistance(uint32_t r) { return int(r >> 20); }

// Class of a DTZ value seen from the mover, with the half-move clock before the move.
int dtzClass(int v, int rule50);

// The engine's move of result word r on board b.
Move engineMove(const TbBoard& b, uint32_t r);

// The result of the position (the chosen move and the position's own class and
// distance); with `results`, one word per legal move in generation order, ended by
// RESULT_FAILED (room for MAX_ROOT_RESULTS + 1 words).
uint32_t probeRoot(const TbBoard& b, bool castling, uint32_t* results);

}  // namespace tb
