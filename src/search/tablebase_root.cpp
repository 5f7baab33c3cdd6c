/*
 * Resets the tablebase state for a search, filters the root moves and, when one remains, fills in
 * and reports the whole answer.
 */
#include <algorithm>

#include "search/tablebase_hooks.h"
#include "tablebases/tablebases.h"

bool tablebaseRoot(Search& s, const Position& root, Value& center) {
  s.tbHits = 0;
  s.useTablebases = tb::maxMen() > 0;
  center = 0;
  if (!(root.material->flags & MAT_TB_PROBE)) return false;
  Value score;
  if (!tb::filterRootMoves(root, s.rootMoves, s.rootMoveCount, score)) return false;
  ++s.tbHits;
  // tablebaseValue tests this flag first, so a filtered root ends probing inside the tree.
  s.useTablebases = false;
  center = score;
  // With several moves left, the caller still gets the filtered list and the centre score.
  if (s.rootMoveCount != 1) return false;
  const Move move = moveOf(s.rootMoves[0]);
  s.rootMoves[0] = makeValuedMove(move, score);
  s.bestMove = move;
  s.bestScore = score;
  // The information line shows the move as a one-move line.
  std::fill(std::begin(s.rootPV), std::end(s.rootPV), MOVE_NONE);
  s.rootPV[0] = move;
  s.iterationDepth = 1;
  s.reportLine(0, InfoBound::TABLEBASE);
  s.reporter->event(SearchEvent::TABLEBASE_MOVE, move);
  return true;
}
