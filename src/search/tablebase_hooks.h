// Where the search meets the tablebases: the root filter before iterative deepening
// and the win/draw/loss probe at a node. Kept apart so the search files only call in.
#pragma once

#include "eval/material.h"
#include "search/node.h"
#include "tablebases/tablebases.h"

// The root filter: true when the tablebases leave a single root move, which is then
// the search's answer with the root score; `center` gets the tablebase score when the
// filter applies (it centres the first aspiration window).
bool tablebaseRoot(Search& s, const Position& root, Value& center);

// A node's tablebase value: right after a zeroing move, deep enough from the leaves,
// and within the loaded tables. Stored as an exact result of the deepest depth.
template <Variant V>
inline bool tablebaseValue(Search& s, const Position& pos, int depth, TTEntry* slot, Value& value) {
  if (!s.useTablebases || pos.drawPlyCount != 0 || !(pos.material->flags & MAT_TB_PROBE) || depth < syzygyProbeDepth)
    return false;
  int wdl;
  if (!tb::probeWdlForSearch(pos, wdl)) return false;
  ++s.tbHits;
  const int ply = pos.pliesFromRoot;
  constexpr int TB_WIN = 31872;
  value = Value(wdl < -1 ? ply - TB_WIN : wdl > 1 ? TB_WIN - ply : 2 * wdl);
  storeTable<V>(slot, pos.hashKey, valueToTT(value, ply), BOUND_EXACT, DEPTH_TABLEBASE, MOVE_NONE,
                VALUE_NOTYETDETERMINED);
  return true;
}
