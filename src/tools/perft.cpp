#include "tools/perft.h"

#include <iostream>

#include "board/notation.h"
#include "util/output.h"

namespace {

// The legal moves of a node, counted without making them (the last ply of a perft).
// Out of check, a pseudo-legal move is legal unless it moves a pinned piece off its
// pin line: the generator already keeps the king off attacked squares, and with no
// slider aimed at the king none can see through the square it leaves. Moves whose
// legality depends on more (castling, where a Chess960 rook may shield its own king;
// en passant, which empties two squares of a line; every move out of check) are made.
uint64_t countLegalMoves(Position& position) {
  position.generateAll();
  const int moves = position.moveCount - 1;
  if (position.inCheck()) {
    uint64_t count = 0;
    for (int i = 0; i < moves; ++i) count += position.isLegalByTrial(moveOf(position.moves[i]));
    return count;
  }
  const Color us = position.sideToMove;
  const Square king = position.kingSquare[us];
  const Bitboard pinned = position.blockersFor(us) & position.byColor[us];
  uint64_t count = 0;
  for (int i = 0; i < moves; ++i) {
    const Move move = moveOf(position.moves[i]);
    const Square from = moveFrom(move);
    if (moveType(move) == CASTLING || moveType(move) == ENPASSANT)
      count += position.isLegalByTrial(move);
    else
      count += !(pinned & squareBB[from]) || (lineBB[from][king] & squareBB[moveTo(move)]);
  }
  return count;
}

uint64_t countLeaves(Position& position, int depth) {
  if (depth == 1) return countLegalMoves(position);
  position.generateAll();
  uint64_t count = 0;
  const int moves = position.moveCount - 1;
  for (int i = 0; i < moves; ++i) {
    Position child(&position);
    if (child.makeMove(moveOf(position.moves[i]))) count += countLeaves(child, depth - 1);
  }
  return count;
}

}  // namespace

uint64_t perft(Position& position, int depth) {
  if (depth < 0 || depth > MAX_PERFT_DEPTH) return 0;
  return depth == 0 ? 1 : countLeaves(position, depth);
}

uint64_t perftByMove(Position& position, int depth,
                     const std::function<void(Move, uint64_t, const Position&)>& counted) {
  if (depth < 1 || depth > MAX_PERFT_DEPTH) return 0;
  position.generateAll();
  uint64_t total = 0;
  const int moves = position.moveCount - 1;
  for (int i = 0; i < moves; ++i) {
    const Move move = moveOf(position.moves[i]);
    Position child(&position);
    if (!child.makeMove(move)) continue;
    uint64_t count = depth == 1 ? 1 : countLeaves(child, depth - 1);
    counted(move, count, child);
    total += count;
  }
  return total;
}

uint64_t divide(Position& position, int depth) {
  if (depth < 1 || depth > MAX_PERFT_DEPTH) return 0;
  const uint64_t total = perftByMove(position, depth, [](Move move, uint64_t count, const Position& child) {
    std::cout << OutputSync::Lock << moveToText(move) << '\t' << count << '\t' << child.fen() << std::endl
              << OutputSync::Unlock;
  });
  std::cout << OutputSync::Lock << "Total: " << total << std::endl << OutputSync::Unlock;
  return total;
}
