/*
 * Turns cutoffs and best moves into ordering data for one thread's HistoryBlock. A best move
 * reaches updateStatistics, which counts it and, if it is quiet, rewards it in the tables keyed by
 * the one or two moves before it, then penalises quiet moves listed ahead of it. counterMoveFor
 * reads one of those tables back with the same key. Between searches a block is either aged, which
 * keeps counterMoves, or cleared; neither touches evalCache or nodes.
 */
#include "search/statistics.h"

#include <algorithm>
#include <cstring>

#include "board/movepicker.h"

namespace {

// A previous move as the continuation tables see it: its (standard-form) destination and
// the piece standing there right after it.
struct PreviousMove {
  bool present = false;
  Square to = 0;
  Piece piece = BLANK;
};

PreviousMove previousMoveOf(const Position* pos) {
  PreviousMove result;
  // A null position or one without a last move yields an absent result, so callers can pass
  // node.previous unchecked.
  if (!pos || pos->lastMove == MOVE_NONE) return result;
  result.to = moveTo(orderingMove(pos->lastMove));
  result.piece = pos->board[result.to];
  result.present = result.piece != BLANK;
  return result;
}

// Divides every entry by 2^shift rounding toward zero, which is what halving it
// `shift` times does; from 16 on every entry is zero.
void halveAll(int16_t* entries, size_t count, int shift) {
  // A plain right shift rounds negative values down: -3 >> 1 is -2. Adding the bias to negatives
  // only gives (-3 + 1) >> 1 = -1.
  const int bias = (1 << shift) - 1;
  for (size_t i = 0; i < count; ++i) {
    const int v = entries[i];
    entries[i] = int16_t((v + ((v >> 31) & bias)) >> shift);
  }
}

}  // namespace

void HistoryBlock::prepareGrandchildKillers(int ply, Color side, bool inherit) {
  // The pair written belongs to ply + 2, so ply 126 is the last that has one to prepare.
  if (ply < 0 || ply + 2 > MAX_KILLER_PLY) return;
  Move* target = &killers[4 * (ply + 2) + 2 * side];
  const Move* source = &killers[4 * ply + 2 * side];
  target[0] = inherit ? source[0] : MOVE_NONE;
  target[1] = inherit ? source[1] : MOVE_NONE;
}

bool isQuietMove(const Position& node, Move move) {
  Move type = moveType(move);
  return (type == NORMAL || type == CASTLING) && node.board[moveTo(move)] == BLANK;
}

void updateStatistics(const Position& node, HistoryBlock& block, Move move, int depth, int moveIndex) {
  ++block.cutoffCount;
  block.cutoffIndexSum += uint64_t(std::max(moveIndex, 0));
  // A table cutoff, index -1, counts as a first-move cutoff and adds nothing to the index sum.
  if (moveIndex <= 0) ++block.firstMoveCutoffs;
  if (moveIndex != -1 && !isQuietMove(node, move)) return;

  Square from = moveFrom(move), to = moveTo(move);
  Piece piece = node.board[from];
  if (piece == BLANK) return;

  if (moveIndex >= 0 && node.pliesFromRoot <= MAX_KILLER_PLY) {
    Move* killers = block.killersAt(node.pliesFromRoot, node.sideToMove);
    // Shifting only for a different move keeps the pair distinct; a repeat of the older killer
    // swaps the two.
    if (killers[0] != move) {
      killers[1] = killers[0];
      killers[0] = move;
    }
  }

  // At depth 8 an entry of 640 first decays by 80 to 560, then gains 64 and ends at 624.
  gravityUpdate(block.history[piece][from][to], depth, +1);

  PreviousMove last = previousMoveOf(&node);
  PreviousMove beforeLast = last.present ? previousMoveOf(node.previous) : PreviousMove{};
  if (last.present) {
    block.counterMoves[last.piece][last.to] = move;
    gravityUpdate(block.counterMoveHistory[last.piece][last.to][piece][to], depth, +1);
  }
  if (beforeLast.present) gravityUpdate(block.followupHistory[beforeLast.piece][beforeLast.to][piece][to], depth, +1);

  // The quiet moves listed before the best one were tried in vain (in generation order).
  int penalised = std::min(moveIndex, node.moveCount - 1);
  // With index 0 or -1 the bound is not positive, so nothing is penalised.
  for (int i = 0; i < penalised; ++i) {
    Move tried = moveOf(node.moves[i]);
    // The best move may itself stand in this range and must not lose the bonus it just got.
    if (tried == move || !isQuietMove(node, tried)) continue;
    Move w = orderingMove(tried);
    Square wFrom = moveFrom(w), wTo = moveTo(w);
    Piece wPiece = node.board[wFrom];
    if (wPiece == BLANK) continue;
    gravityUpdate(block.history[wPiece][wFrom][wTo], depth, -1);
    if (last.present) gravityUpdate(block.counterMoveHistory[last.piece][last.to][wPiece][wTo], depth, -1);
    if (beforeLast.present)
      gravityUpdate(block.followupHistory[beforeLast.piece][beforeLast.to][wPiece][wTo], depth, -1);
  }
}

Move counterMoveFor(const Position& node, const HistoryBlock& block) {
  PreviousMove last = previousMoveOf(&node);
  return last.present ? block.counterMoves[last.piece][last.to] : MOVE_NONE;
}

void ageStatistics(HistoryBlock& block, int times) {
  // The cap also keeps 1 << shift in halveAll within an int, however many searches are owed.
  const int shift = std::min(times, 16);
  halveAll(&block.counterMoveHistory[0][0][0][0], sizeof(block.counterMoveHistory) / sizeof(int16_t), shift);
  halveAll(&block.followupHistory[0][0][0][0], sizeof(block.followupHistory) / sizeof(int16_t), shift);
  halveAll(&block.history[0][0][0], sizeof(block.history) / sizeof(int16_t), shift);
  std::memset(block.killers, 0, sizeof(block.killers));
  block.noKillers[0] = block.noKillers[1] = MOVE_NONE;
  block.cutoffCount = block.cutoffIndexSum = block.firstMoveCutoffs = 0;
}

void clearStatistics(HistoryBlock& block) {
  std::memset(block.counterMoveHistory, 0, sizeof(block.counterMoveHistory));
  std::memset(block.followupHistory, 0, sizeof(block.followupHistory));
  std::memset(block.history, 0, sizeof(block.history));
  std::memset(block.killers, 0, sizeof(block.killers));
  block.noKillers[0] = block.noKillers[1] = MOVE_NONE;
  std::memset(block.counterMoves, 0, sizeof(block.counterMoves));
  block.cutoffCount = block.cutoffIndexSum = block.firstMoveCutoffs = 0;
}
