#include "search/search.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "eval/draw.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/wdl.h"
#include "search/node.h"
#include "search/tablebase_hooks.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"

int helperCount = 0;
int syzygyProbeDepth = 8;

namespace {

SearchReporter silent;

}  // namespace

Search::Search() : reporter(&silent), historyBlock(std::make_unique<HistoryBlock>()) {}

Search::~Search() {
  stop = true;
  helpers.resize(0);
}

void Search::perSearchReset() {
  bestMove = MOVE_NONE;
  bestScore = 0;
  nodes = qnodes = 0;
  nextLimitCheck = 0;
  helpersRun = 0;
  selDepth = 0;
  stop = false;
  pondering = false;
  holdResult = false;
  ageStatistics(*historyBlock);
  searchMoves.clear();
  std::fill(std::begin(rootPV), std::end(rootPV), MOVE_NONE);
}

void Search::newGameReset() {
  perSearchReset();
  clearStatistics(*historyBlock);
  for (int i = 0; i < helpers.size(); ++i) helpers.slot(i).clearBeforeUse = true;
}

void Search::checkLimits() {
  if (stop.load(std::memory_order_relaxed)) return;
  // The first iteration (microseconds) always completes: every answer is a searched move.
  if (iterationDepth <= 1) {
    nextLimitCheck = nodes + 1;
    return;
  }
  // The clock at every 1024th node of the main thread (well under a millisecond), so
  // that a short fixed move time is kept to within its small reserve.
  if ((nodes & (CLOCK_CHECK_NODES - 1)) == 0 &&
      currentTime() >= timeManager.hardDeadline.load(std::memory_order_relaxed)) {
    stop.exchange(true);
    return;
  }
  uint64_t next = (nodes | (CLOCK_CHECK_NODES - 1)) + 1;
  if (timeManager.nodeLimit != UNLIMITED) {
    const uint64_t total = totalNodes();
    const uint64_t limit = uint64_t(std::max<int64_t>(timeManager.nodeLimit, 0));
    if (total >= limit) {
      stop.exchange(true);
      return;
    }
    // The threads count at about the same pace, but not exactly: the next look comes
    // when their sum may have covered half of what is left.
    next = std::min(next, nodes + std::max<uint64_t>(1, (limit - total) / uint64_t(2 * (helpersRun + 1))));
  }
  nextLimitCheck = next;
}

