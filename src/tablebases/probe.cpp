#include "tablebases/probe.h"

#include <algorithm>

namespace tb {

namespace {

// DTZ of a zeroing move by the WDL value of its result, seen from the mover: index wdl + 2.
constexpr int WDL_TO_DTZ[5] = {-1, -101, 0, 101, 1};

// DTZ without considering en passant at this board.
int probeDtzNoEp(const TbBoard& b, int& success) {
  success = 1;
  const int wdl = probeAb(b, -2, 2, success);
  if (!success) return 0;
  if (wdl == 0) return 0;
  if (success == 2) return wdl == 2 ? 1 : 101;

  TbMoveList list;
  TbBoard child;
  if (wdl > 0) {
    // A pawn move that keeps the result zeroes at once.
    genPawnQuiets(b, list);
    for (int i = 0; i < list.size; ++i) {
      if (!doMove(b, list.moves[i], child)) continue;
      const int v = child.ep ? -probeWdl(child, success) : -probeAb(child, -2, -wdl + 1, success);
      if (!success) return 0;
      if (v == wdl) return wdl == 2 ? 1 : 101;
    }
  }

  int stored;
  const int dtz = probeDtzTable(b, wdl, stored);
  if (stored == 0) return success = 0;
  if (stored == 1) {
    const int d = dtz + 1 + ((wdl & 1) ? 100 : 0);
    return wdl > 0 ? d : -d;
  }

  // The table holds the other side to move: one ply of search.
  list.size = 0;
  genAll(b, list);
  if (wdl > 0) {
    int best = 65535;
    for (int i = 0; i < list.size; ++i) {
      if (!doMove(b, list.moves[i], child) || child.rule50 == 0) continue;
      // A mate ends the count: it is as final as a zeroing move.
      if (inCheck(child) && isCheckmate(child)) return 1;
      const int v = -probeDtz(child, success);
      if (!success) return 0;
      if (v > 0 && v + 1 < best) best = v + 1;
    }
    success = 1;
    return best;
  }
  int best = -1;
  for (int i = 0; i < list.size; ++i) {
    if (!doMove(b, list.moves[i], child)) continue;
    int v;
    if (child.rule50 != 0)
      v = -probeDtz(child, success) - 1;
    else if (wdl == -2)
      v = -1;
    else {
      const int w = probeAb(child, 1, 2, success);
      v = w == 2 ? 0 : -101;
    }
    if (!success) return 0;
    best = std::min(best, v);
  }
  success = 1;
  return best;
}

// The best value among the legal en-passant captures, -3 when there is none.
int bestEnPassant(const TbBoard& b, int& success) {
  TbMoveList list;
  genEnPassant(b, list);
  TbBoard child;
  int best = -3;
  success = 1;
  for (int i = 0; i < list.size; ++i) {
    if (!doMove(b, list.moves[i], child)) continue;
    const int w = -probeAb(child, -2, 2, success);
    if (!success) return 0;
    best = std::max(best, w);
  }
  success = 1;
  return best;
}

}  // namespace

int probeAb(const TbBoard& b, int alpha, int beta, int& success) {
  TbMoveList list;
  genCaptures(b, list);
  TbBoard child;
  for (int i = 0; i < list.size; ++i) {
    const TbMove m = list.moves[i];
    if (isEnPassant(b, m) || !doMove(b, m, child)) continue;
    const int v = -probeAb(child, -beta, -alpha, success);
    if (!success) return 0;
    if (v > alpha) {
      if (v >= beta) {
        success = 2;
        return v;
      }
      alpha = v;
    }
  }
  const int v = probeWdlTable(b, success);
  if (!success) return 0;
  if (alpha >= v) {
    success = 1 + (alpha > 0);
    return alpha;
  }
  success = 1;
  return v;
}

int probeWdl(const TbBoard& b, int& success) {
  success = 1;
  int v = probeAb(b, -2, 2, success);
  if (!success) return 0;
  if (!b.ep) return v;
  const int best = bestEnPassant(b, success);
  if (!success) return 0;
  if (best > -3) {
    if (best >= v)
      v = best;
    else if (v == 0 && onlyEnPassantMoves(b))
      v = best;  // the capture is forced
  }
  return v;
}

int probeDtz(const TbBoard& b, int& success) {
  int v = probeDtzNoEp(b, success);
  if (!success) return 0;
  if (!b.ep) return v;
  const int best = bestEnPassant(b, success);
  if (!success) return 0;
  if (best > -3) {
    const int d = WDL_TO_DTZ[best + 2];
    if (v < -100) {
      if (d >= 0) v = d;
    } else if (v < 0) {
      if (d >= 0 || d < -100) v = d;
    } else if (v > 100) {
      if (d > 0) v = d;
    } else if (v > 0) {
      if (d == 1) v = d;
    } else if (d >= 0 || onlyEnPassantMoves(b)) {
      v = d;
    }
  }
  success = 1;
  return v;
}

}  // namespace tb
