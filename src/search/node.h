// The tree search below the root: the alpha-beta node procedure and the quiescence
// search, each in three variants that differ only in bookkeeping.
#pragma once

#include <algorithm>

#include "board/position.h"
#include "eval/draw.h"
#include "search/search.h"
#include "search/timeman.h"
#include "search/transposition_table.h"

enum class Variant {
  SINGLE,       // main thread alone: counting table functions, counts nodes, reads the clock
  SHARED_MAIN,  // main thread beside helpers: lockless table, counts nodes, reads the clock
  HELPER,       // helper thread: lockless table, only the stop flag ends it
};

// Entry of every node: counts it (when `counted`) for its thread and tells whether the
// search is stopped, so that the node returns at once. The main thread looks at its
// limits when its count reaches the next check (Search::checkLimits), from the second
// iteration on: the first one (microseconds) always completes, so that every answer is
// a searched move with a line.
template <Variant V>
inline bool nodeStops(Search& s, HistoryBlock& hb, bool counted) {
  if constexpr (V == Variant::HELPER) {
    // One writer: a plain increment, made visible to the main thread's sum.
    if (counted) helperNodes(hb).store(helperNodes(hb).load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  } else {
    if (counted) ++s.nodes;
    if (s.nodes >= s.nextLimitCheck) s.checkLimits();
  }
  return s.stop.load(std::memory_order_relaxed);
}

// Draws by rule (a repetition within the search or of its root, or a position of the
// game before the root met for the third time) and checkmate end the line; and no line from here can beat a mate
// already found nearer the root (mate-distance pruning narrows the window). True when
// the node ends here, with its value in `result`.
inline bool endsHere(Position& pos, Value& alpha, Value& beta, Value& result) {
  const int ply = pos.pliesFromRoot;
  const GameResult state = pos.searchResult();
  if (state == RESULT_DRAW) return result = drawValue(pos.sideToMove), true;
  if (state == RESULT_MATE) return result = Value(ply - VALUE_MATE), true;
  alpha = std::max<Value>(alpha, Value(ply - VALUE_MATE));
  beta = std::min<Value>(beta, Value(VALUE_MATE - 1 - ply));
  return result = alpha, alpha >= beta;
}

// The table functions of a variant: counting ones for a lone main thread, lockless otherwise.
template <Variant V>
inline bool probeTable(uint64_t key, TTEntry& copy, TTEntry*& slot) {
  return V == Variant::SINGLE ? transpositionTable.probe(key, copy, slot)
                              : transpositionTable.probeShared(key, copy, slot);
}

template <Variant V>
inline void storeTable(TTEntry* slot, uint64_t key, Value value, Bound bound, int depth, Move move, Value staticEval) {
  if (V == Variant::SINGLE)
    transpositionTable.store(slot, key, value, bound, depth, move, staticEval);
  else
    transpositionTable.storeShared(slot, key, value, bound, depth, move, staticEval);
}

// Starts fetching the cluster of a key the search will probe soon: the search calls it
// as soon as it knows a child's key, before makeMove.
inline void prefetchTable(uint64_t key) {
  __builtin_prefetch(transpositionTable.clusters() + (key & (transpositionTable.clusterCount() - 1)));
}

template <Variant V>
Value search(Search& s, Value alpha, Value beta, Position& pos, int depth, Move* pv, HistoryBlock& hb, bool cutNode,
             bool pruningAllowed, Move excludedMove = MOVE_NONE);

// The root of one iteration: searches moves[first..count) with a principal-variation
// scout, keeps the best at index `first` and its line in pv, scores every entry and
// stores the result. The main thread reports each move; helpers search silently.
template <Variant V>
Value searchRoot(Search& s, const Position& root, Value alpha, Value beta, int depth, ValuedMove* moves, int count,
                 int first, Move* pv, HistoryBlock& hb);

template <Variant V>
Value qsearch(Search& s, Value alpha, Value beta, Position& pos, int qdepth, HistoryBlock& hb);

// Turns `copy`, made from `node` by the child constructor, into a second copy of the
// node without a move, for searches that re-enter the node while its own move
// iteration must stay intact. It links to the node's own predecessor, so repetition
// detection and the move-ordering lookups see the same history.
inline void makeSameNode(Position& copy, const Position& node) {
  copy.copyAttackData(node);
  copy.previous = node.previous;
  copy.capturedPiece = node.capturedPiece;
  copy.result = node.result;
}
