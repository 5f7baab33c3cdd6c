/*
 * Tells whether a position is already decided, testing for legal moves first and for repetition
 * last.
 */
#include "tools/game_over.h"

#include "eval/material.h"

namespace {

bool isDeadMaterial(const Position& position) {
  if (position.material->flags & MAT_INSUFFICIENT) return true;
  // With the kings taken off, only bishops may be left, such as two on c1 and f4, both dark
  // squares.
  const Bitboard men = position.occupied() & ~position.byType[KING];
  if (men != position.byType[BISHOP]) return false;
  return (men & DARK_SQUARES) == 0 || (men & ~DARK_SQUARES) == 0;
}

}  // namespace

GameOver gameOver(Position& position) {
  if (position.inCheck() ? !position.hasLegalEvasion() : !position.hasLegalMove())
    return position.inCheck() ? GameOver::CHECKMATE : GameOver::STALEMATE;
  if (isDeadMaterial(position)) return GameOver::DEAD_MATERIAL;
  if (position.drawPlyCount >= 100) return GameOver::FIFTY_MOVES;
  if (position.earlierOccurrences(2) >= 2) return GameOver::THREEFOLD;
  return GameOver::NO;
}
