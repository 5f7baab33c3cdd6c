// The alpha-beta node procedure: a fail-soft principal-variation search with the
// transposition table, forward pruning, late-move reductions and extensions.
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "board/movepicker.h"
#include "eval/draw.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/psqt.h"
#include "search/node.h"
#include "search/tablebase_hooks.h"

int8_t Reduction[64][64];

void initReductionTable() {
  for (int d = 0; d < 64; ++d)
    for (int m = 0; m < 64; ++m) {
      double x = d && m ? 0.5 * std::log(double(d)) * std::log(double(m)) : 0.0;
      Reduction[d][m] = int8_t(x >= 0.8 ? std::lround(x) : 0);
    }
}

namespace {

constexpr int FUTILITY_MARGIN[4] = {0, 325, 490, 1025};
constexpr int STATIC_NULL_MARGIN = 95;
constexpr int PROBCUT_MARGIN = 90;
// Far beyond any real line; a guard against runaway extension chains.
constexpr int MAX_SEARCH_PLY = 240;

bool hasPieces(const Position& pos) { return !(pos.material->flags & (MAT_WHITE_NO_PIECES << pos.sideToMove)); }

// Squares next to the opponent's king that it could flee to.
int freeKingSquares(const Position& pos) {
  Color them = opponent(pos.sideToMove);
  return popcount(kingAttacks[pos.kingSquare[them]] & ~pos.byColor[them] & ~pos.attackedByUs);
}

bool pawnOnSeventh(const Position& pos) {
  Color us = pos.sideToMove;
  return pos.pieces(us, PAWN) & rankBB(us == WHITE ? 6 : 1);
}

bool isQuietStage(const Position& pos) {
  PickerStage stage = currentStage(pos);
  return stage == STAGE_GOOD_QUIETS || stage == STAGE_BAD_QUIETS;
}

}  // namespace

namespace {

// ProbCut: a capture that beats beta by a margin at a much reduced depth is taken
// as proof that the full-depth search would fail high as well.
template <Variant V>
[[gnu::noinline]] Value probCut(Search& s, const Position& pos, Value beta, int depth, Move ttMove, HistoryBlock& hb,
                                bool cutNode) {
  int pBeta = std::min(beta + PROBCUT_MARGIN, int(VALUE_INFINITE));
  int threshold = pos.capturedPiece != BLANK ? PieceValues[typeOf(pos.capturedPiece)].mg : 0;
  Position node(&pos);
  makeSameNode(node, pos);
  Move hashMove = ttMove && node.isPseudoLegal(ttMove) && node.see(ttMove) >= threshold ? ttMove : MOVE_NONE;
  if (freeKingSquares(node) <= 1)
    node.initQuiescenceWithChecks(&hb.history, &hb.counterMoveHistory, &hb.followupHistory, MOVE_NONE, hashMove);
  else
    node.initQuiescence(&hb.history, &hb.counterMoveHistory, &hb.followupHistory, hashMove);

  Move childPv[PV_LENGTH] = {};
  while (Move m = node.nextMove()) {
    prefetchTable(node.keyAfter(m));
    Position child(&node);
    if (!child.makeMove(m)) continue;
    childPv[0] = MOVE_NONE;
    int v = -search<V>(s, Value(-pBeta), Value(-pBeta + 1), child, depth - 4, childPv, hb, !cutNode, true);
    if (s.stop.load(std::memory_order_relaxed)) return VALUE_NOTYETDETERMINED;
    if (v >= pBeta) return Value(v);
  }
  return VALUE_NOTYETDETERMINED;
}

// Internal iterative deepening: a shallower search of the node on a copy, to find a
// move to try first when the table has none.
template <Variant V>
[[gnu::noinline]] void internalIterativeDeepening(Search& s, const Position& pos, Value alpha, Value beta, int depth,
                                                  HistoryBlock& hb, bool cutNode, bool pruning) {
  Position node(&pos);
  makeSameNode(node, pos);
  Move childPv[PV_LENGTH] = {};
  search<V>(s, alpha, beta, node, depth, childPv, hb, cutNode, pruning);
}

// Singular extension test: is every move but the table move clearly worse? It runs on
// a copy of the node, so the node's own move iteration stays intact.
template <Variant V>
[[gnu::noinline]] bool isSingular(Search& s, const Position& pos, Value ttValue, int depth, Move ttMove,
                                  HistoryBlock& hb, bool cutNode) {
  int sBeta = ttValue - 2 * depth;
  Position node(&pos);
  makeSameNode(node, pos);
  Move childPv[PV_LENGTH] = {};
  Value v = search<V>(s, Value(sBeta - 1), Value(sBeta), node, depth / 2, childPv, hb, cutNode, true, ttMove);
  return v < sBeta;
}

}  // namespace

