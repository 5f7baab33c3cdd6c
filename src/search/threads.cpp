// Helper threads: each runs its own iterative deepening over the root with its own
// ordering tables; they share only the transposition table, the stop flag and the
// counter moves with the main thread, and never print, count nodes or read the clock.
#include <algorithm>
#include <new>
#include <system_error>

#include "search/node.h"

namespace {

// One iteration of a helper: a full-width root search without aspiration window.
Value helperRootSearch(Search& s, const Position& root, int alpha, int d, std::vector<ValuedMove>& moves,
                       Move* pv, HistoryBlock& hb) {
  constexpr Variant V = Variant::HELPER;
  constexpr int beta = VALUE_MATE;
  pv[0] = MOVE_NONE;
  int bestValue = -VALUE_MATE;
  int bound = BOUND_UPPER;
  const bool reductionsAllowed = d >= 3 && !root.inCheck();
  TTEntry tte{};
  TTEntry* slot = nullptr;
  probeTable<V>(root.hashKey, tte, slot);
  Move childPv[PV_LENGTH] = {};

  for (size_t i = 0; i < moves.size(); ++i) {
    const Move m = moveOf(moves[i]);
    Position child(&root);
    child.makeMove(m);
    childPv[0] = MOVE_NONE;
    int v;
    if (i == 0) {
      v = -search<V>(s, Value(-beta), Value(-alpha), child, d - 1, childPv, hb, false, true);
    } else {
      bool reduce = reductionsAllowed && i >= 5 && moveType(m) == NORMAL && root.board[moveTo(m)] == BLANK &&
                    !child.inCheck();
      v = -search<V>(s, Value(-alpha - 1), Value(-alpha), child, d - 1 - reduce, childPv, hb, true, true);
      if (!reduce || v > alpha) {
        if (reduce && v < beta)
          v = -search<V>(s, Value(-alpha - 1), Value(-alpha), child, d - 1, childPv, hb, true, true);
        if (alpha < v && v < beta) v = -search<V>(s, Value(-beta), Value(-alpha), child, d - 1, childPv, hb, false, true);
      }
    }
    if (s.stop.load(std::memory_order_relaxed)) return Value(bestValue);

    moves[i] = makeValuedMove(m, Value(v));
    if (v > bestValue) {
      bestValue = v;
      pv[0] = m;
      for (int k = 0; k < PV_LENGTH - 1; ++k) pv[k + 1] = childPv[k];
      if (i > 0) std::rotate(moves.begin(), moves.begin() + i, moves.begin() + i + 1);
      if (v > VALUE_MATE - 1) {
        storeTable<V>(slot, root.hashKey, valueToTT(Value(v), 0), BOUND_LOWER, d, pv[0], VALUE_NOTYETDETERMINED);
        return Value(v);
      }
      if (v > alpha) {
        alpha = v;
        bound = BOUND_EXACT;
      }
    }
  }
  storeTable<V>(slot, root.hashKey, valueToTT(Value(bestValue), 0), bound, d, pv[0], VALUE_NOTYETDETERMINED);
  return Value(bestValue);
}

}  // namespace

void helperMain(Search* s, std::vector<ValuedMove> rootMoves) {
  Move pv[PV_LENGTH] = {};
  // Without memory for its tables the helper simply does not take part.
  std::unique_ptr<HistoryBlock> hb(new (std::nothrow) HistoryBlock());
  if (!hb) return;
  const Position& root = s->rootPosition.get();
  for (int d = 1; d < 128 && !s->stop.load(std::memory_order_relaxed); ++d)
    helperRootSearch(*s, root, -VALUE_MATE, d, rootMoves, pv, *hb);
}

void Search::startHelpers() {
  // The helpers get their copy of the root moves before they start, while no one
  // else writes the list.
  std::vector<ValuedMove> moves(rootMoves, rootMoves + rootMoveCount);
  for (int i = 0; i < helperCount; ++i) {
    try {
      helperThreads.emplace_back(helperMain, this, moves);
    } catch (const std::system_error&) {
      break;  // search with the helpers that could be started
    }
  }
}

void Search::joinHelpers() {
  for (auto& t : helperThreads)
    if (t.joinable()) t.join();
  helperThreads.clear();
}
