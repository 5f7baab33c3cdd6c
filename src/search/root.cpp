// The root search of one iteration, shared by the main thread and the helpers.
#include <algorithm>

#include "search/node.h"

// Searches moves[first..count) and leaves the best move with its score at moves[first], which is
// where iterate() reads the result. Entries before `first` belong to lines already finished and
// are not touched. The returned value may lie outside alpha..beta.
template <Variant V>
Value searchRoot(Search& s, const Position& root, Value alpha, Value beta, int d, ValuedMove* moves, int count,
                 int first, Move* pv, HistoryBlock& hb) {
  // An empty line tells iterate() that the search stopped before its first move finished, so it
  // keeps the previous line.
  pv[0] = MOVE_NONE;
  int bestValue = -VALUE_MATE;
  const bool reductionsAllowed = d >= 3 && !root.inCheck();
  TTEntry tte{};
  TTEntry* slot = nullptr;
  probeTable<V>(root.hashKey, tte, slot);
  Bound bound = BOUND_UPPER;
  Move childPv[PV_LENGTH] = {};
  // The table's depth byte ends at 127; the last iteration (128) is stored as that.
  const int storedDepth = std::min(d, MAX_PLY);

  for (int j = first; j < count; ++j) {
    const Move m = moveOf(moves[j]);
    if constexpr (V != Variant::HELPER) s.reportRootMove(d, j, m);

    prefetchTable(root.keyAfter(m));
    Position child(&root);
    child.makeMove(m);
    // The buffer is shared by all root moves; without this, a child that writes no line would pass
    // on its sibling's.
    childPv[0] = MOVE_NONE;
    int v;
    if (j == first) {
      v = -search<V>(s, Value(-beta), Value(-alpha), child, d - 1, childPv, hb, false, true);
    } else {
      // Late quiet moves are scouted one ply shallower first.
      bool reduce = reductionsAllowed && j >= first + 5 && moveType(m) == NORMAL && root.board[moveTo(m)] == BLANK &&
                    !child.inCheck();
      // With alpha 20 and d 8, a reduced move is scouted at depth 6 in the window (-21, -20),
      // which only asks whether it beats 20.
      v = -search<V>(s, Value(-alpha - 1), Value(-alpha), child, d - 1 - reduce, childPv, hb, true, true);
      if (!reduce || v > alpha) {
        if (reduce && v < beta)
          v = -search<V>(s, Value(-alpha - 1), Value(-alpha), child, d - 1, childPv, hb, true, true);
        // A null window yields just a bound, so a score inside the real window needs the full one.
        if (alpha < v && v < beta)
          v = -search<V>(s, Value(-beta), Value(-alpha), child, d - 1, childPv, hb, false, true);
      }
    }
    // The move's result is discarded, and nothing is stored.
    if (s.stop.load(std::memory_order_relaxed)) return Value(bestValue);

    moves[j] = makeValuedMove(m, Value(v));
    if (v > bestValue) {
      bestValue = v;
      pv[0] = m;
      for (int i = 0; i < PV_LENGTH - 1; ++i) pv[i + 1] = childPv[i];
      // Rotating instead of swapping keeps the other moves in order: A B C D with j = 3 becomes D
      // A B C. Entries after j stay put, so the loop goes on correctly.
      if (j > first) std::rotate(moves + first, moves + j, moves + j + 1);
      if (v >= beta) {
        storeTable<V>(slot, root.hashKey, valueToTT(Value(v), 0), BOUND_LOWER, storedDepth, m, VALUE_NOTYETDETERMINED);
        return Value(v);
      }
      if (v > alpha) {
        alpha = Value(v);
        bound = BOUND_EXACT;
      }
    }
  }
  storeTable<V>(slot, root.hashKey, valueToTT(Value(bestValue), 0), bound, storedDepth, pv[0], VALUE_NOTYETDETERMINED);
  return Value(bestValue);
}

template Value searchRoot<Variant::SINGLE>(Search&, const Position&, Value, Value, int, ValuedMove*, int, int, Move*,
                                           HistoryBlock&);
template Value searchRoot<Variant::SHARED_MAIN>(Search&, const Position&, Value, Value, int, ValuedMove*, int, int,
                                                Move*, HistoryBlock&);
template Value searchRoot<Variant::HELPER>(Search&, const Position&, Value, Value, int, ValuedMove*, int, int, Move*,
                                           HistoryBlock&);
