// The quiescence search: stand pat on the static evaluation and resolve captures
// (and, near the leaf or against an exposed king, quiet checks) until quiet.
#include <cassert>

#include "board/movepicker.h"
#include "eval/draw.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/psqt.h"
#include "search/node.h"

namespace {

constexpr int TABLE_DEPTH_LIMIT = -2;  // the table is used only this close to the leaf
constexpr int EXCHANGE_ESTIMATE_DEPTH = -3;
constexpr int DELTA_MARGIN = 100;
constexpr int PROMOTION_ALLOWANCE = 925;
constexpr int DELTA_PHASE_LIMIT = 200;

// The most valuable opponent piece type under attack, or KING when none is.
PieceType bestTarget(const Position& pos) {
  Color them = opponent(pos.sideToMove);
  int top = (pos.material->topPieceTypes >> (4 * them)) & 0xF;
  for (int t = top; t <= PAWN; ++t)
    if (pos.pieces(them, PieceType(t)) & pos.attackedByUs) return PieceType(t);
  return KING;
}

}  // namespace

template <Variant V>
Value qsearch(Search& s, Value alpha, Value beta, Position& pos, int qd, HistoryBlock& hb) {
  const int ply = pos.pliesFromRoot;
  const Color us = pos.sideToMove;
  assert(ply >= 0 && qd <= 0 && alpha < beta);

  // Node count, selective depth and limits; unwind at once when stopped.
  if constexpr (V != Variant::HELPER) {
    ++s.qnodes;
    if (ply > s.selDepth) s.selDepth = ply;
  }
  if (nodeStops<V>(s, hb, true)) return 0;

  // Game state: draws and checkmate end the line; mate-distance pruning narrows the window.
  if (Value v; endsHere(pos, alpha, beta, v)) return v;

  // Transposition table, only in the first quiescence plies (down to TABLE_DEPTH_LIMIT).
  // Its cluster is usually still on the way from memory when the probe starts, so the
  // evaluation, which stand pat needs unless the table holds one, is worked out first
  // and overlaps the wait; it is kept in the position only where it is used.
  const bool useTable = qd >= TABLE_DEPTH_LIMIT;
  const bool inCheck = pos.inCheck();
  const Value earlyEval = useTable && !inCheck ? hb.evalCache.evaluate(pos) : VALUE_NOTYETDETERMINED;
  TTEntry tte{};
  TTEntry* slot = nullptr;
  bool hit = false;
  Value ttValue = VALUE_NOTYETDETERMINED;
  Move ttMove = MOVE_NONE;
  if (useTable) {
    hit = probeTable<V>(pos.hashKey, tte, slot);
    if (hit) {
      ttValue = valueFromTT(tte.value(), ply);
      Bound bound = tte.bound();
      if (tte.depth() >= qd && ttValue != VALUE_NOTYETDETERMINED &&
          (bound == BOUND_EXACT || (bound == BOUND_LOWER && ttValue >= beta) ||
           (bound == BOUND_UPPER && ttValue <= alpha)))
        return ttValue;
      ttMove = tte.move();
    }
  }
  // The table move is tried first: its child's cluster arrives during the evaluation.
  if (ttMove && qd - 1 >= TABLE_DEPTH_LIMIT && pos.isPseudoLegal(ttMove)) prefetchTable(pos.keyAfter(ttMove));

  // Quiet checks too at the first quiescence ply, or against a king with no room.
  int freeSquares =
      popcount(kingAttacks[pos.kingSquare[opponent(us)]] & ~pos.byColor[opponent(us)] & ~pos.attackedByUs);
  const bool checksToo = qd == 0 || freeSquares <= 1;

  // Stand pat: the side to move may decline every capture (not when in check); then
  // delta pruning.
  Value standPat = VALUE_NOTYETDETERMINED;
  Value bestValue = alpha;
  if (!inCheck) {
    if (hit && tte.staticEval() != VALUE_NOTYETDETERMINED)
      standPat = tte.staticEval();
    else if (useTable)
      standPat = pos.staticEval = earlyEval;
    else
      standPat = pos.staticEval = hb.evalCache.evaluate(pos);
    if (hit && ttValue != VALUE_NOTYETDETERMINED &&
        ((ttValue > standPat && tte.bound() == BOUND_LOWER) || (ttValue < standPat && tte.bound() == BOUND_UPPER)))
      standPat = ttValue;

    if (standPat >= beta) {
      if (useTable) storeTable<V>(slot, pos.hashKey, valueToTT(beta, ply), BOUND_LOWER, qd, MOVE_NONE, standPat);
      return beta;
    }

    // Even winning the best piece under attack would not reach alpha.
    if (pos.material->evaluationFunction == evaluateStandard && pos.material->phase <= DELTA_PHASE_LIMIT) {
      PieceType target = bestTarget(pos);
      if (target != KING) {
        int margin = PieceValues[target].eg + DELTA_MARGIN;
        if (pos.pieces(us, PAWN) & rankBB(us == WHITE ? 6 : 1)) margin += PROMOTION_ALLOWANCE;
        if (standPat + margin < alpha) return alpha;
      }
    }
    bestValue = std::max(alpha, standPat);
  }

  // Move source; in check the pickers deliver all evasions.
  if (checksToo)
    pos.initQuiescenceWithChecks(&hb.history, &hb.counterMoveHistory, &hb.followupHistory, MOVE_NONE, ttMove);
  else
    pos.initQuiescence(&hb.history, &hb.counterMoveHistory, &hb.followupHistory, ttMove);
  Move bestMove = MOVE_NONE;
  Bound bound = BOUND_UPPER;

  // The move loop: captures that do not lose material, resolved until quiet.
  while (Move m = pos.nextMove()) {
    if (!inCheck) {
      // Far from the leaf the first move's exchange value estimates the rest.
      if (qd <= EXCHANGE_ESTIMATE_DEPTH) return Value(standPat + pos.see(m));
      if (pos.seeSign(m) < 0) continue;
    }
    if (qd - 1 >= TABLE_DEPTH_LIMIT) prefetchTable(pos.keyAfter(m));
    Position child(&pos);
    if (!child.makeMove(m)) continue;
    Value v = Value(-qsearch<V>(s, Value(-beta), Value(-bestValue), child, qd - 1, hb));
    if (s.stop.load(std::memory_order_relaxed)) return 0;
    if (v >= beta) {
      if (useTable) storeTable<V>(slot, pos.hashKey, valueToTT(beta, ply), BOUND_LOWER, qd, m, standPat);
      return beta;
    }
    if (v > bestValue) {
      bestValue = v;
      bestMove = m;
      bound = BOUND_EXACT;
    }
  }

  // Result: the best value found, exact when a move raised alpha.
  if (useTable) storeTable<V>(slot, pos.hashKey, valueToTT(bestValue, ply), bound, qd, bestMove, standPat);
  return bestValue;
}

template Value qsearch<Variant::SINGLE>(Search&, Value, Value, Position&, int, HistoryBlock&);
template Value qsearch<Variant::SHARED_MAIN>(Search&, Value, Value, Position&, int, HistoryBlock&);
template Value qsearch<Variant::HELPER>(Search&, Value, Value, Position&, int, HistoryBlock&);