ValuedMove Search::think(const Position& position) {
  std::lock_guard<std::mutex> lock(thinkLock);
  elapsed = 1;
  ponderMove = MOVE_NONE;
  iterationDepth = 0;  // until the first iteration starts (a root without moves reports depth 0)

  // A private root copy and its legal moves.
  rootPosition.assign(position);
  Position& root = rootPosition.get();
  root.pliesFromRoot = 0;
  rootSide = position.sideToMove;
  historyBlock->evalCache.clear();  // its draw values were those of the previous root side
  transpositionTable.advanceGeneration();
  root.generateLegal();
  rootMoveCount = root.moveCount - 1;
  std::copy(root.moves, root.moves + root.moveCount, rootMoves);
  // Every answer is built from this request's lines alone: a line left by the previous
  // search would name a move of another position.
  std::fill(std::begin(rootPV), std::end(rootPV), MOVE_NONE);
  std::fill(std::begin(firstLinePV), std::end(firstLinePV), MOVE_NONE);
  tableShared = false;
  tbHits = 0;
  // Every path below searches with this request's probing rule, the forced move's too;
  // the root filter may switch it off again.
  useTablebases = tb::maxMen() > 0;
  helpersRun = 0;
  mainCompletedDepth = 0;
  nextLimitCheck = 0;  // the first node looks at the limits
  // A weaker level searches its lines on one thread, within its node budget.
  searchedLines = strength.limited ? std::max<int32_t>(multiPV, strength.lines) : multiPV;
  completeLineCount = 0;
  if (strength.limited) timeManager.capNodes(strength.nodes);

  // Nothing to search: no legal move, or only one.
  if (rootMoveCount <= 0) {
    bestMove = MOVE_NONE;
    bestScore = 0;
    reportLine(0, InfoBound::NO_MOVE);
    reporter->event(SearchEvent::NO_LEGAL_MOVE);
    waitWhilePondering();
    return makeValuedMove(bestMove, bestScore);
  }
  const bool forced = rootMoveCount == 1;
  if (forced) {
    bestMove = moveOf(rootMoves[0]);
    bestScore = scoreOf(rootMoves[0]);
    timeManager.singleLegalMove = true;  // before pondering is read: see TimeManager::ponderHit
    reporter->event(SearchEvent::ONLY_ONE_MOVE);
  }
  if (forced && answersAtOnce()) {
    // In timed play the forced move goes back at once, with the score of a short search.
    iterate(0, std::min<int>(timeManager.depthLimit, FORCED_MOVE_DEPTH), false);
    stop = true;
    if (rootPV[0]) reportLine(0, InfoBound::EXACT);
  } else if (forced || !playBookMove()) {
    // Root moves, restricted to the legal ones among the requested search moves.
    if (!searchMoves.empty()) {
      int n = 0;
      for (Move m : searchMoves) {
        bool legal =
            std::any_of(root.moves, root.moves + rootMoveCount, [m](ValuedMove vm) { return moveOf(vm) == m; });
        bool seen = std::any_of(rootMoves, rootMoves + n, [m](ValuedMove vm) { return moveOf(vm) == m; });
        if (legal && !seen) rootMoves[n++] = makeValuedMove(m, 0);
      }
      if (n > 0) rootMoveCount = n;
      searchMoves.clear();
    }
    // Tablebases at the root: their filter may leave one move, played at once.
    Value center;
    const bool decided = tablebaseRoot(*this, root, center);
    if (!decided) std::fill(std::begin(rootPV), std::end(rootPV), MOVE_NONE);

    // Depth 0: only the static evaluation, held back like any answer.
    if (!decided && timeManager.depthLimit == 0) {
      bestMove = MOVE_NONE;
      bestScore = root.evaluate();
      reporter->staticEvaluation(bestScore, wdlMaterial(root));
      waitWhilePondering();
      return makeValuedMove(bestMove, bestScore);
    }

    // The search proper: helpers beside the main thread's iterative deepening. The main
    // thread takes its pawn cache before the helpers take theirs.
    if (!decided) {
      reservePawnCache();
      if (!strength.limited) startHelpers(center);
      tableShared = helpers.searching();
      iterate(center, timeManager.depthLimit, true);
      stop = true;
      waitForHelpers();
      if (multiPV == 1) adoptDeeperHelperResult();
    }
  }

  // A ponder search (or an analysis) does not answer before the front end says so.
  waitWhilePondering();

  // The variation's first move is the answer.
  if (searchedLines > 1 && firstLinePV[0]) {
    std::copy(std::begin(firstLinePV), std::end(firstLinePV), rootPV);
    for (int i = 0; i < rootMoveCount; ++i)
      if (moveOf(rootMoves[i]) == rootPV[0]) bestScore = scoreOf(rootMoves[i]);
    bestMove = rootPV[0];
    ponderMove = rootPV[1];
  }
  if (strength.limited && completeLineCount > 0) playChosenLine();
  if (rootPV[0] && rootPV[0] != bestMove) {
    reporter->event(SearchEvent::PV_DIFFERS, rootPV[0], bestMove);
    bestMove = rootPV[0];
  }
  if (!bestMove) {
    bestMove = moveOf(rootMoves[0]);
    bestScore = scoreOf(rootMoves[0]);
  }

  // The helpers have seen the stop flag; they are back in their places before the answer leaves.
  waitForHelpers();
  return makeValuedMove(bestMove, bestScore);
}

// A mate search ends once the best line mates within the moves asked for.
bool Search::provenMate() const {
  const int limit = timeManager.mateLimit;
  // Tablebase wins score just below the mates of the deepest ply: not a mate.
  return limit > 0 && bestScore > VALUE_MATE - MAX_PLY - 1 && mateNumber(bestScore) <= limit;
}

