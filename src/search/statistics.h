// Move-ordering statistics: what the search learns about quiet moves that refute
// positions, fed back to the move picker. Each search thread owns a HistoryBlock and
// writes only its own, so that threads never contend for these cache lines.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "eval/eval_cache.h"

// Killer slots exist for plies 0..MAX_KILLER_PLY. Deeper nodes (reachable only through long
// chains of extensions) share one pair of entries that is never written, so they try no
// killers and record none; every killer access stays in bounds.
constexpr int MAX_KILLER_PLY = 128;
constexpr int KILLER_ENTRIES = 4 * (MAX_KILLER_PLY + 1);

// Entries stop moving once their magnitude reaches this.
constexpr int HISTORY_LIMIT = 2000;

// One contiguous block per search thread, tables in this order.
struct HistoryBlock {
  ContinuationTable counterMoveHistory;  // [previous move's piece][its destination][piece][destination]
  ContinuationTable followupHistory;     // [piece of the move two plies back][its destination][piece][destination]
  HistoryTable history;                  // [piece][origin][destination]
  // Two per ply and side to move: entry 4 * ply + 2 * side is the newer, the next one the older.
  Move killers[KILLER_ENTRIES];
  Move noKillers[2];          // the pair handed to nodes beyond MAX_KILLER_PLY; always zero
  EvalCache evalCache;        // the thread's static evaluations, emptied by every search
  Move counterMoves[12][64];  // [piece on the previous move's destination][that destination]
  // Cutoffs of the current search, for the benchmark's ordering figures.
  uint64_t cutoffCount;
  uint64_t cutoffIndexSum;
  uint64_t firstMoveCutoffs;
  // Nodes searched by the helper thread that owns the block (the main thread counts in
  // Search::nodes). Only that thread writes it, the main thread reads it for the sum:
  // both go through helperNodes().
  uint64_t nodes;

  // The two killers of a node, always a valid pair.
  Move* killersAt(int ply, Color side) {
    return ply >= 0 && ply <= MAX_KILLER_PLY ? &killers[4 * ply + 2 * side] : noKillers;
  }
  // Before searching a child at ply + 1 with `side` to move: the killers of the grandchildren
  // (ply + 2, same side) start as a copy of this ply's pair when `inherit` is set, else empty.
  void prepareGrandchildKillers(int ply, Color side, bool inherit);
};

// The node counter of a helper's block, accessed atomically (relaxed: a count only).
inline std::atomic_ref<uint64_t> helperNodes(HistoryBlock& block) { return std::atomic_ref<uint64_t>(block.nodes); }

// The one update rule for a table entry: decay toward zero by depth / 64, then a bonus of
// sign * depth^2, each step only while the magnitude is below HISTORY_LIMIT.
inline void gravityUpdate(int16_t& entry, int depth, int sign) {
  int h = entry;
  if (h < HISTORY_LIMIT && h > -HISTORY_LIMIT) h += -(depth * h) / 64;
  if (h < HISTORY_LIMIT && h > -HISTORY_LIMIT) h += sign * depth * depth;
  entry = int16_t(h);
}

// Quiet here: a normal move or a castling whose destination square is empty.
bool isQuietMove(const Position& node, Move move);

// Records a best move of `node`: at a beta cutoff with its index in the picker's sequence,
// at the end of a node whose best move raised alpha, or with index -1 at a table cutoff
// whose stored move is quiet and pseudo-legal here.
void updateStatistics(const Position& node, HistoryBlock& block, Move move, int depth, int moveIndex);

// The counter move proposed for `node`: the move that last refuted its previous move.
Move counterMoveFor(const Position& node, const HistoryBlock& block);

// Per search: halves the three history tables, clears the killers and the cutoff counters.
// A block that sat out searches is aged for all of them at once: `times` halvings.
void ageStatistics(HistoryBlock& block, int times = 1);
// Per new game: every table of the block, counter moves included, and its counters become zero.
void clearStatistics(HistoryBlock& block);
