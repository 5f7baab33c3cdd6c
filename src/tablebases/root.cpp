// The root probe (the result of a position and of each of its moves) and the root move
// filter built on it.
#include "tablebases/root.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "board/bitboard.h"
#include "tablebases/probe.h"
#include "tablebases/registry.h"
#include "tablebases/tablebases.h"

namespace tb {

namespace {

constexpr int WDL_TO_DTZ[5] = {-1, -101, 0, 101, 1};

// A board that a table can answer for: one king each, the sets consistent, no pawn on
// a back rank, and the side not to move not in check.
bool validBoard(const TbBoard& b) {
  if (popcount(b.kings & b.white) != 1 || popcount(b.kings & b.black) != 1) return false;
  if (b.white & b.black) return false;
  const Bitboard kinds[6] = {b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns};
  Bitboard all = 0;
  for (Bitboard k : kinds) {
    // A square may belong to one kind of piece only.
    if (all & k) return false;
    all |= k;
  }
  if (all != (b.white | b.black)) return false;
  if (b.pawns & (RANK_1 | RANK_8)) return false;
  TbBoard other = b;
  other.turn = !b.turn;
  return !inCheck(other);
}

// The distance has the top 12 bits, so it is capped at 4095 to fit. A win in 1 from square 12 to
// 28 gives 4 + 28 * 16 + 12 * 1024 + 1048576 = 1061316. Classes stop at 4, so no word built from
// one equals RESULT_FAILED.
uint32_t resultWord(int cls, TbMove m, bool ep, int distance) {
  return uint32_t(cls) | uint32_t(tbTo(m)) << 4 | uint32_t(tbFrom(m)) << 10 | uint32_t(tbPromotion(m)) << 16 |
         uint32_t(ep) << 19 | uint32_t(std::min(distance, 4095)) << 20;
}

// Moves the root move of result r to index `at`; false when the list does not have it.
bool moveToFront(const TbBoard& b, uint32_t r, ValuedMove* moves, int count, int at) {
  // The search starts at `at`, so calls with a rising index gather the wanted moves at the front
  // without disturbing those already placed.
  const Move wanted = engineMove(b, r);
  for (int j = at; j < count; ++j) {
    if (moveOf(moves[j]) != wanted) continue;
    std::swap(moves[j], moves[at]);
    return true;
  }
  return false;
}

// Whether the game repeats a position since the last zeroing move, as far as the
// history reaches: a won root must then make progress.
bool repetitionSinceZeroing(const Position& pos) {
  const Position* p = &pos;
  for (int back = 0; p && back <= pos.drawPlyCount && back <= historyPlies; ++back, p = p->previous)
    if (p->earlierOccurrences(1, historyPlies - back) > 0) return true;
  return false;
}

}  // namespace

Move engineMove(const TbBoard& b, uint32_t r) {
  const Square from = resultFrom(r), to = resultTo(r);
  // Promotion codes are one above the engine's PieceType values, which leaves 0 for no promotion.
  if (int p = resultPromotion(r)) return makePromotion(from, to, PieceType(p - 1));
  if (resultEnPassant(r) || (b.ep && to == b.ep && (b.pawns & squareBB[from]))) return makeMove(from, to, ENPASSANT);
  return makeMove(from, to);
}

// The distance and the clock together may reach 100. With a clock of 60, a win at 40 is still
// class 4 and one at 41 is only a cursed win; a loss at 41 is likewise a blessed loss.
int dtzClass(int v, int rule50) {
  if (v > 0) return v + rule50 <= 100 ? 4 : 3;
  if (v < 0) return rule50 - v > 100 ? 1 : 0;
  return 2;
}

uint32_t probeRoot(const TbBoard& b, bool castling, uint32_t* results) {
  if (castling || !validBoard(b)) return RESULT_FAILED;
  int success;
  const int dtz = probeDtz(b, success);
  if (!success) return RESULT_FAILED;

  TbMoveList list;
  genAll(b, list);
  int values[MAX_TB_MOVES];
  bool legal[MAX_TB_MOVES];
  int draws = 0, n = 0;
  TbBoard child;
  for (int i = 0; i < list.size; ++i) {
    const TbMove m = list.moves[i];
    legal[i] = doMove(b, m, child);
    if (!legal[i]) continue;
    int v;
    if (dtz > 0 && isCheckmate(child))
      v = 1;
    else if (child.rule50 != 0) {
      v = -probeDtz(child, success);
      // Adds the ply of the move itself, away from zero: a child worth -5 to its mover is worth 6
      // here. Draws stay 0.
      v += v > 0 ? 1 : v < 0 ? -1 : 0;
    } else {
      // After a zeroing move the count starts again, so the WDL value is enough.
      const int w = probeWdl(child, success);
      v = WDL_TO_DTZ[-w + 2];
    }
    if (!success) return RESULT_FAILED;
    values[i] = v;
    draws += v == 0;
    if (results) results[n++] = resultWord(dtzClass(v, b.rule50), m, isEnPassant(b, m), std::abs(v));
  }
  if (results) results[n] = RESULT_FAILED;

  int chosen = -1;
  if (dtz > 0) {
    // values is set only for legal moves, so legal has to be tested first. A win takes the
    // smallest distance.
    for (int i = 0; i < list.size; ++i)
      if (legal[i] && values[i] > 0 && (chosen < 0 || values[i] < values[chosen])) chosen = i;
    if (chosen < 0) return RESULT_FAILED;
  } else if (dtz < 0) {
    // The most negative value is the longest resistance: -30 is preferred to -4.
    for (int i = 0; i < list.size; ++i)
      if (legal[i] && values[i] < 0 && (chosen < 0 || values[i] < values[chosen])) chosen = i;
    if (chosen < 0) return 0;  // checkmated: a loss
  } else {
    if (draws == 0) return 2;  // stalemate
    // Picks among the drawing moves by material and side to move, so the choice is repeatable.
    // With three draws and a remainder of 2, the third in generation order is taken.
    int k = int(tbKey(b, !b.turn) % uint64_t(draws));
    for (int i = 0; i < list.size; ++i) {
      if (!legal[i] || values[i] != 0) continue;
      if (k-- == 0) {
        chosen = i;
        break;
      }
    }
  }
  const TbMove m = list.moves[chosen];
  // The class and distance are those of the position, not of the chosen move.
  return resultWord(dtzClass(dtz, b.rule50), m, isEnPassant(b, m), std::abs(dtz));
}

int ruledClass(uint32_t r) {
  const int c = resultClass(r);
  if (fiftyMoveRuleApplies() || c == 2) return c;
  return c > 2 ? CLASS_WIN : 0;
}

bool filterRootMoves(const Position& pos, ValuedMove* rootMoves, int32_t& count, Value& score) {
  std::lock_guard<std::mutex> lock(probeMutex());
  // After a repetition a won root must make progress: quiet piece moves that do not
  // shorten the distance are dropped. A drawn or lost root keeps its best defence.
  const bool repetition = repetitionSinceZeroing(pos);
  const TbBoard b = boardFromPosition(pos, pos.drawPlyCount);
  const bool castling = pos.castlingRights != 0;
  uint32_t results[MAX_ROOT_RESULTS + 1];
  // Without the rule the distances do not decide a result: no move is near the limit.
  const bool rule = fiftyMoveRuleApplies();
  uint32_t r = probeRoot(b, castling, results);
  if (r != RESULT_FAILED) {
    if (rule && resultDistance(r) > 97) {
      if (moveToFront(b, r, rootMoves, count, 0)) {
        count = 1;
        score = Value(ROOT_SCORES[resultClass(r)]);
        return true;
      }
    } else {
      int kept = 0;
      for (const uint32_t* e = results; *e != RESULT_FAILED; ++e) {
        if (ruledClass(*e) < ruledClass(r) || (rule && resultDistance(*e) >= 98)) continue;
        const bool zeroing = resultPromotion(*e) || resultEnPassant(*e) || (b.pawns & squareBB[resultFrom(*e)]) ||
                             ((b.white | b.black) & squareBB[resultTo(*e)]);
        if (repetition && ruledClass(r) == CLASS_WIN && !zeroing && resultDistance(*e) >= resultDistance(r)) continue;
        if (moveToFront(b, *e, rootMoves, count, kept)) ++kept;
      }
      if (kept) {
        count = kept;
        score = Value(ROOT_SCORES[ruledClass(r)]);
        return true;
      }
    }
  }
  // Fall back on the single move the probe itself chooses.
  r = probeRoot(b, castling, nullptr);
  if (r == RESULT_FAILED || !moveToFront(b, r, rootMoves, count, 0)) return false;
  count = 1;
  score = Value(ROOT_SCORES[ruledClass(r)]);
  return true;
}

}  // namespace tb
