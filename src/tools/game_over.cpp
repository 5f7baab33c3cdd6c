#include "tools/game_over.h"

#include <bit>

#include "eval/material.h"

namespace {

constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;

bool isDeadMaterial(const Position& position) {
  if (position.material->flags & MAT_INSUFFICIENT) return true;
  const Bitboard men = position.occupied() & ~position.byType[KING];
  if (men != position.byType[BISHOP]) return false;
  return (men & DARK_SQUARES) == 0 || (men & ~DARK_SQUARES) == 0;
}

int earlierOccurrences(const Position& position) {
  int found = 0;
  const Position* p = &position;
  for (int back = 2; back <= position.drawPlyCount; back += 2) {
    if (!p->previous || !p->previous->previous) break;
    p = p->previous->previous;
    found += p->hashKey == position.hashKey;
  }
  return found;
}

}  // namespace

GameOver gameOver(Position& position) {
  if (position.inCheck() ? !position.hasLegalEvasion() : !position.hasLegalMove())
    return position.inCheck() ? GameOver::CHECKMATE : GameOver::STALEMATE;
  if (isDeadMaterial(position)) return GameOver::DEAD_MATERIAL;
  if (position.drawPlyCount >= 100) return GameOver::FIFTY_MOVES;
  if (earlierOccurrences(position) >= 2) return GameOver::THREEFOLD;
  return GameOver::NO;
}
