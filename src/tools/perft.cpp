/*
 * Counts legal move sequences by copy-make: each generated move is played on a child linked to its
 * parent, and the result of makeMove decides whether it counts. perft and divide check the depth,
 * then share the recursion in countLeaves.
 */
#include "tools/perft.h"

#include <iostream>

#include "board/notation.h"
#include "util/output.h"

namespace {

// Needs a depth of at least 1, because the recursion tests for exactly 1.
uint64_t countLeaves(Position& position, int depth) {
  position.generateAll();
  uint64_t count = 0;
  // The last list entry is the end marker, not a move.
  const int moves = position.moveCount - 1;
  if (depth == 1) {
    // The leaves: each legal move counts once, found by making it.
    for (int i = 0; i < moves; ++i) {
      Position child(&position);
      count += child.makeMove(moveOf(position.moves[i]));
    }
    return count;
  }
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

uint64_t divide(Position& position, int depth) {
  if (depth < 1 || depth > MAX_PERFT_DEPTH) return 0;
  position.generateAll();
  uint64_t total = 0;
  const int moves = position.moveCount - 1;
  for (int i = 0; i < moves; ++i) {
    const Move move = moveOf(position.moves[i]);
    Position child(&position);
    if (!child.makeMove(move)) continue;
    // At depth 1 the child itself is the leaf; countLeaves must not be called with 0.
    uint64_t count = depth == 1 ? 1 : countLeaves(child, depth - 1);
    std::cout << OutputSync::Lock << moveToText(move) << '\t' << count << '\t' << child.fen() << std::endl
              << OutputSync::Unlock;
    total += count;
  }
  std::cout << OutputSync::Lock << "Total: " << total << std::endl << OutputSync::Unlock;
  return total;
}