template <Variant V>
Value search(Search& s, Value alpha, Value beta, Position& pos, int depth, Move* pv, HistoryBlock& hb, bool cutNode,
             bool pruningAllowed, Move excludedMove) {
  const int ply = pos.pliesFromRoot;
  const Color us = pos.sideToMove;

  // Node count and limits: count the node, watch the clock, and unwind at once when stopped.
  if (nodeStops<V>(s, hb, depth > 0)) return 0;

  // Game state: draws by rule and checkmate end the line; mate-distance pruning
  // narrows the window to what can still beat a mate found nearer the root.
  if (Value v; endsHere(pos, alpha, beta, v)) return v;

  // Leaves: the quiescence search resolves the captures; an absurdly deep line only evaluates.
  if (depth <= 0) return qsearch<V>(s, alpha, beta, pos, 0, hb);
  if (ply >= MAX_SEARCH_PLY) return pos.evaluate();
  depth = std::min(depth, 127);
  assert(ply >= 0 && ply < MAX_SEARCH_PLY && depth >= 1 && alpha < beta);
  const bool pvNode = beta > alpha + 1;

  // A null move may follow: its child's cluster is fetched first, so that its way from
  // memory overlaps this node's own probe and evaluation.
  const bool inCheck = pos.inCheck();
  const bool mayPrune =
      pruningAllowed && !pvNode && !inCheck && pos.lastMove && !(pos.material->flags & MAT_QUEEN_VS_PAWN);
  if (mayPrune && !excludedMove && hasPieces(pos)) prefetchTable(pos.keyAfterNullMove());

  // The static evaluation, which the node needs unless the table holds one, is worked
  // out before the table is read: the table's cluster is usually still on its way.
  const Value earlyEval = inCheck ? VALUE_NOTYETDETERMINED : hb.evalCache.evaluate(pos);

  // Transposition table: a deep enough bound that decides the window ends the node.
  TTEntry tte{};
  TTEntry* slot = nullptr;
  bool hit = probeTable<V>(pos.hashKey, tte, slot);
  Value ttValue = hit ? valueFromTT(tte.value(), ply) : VALUE_NOTYETDETERMINED;
  Move ttMove = hit ? tte.move() : MOVE_NONE;
  int ttDepth = hit ? tte.depth() : 0;
  Bound ttBound = hit ? tte.bound() : BOUND_NONE;
  Value ttEval = hit ? tte.staticEval() : VALUE_NOTYETDETERMINED;
  if (hit && ttDepth >= depth && ttValue != VALUE_NOTYETDETERMINED &&
      (ttBound == BOUND_EXACT || (ttBound == BOUND_LOWER && ttValue >= beta) ||
       (ttBound == BOUND_UPPER && ttValue <= alpha))) {
    if (ttMove && isQuietMove(pos, ttMove) && pos.isPseudoLegal(ttMove)) updateStatistics(pos, hb, ttMove, depth, -1);
    return ttValue;
  }

  // Tablebases: a position they cover ends the node with its exact value.
  if (Value v; tablebaseValue<V>(s, pos, depth, slot, v)) return v;

  // Static evaluation: the pruning below measures against it (none when in check).
  pv[0] = MOVE_NONE;
  Move childPv[PV_LENGTH] = {};
  // The table move, nearly always the first searched: its child's cluster arrives while
  // the node is evaluated.
  if (ttMove && ttMove != excludedMove && pos.isPseudoLegal(ttMove)) prefetchTable(pos.keyAfter(ttMove));
  Value nodeEval = inCheck                                   ? VALUE_NOTYETDETERMINED
                   : hit && ttEval != VALUE_NOTYETDETERMINED ? ttEval
                                                             : (pos.staticEval = earlyEval);

  // Forward pruning at quiet non-PV nodes, never right after a null move and never
  // with queen against pawn, whose evaluation is too coarse for it.
  if (mayPrune) {
    // Static null move: far enough above beta even after a margin per ply.
    if (depth < 7 && nodeEval < 10000) {
      int v = nodeEval - STATIC_NULL_MARGIN * depth;
      if (v >= beta && hasPieces(pos)) return Value(v);
    }

    // Refined evaluation: the table's bound may sharpen the static evaluation.
    Value refinedEval = nodeEval;
    if (hit && ((ttValue > nodeEval && ttBound == BOUND_LOWER) || (ttValue < nodeEval && ttBound == BOUND_UPPER)))
      refinedEval = ttValue;

    // Razoring: hopeless at low depth unless the captures say otherwise.
    if (depth < 4 && nodeEval + 50 + 50 * depth <= alpha && !ttMove && !pawnOnSeventh(pos)) {
      Value r = Value(alpha - 50 * depth - 50);
      Value v = qsearch<V>(s, r, Value(r + 1), pos, 0, hb);
      if (v <= r) return v;
    }

    // Null move: if passing still fails high, the node is very likely a cut node.
    if (refinedEval >= beta && hasPieces(pos) && !excludedMove) {
      int R = (depth + 14) / 5 + (refinedEval - beta > 100 ? 1 : 0);
      Square savedEp = pos.epSquare;
      Move savedLast = pos.lastMove;
      pos.switchSide(SQ_NONE, MOVE_NONE);
      childPv[0] = MOVE_NONE;
      Value v = Value(-search<V>(s, Value(-beta), Value(-beta + 1), pos, depth - R, childPv, hb, !cutNode, true));
      pos.switchSide(savedEp, savedLast);
      if (s.stop.load(std::memory_order_relaxed)) return 0;
      if (v >= beta) {
        Value result = v < VALUE_MATE_THRESHOLD ? v : beta;
        if (depth < 9 && beta < 10000) return result;
        // Deep or near a win: verify without the null move (zugzwang).
        Value w = search<V>(s, Value(beta - 1), beta, pos, depth - R, childPv, hb, false, false);
        if (w >= beta) return result;
      }
    }

    // ProbCut: a capture that beats beta at a much reduced depth cuts the node.
    if (depth >= 5 && std::abs(beta) < VALUE_MATE_THRESHOLD) {
      Value v = probCut<V>(s, pos, beta, depth, ttMove, hb, cutNode);
      if (s.stop.load(std::memory_order_relaxed)) return 0;
      if (v != VALUE_NOTYETDETERMINED) return v;
    }
  }

  // Internal iterative deepening: without a table move of useful depth, a shallower
  // search finds one to try first.
  int iidDepth = pvNode ? depth - 2 : depth / 2;
  if (!(ttMove && ttDepth >= iidDepth) && depth >= (pvNode ? 4 : 7)) {
    internalIterativeDeepening<V>(s, pos, alpha, beta, iidDepth, hb, cutNode, ttMove != MOVE_NONE);
    if (s.stop.load(std::memory_order_relaxed)) return 0;
    hit = probeTable<V>(pos.hashKey, tte, slot);
    ttMove = hit ? tte.move() : MOVE_NONE;
    ttDepth = hit ? tte.depth() : 0;
    ttBound = hit ? tte.bound() : BOUND_NONE;
    ttEval = hit ? tte.staticEval() : VALUE_NOTYETDETERMINED;
  }

  // The table's evaluation is kept for the children's move ordering and pruning.
  if (!inCheck && hit && ttEval != VALUE_NOTYETDETERMINED && pos.staticEval == VALUE_NOTYETDETERMINED)
    pos.staticEval = ttEval;

  // Move source: at hopeless shallow nodes only captures and checks are worth trying.
  Move counterMove = pos.lastMove ? counterMoveFor(pos, hb) : MOVE_NONE;
  Move* killers = hb.killersAt(ply, us);
  if (!inCheck && pos.lastMove && depth <= 3 && beta < VALUE_MATE_THRESHOLD && hasPieces(pos) &&
      nodeEval + FUTILITY_MARGIN[depth] < alpha)
    pos.initQuiescenceWithChecks(&hb.history, &hb.counterMoveHistory, &hb.followupHistory, counterMove, ttMove);
  else
    pos.initMainSearch(&hb.history, &hb.counterMoveHistory, &hb.followupHistory, killers, counterMove, ttMove);

  // Per-node flags for the move loop: which reductions and extensions may apply.
  const bool lmrAllowed = depth >= 3 && !inCheck;
  const bool singularCandidate = depth >= 8 && ttMove && std::abs(ttValue) < 10000 && !excludedMove &&
                                 (ttBound == BOUND_LOWER || ttBound == BOUND_EXACT) && ttDepth >= depth - 3;
  const int recaptureSquare = pos.lastMove && pos.capturedPiece != BLANK ? moveTo(pos.lastMove) : -1;
  Value bestValue = -VALUE_MATE;
  Bound bound = BOUND_UPPER;
  int bestIndex = -1;
  int moveIndex = -1;
  bool firstSearched = !pvNode;
  bool searchedAny = false;

  // The move loop.
  while (Move m = pos.nextMove()) {
    ++moveIndex;
    if (m == excludedMove) continue;
    const Square to = moveTo(m);
    const int depthIndex = std::min(depth, 63), moveSlot = std::min(moveIndex, 63);
    const int lmrDepth = lmrAllowed ? depth - Reduction[depthIndex][moveSlot] : depth;

    // Move-count and exchange pruning: late quiet moves and losing captures far from the
    // root are not searched.
    if (!pvNode && lmrDepth <= 4 && !inCheck && m != ttMove && m != counterMove &&
        std::abs(bestValue) <= VALUE_MATE_THRESHOLD && m != killers[0] && m != killers[1] &&
        ((moveType(m) == NORMAL && pos.board[to] == BLANK) || currentStage(pos) == STAGE_BAD_CAPTURES) &&
        !(typeOf(pos.board[moveFrom(m)]) == PAWN && relativeRank(us, rankOf(to)) >= 4) &&
        (moveIndex >= 4 * depth || pos.seeSign(m) < 0) && !pos.givesCheck(m))
      continue;

    // The child probes the table first thing; its cluster is fetched while the move is made.
    prefetchTable(pos.keyAfter(m));
    Position child(&pos);
    if (!child.makeMove(m)) continue;

    // Killers two plies down start fresh (kept when this node is in check).
    hb.prepareGrandchildKillers(ply, child.sideToMove, inCheck);

    // Extensions: entering a balanced pawn ending, good checks, recaptures,
    // a singular table move and the only reply.
    int ext = 0;
    if (child.material->phase == 256 && pos.material->phase < 256 && child.material->score.eg >= -100 &&
        child.material->score.eg <= 100)
      ext = 3;
    else if (child.inCheck())
      ext = pos.seeSign(m) >= 0 || to == recaptureSquare ? 1 : 0;
    else
      ext = to == recaptureSquare ? 1 : 0;
    if (singularCandidate && m == ttMove && ext == 0 && isSingular<V>(s, pos, ttValue, depth, m, hb, cutNode)) ext = 1;
    if (s.stop.load(std::memory_order_relaxed)) return 0;
    if (ext == 0 && moveIndex == 0 && pos.moveCount == 2 && (currentStage(pos) == STAGE_EVASIONS || isQuietStage(pos)))
      ext = 1;

    // Late-move reduction: quiet moves late in the order are searched shallower first.
    int r = 0;
    if (lmrAllowed && moveIndex > 0 && m != counterMove && isQuietStage(pos)) {
      r = Reduction[depthIndex][moveSlot] + (cutNode ? 1 : 0);
      if (pvNode || ext > 0) r = std::max(r - 1, 0);
    }

    // Principal-variation search: full window for the first move of a PV node,
    // a null window for the rest, re-searched when it surprises.
    const int newDepth = depth - 1 + ext;
    int v;
    childPv[0] = MOVE_NONE;
    if (!firstSearched) {
      v = -search<V>(s, Value(-beta), Value(-alpha), child, newDepth - r, childPv, hb, false, true);
      if (v > alpha && r > 0) v = -search<V>(s, Value(-beta), Value(-alpha), child, newDepth, childPv, hb, false, true);
    } else {
      v = -search<V>(s, Value(-alpha - 1), Value(-alpha), child, newDepth - r, childPv, hb, !cutNode, true);
      if (v > alpha && r != 0)
        v = -search<V>(s, Value(-alpha - 1), Value(-alpha), child, newDepth, childPv, hb, !cutNode, true);
      if (alpha < v && v < beta)
        v = -search<V>(s, Value(-beta), Value(-alpha), child, newDepth, childPv, hb, false, true);
    }
    // A stopped search returns meaningless zeros: nothing of it may reach the table.
    if (s.stop.load(std::memory_order_relaxed)) return 0;
    searchedAny = true;

    // Beta cutoff: the move refutes the opponent's last one; remember it for ordering.
    if (v >= beta) {
      updateStatistics(pos, hb, m, depth, moveIndex);
      if (!excludedMove) storeTable<V>(slot, pos.hashKey, valueToTT(Value(v), ply), BOUND_LOWER, depth, m, nodeEval);
      return Value(v);
    }
    firstSearched = true;

    // New best move: it raises alpha and its line becomes the node's variation.
    if (v > bestValue) {
      bestValue = Value(v);
      if (v > alpha) {
        pv[0] = m;
        for (int i = 0; i < PV_LENGTH - 1; ++i) pv[i + 1] = childPv[i];
        bound = BOUND_EXACT;
        alpha = Value(v);
        bestIndex = moveIndex;
      }
    }
  }

  // Result: the node failed low or found an exact score. A node whose moves were all
  // pruned, excluded or illegal has legal moves (the game-state test found them), so
  // it fails low at alpha rather than reporting a mate.
  if (!searchedAny) bestValue = alpha;
  if (bestIndex >= 0) updateStatistics(pos, hb, pv[0], depth, bestIndex);
  if (!excludedMove) storeTable<V>(slot, pos.hashKey, valueToTT(bestValue, ply), bound, depth, pv[0], nodeEval);
  return bestValue;
}

template Value search<Variant::SINGLE>(Search&, Value, Value, Position&, int, Move*, HistoryBlock&, bool, bool, Move);
template Value search<Variant::SHARED_MAIN>(Search&, Value, Value, Position&, int, Move*, HistoryBlock&, bool, bool,
                                            Move);
template Value search<Variant::HELPER>(Search&, Value, Value, Position&, int, Move*, HistoryBlock&, bool, bool, Move);