// A forced move in timed play is answered without spending the clock on it. Analysis,
// pondering (until the ponder hit), and depth- or node-limited requests search it in full.
bool Search::answersAtOnce() const {
  const int mode = timeManager.mode;
  const bool timed = mode >= TIME_SUDDEN_DEATH && mode <= TIME_FIXED;
  return timed && !pondering.load() && !holdResult.load();
}

void Search::waitWhilePondering() {
  bool announced = false;
  while (pondering.load() || holdResult.load()) {
    if (pondering.load() && !announced) {
      reporter->event(SearchEvent::WAITING_FOR_OPPONENT);
      announced = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

AspirationWindow widenWindow(AspirationWindow w, int v) {
  const int mid = (w.alpha + w.beta) / 2;
  if (v >= w.beta) {
    w.alpha = mid;
    w.beta = std::min(v + w.delta, int(VALUE_INFINITE));
  } else {
    w.alpha = std::max(v - w.delta, -int(VALUE_INFINITE));
    w.beta = mid;
  }
  if (std::abs(v) < 10000) {
    w.delta += w.delta / 4 + 5;
  } else {
    // Near a mate or a won ending the bounds are no guide: search the full window.
    w.alpha = -VALUE_MATE;
    w.beta = VALUE_MATE;
  }
  return w;
}

// Iterative deepening with aspiration windows around the last score, one or more lines.
// Without `report` it prints no information lines; the caller reports the result.
void Search::iterate(Value center, int maxDepth, bool report) {
  int g = center;
  for (int d = 1; d <= maxDepth; ++d) {
    iterationDepth = d;
    searchersAt[d].fetch_add(1, std::memory_order_relaxed);
    int delta = 20;
    for (int j = 0; j < searchedLines && j < rootMoveCount; ++j) {
      int alpha = -VALUE_MATE, beta = VALUE_MATE;
      if (d >= 5 && searchedLines == 1 && std::abs(g) < 10000) {
        alpha = std::max(g - delta, -int(VALUE_INFINITE));
        beta = std::min(g + delta, int(VALUE_INFINITE));
      }
      for (;;) {
        const Position& root = rootPosition.get();
        Value v = sharedTable() ? searchRoot<Variant::SHARED_MAIN>(*this, root, Value(alpha), Value(beta), d, rootMoves,
                                                                   rootMoveCount, j, rootPV, *historyBlock)
                                : searchRoot<Variant::SINGLE>(*this, root, Value(alpha), Value(beta), d, rootMoves,
                                                              rootMoveCount, j, rootPV, *historyBlock);
        sortByScore(rootMoves + j + 1, rootMoves + rootMoveCount);
        // A search stopped before its first move leaves no line; the last one stays.
        if (j == 0 && rootPV[0]) std::copy(std::begin(rootPV), std::end(rootPV), firstLinePV);
        if (stop) break;
        if (alpha < v && v < beta) {
          bestMove = moveOf(rootMoves[j]);
          bestScore = scoreOf(rootMoves[j]);
          g = scoreOf(rootMoves[j]);
          if (j == 0) mainCompletedDepth = d;
          if (strength.limited) keepLine(j);
          break;
        }
        if (report && j < multiPV) reportLine(j, v >= beta ? InfoBound::LOWER : InfoBound::UPPER);
        if (v <= alpha && !pondering) timeManager.failLow = timeManager.lastDepth + 1;
        AspirationWindow w = widenWindow({alpha, beta, delta}, v);
        alpha = w.alpha;
        beta = w.beta;
        delta = w.delta;
      }
      int64_t now = currentTime();
      elapsed = std::max<int64_t>(1, now - timeManager.start);
      if (stop)
        reporter->event(SearchEvent::ITERATION_CANCELLED);
      else if (!timeManager.continueSearch(d, makeValuedMove(bestMove, bestScore), int64_t(totalNodes()), now))
        stop = true;
      else if (j == 0 && provenMate())
        stop = true;
      // Before the search's last line the helpers end, so that it counts all their nodes.
      const bool lastLine = stop || (d == maxDepth && (j + 1 == searchedLines || j + 1 == rootMoveCount));
      if (lastLine && helpers.searching()) {
        stop = true;
        waitForHelpers();
      }
      // An iteration cut short is not shown when a helper's deeper line will be: that
      // line is reported in its place, and the cut one has scores of moves not yet searched.
      const bool replaced = stop && mainCompletedDepth < d && multiPV == 1 && deeperHelper();
      if (report && j < multiPV && !replaced) reportLine(j, InfoBound::EXACT);
      if (stop) break;
    }
    searchersAt[d].fetch_sub(1, std::memory_order_relaxed);
    if (stop) break;
  }
}

// Line `line` of the current iteration is complete; with the last one the level
// chooses from, the iteration's lines replace those of the one before. Lines beyond
// those (the user's MultiPV) are only shown.
void Search::keepLine(int line) {
  const int lines = std::min({int(strength.lines), strength::MAX_LINES, int(rootMoveCount)});
  if (line >= lines) return;
  ScoredLine& kept = pendingLines[line];
  kept.score = scoreOf(rootMoves[line]);
  std::copy(std::begin(rootPV), std::end(rootPV), kept.pv);
  if (line + 1 == lines) {
    std::copy(pendingLines, pendingLines + lines, completeLines);
    completeLineCount = lines;
  }
}

// A weaker level's answer: one of the last complete iteration's lines, picked by its
// margin, the same one for the same position and level.
void Search::playChosenLine() {
  int scores[strength::MAX_LINES];
  for (int i = 0; i < completeLineCount; ++i) scores[i] = completeLines[i].score;
  const uint64_t key = rootPosition.get().hashKey ^ uint64_t(strength.nodes);
  const ScoredLine& line = completeLines[strength::chooseLine(strength, scores, completeLineCount, key)];
  std::copy(std::begin(line.pv), std::end(line.pv), rootPV);
  bestMove = line.pv[0];
  bestScore = line.score;
  ponderMove = line.pv[1];
}

// The move about to be searched at the root: a GUI shows it, or the analysis status.
void Search::reportRootMove(int d, int index, Move m) {
  reporter->rootMove({.depth = d,
                      .index = index,
                      .count = rootMoveCount,
                      .move = m,
                      .start = timeManager.start,
                      .nodes = totalNodes(),
                      .infinite = timeManager.mode == TIME_INFINITE});
}

void Search::reportLine(int line, InfoBound bound) {
  if (!reporter->showsIteration(iterationDepth)) return;
  IterationReport r;
  r.depth = iterationDepth;
  r.selDepth = std::max(selDepth, iterationDepth);
  r.line = line;
  r.score = bestScore;
  r.bound = bound;
  r.nodes = totalNodes();
  r.hashfull = transpositionTable.hashfull();
  r.tbHits = tbHits;
  r.elapsed = elapsed;
  const Position& root = rootPosition.get();
  r.material = wdlMaterial(root);
  r.mated = bound == InfoBound::NO_MOVE && root.inCheck();
  if (pondering && root.lastMove) r.before = root.lastMove;
  r.pvLength = principalVariation(r.pv, iterationDepth);
  reporter->iteration(r);
}

int Search::principalVariation(Move* out, int depth) {
  ponderMove = MOVE_NONE;
  // Two positions used in turn: the variation is only made, never searched.
  PositionBuffer buffer[2];
  buffer[0].assign(rootPosition.get());
  Position* current = &buffer[0].get();
  bool fromTable = false;
  int length = 0;
  for (int i = 0; i < depth && i <= MAX_PLY; ++i) {
    // The stored line first, then what the table knows beyond its end.
    Move m = !fromTable && i < PV_LENGTH ? rootPV[i] : MOVE_NONE;
    if (!m) {
      fromTable = true;
      m = sharedTable() ? transpositionTable.findMoveShared(current->hashKey)
                        : transpositionTable.findMove(current->hashKey);
    }
    if (!m || !current->isPseudoLegal(m)) break;
    Position* next = new (buffer[(i + 1) % 2].bytes) Position(current);
    if (!next->makeMove(m)) break;
    out[length++] = m;
    if (i == 1) ponderMove = m;
    current = next;
  }
  return length;
}
