// Helper threads: each runs its own iterative deepening over the root with its own
// ordering tables (counter moves included) and pawn cache; they share only the
// transposition table and the stop flag with the main thread, and never print or read
// the clock. Each counts its own nodes, and leaves its deepest completed iteration for
// the main thread.
#include <algorithm>

#include "eval/pawns.h"
#include "search/node.h"

namespace {

// Threads that may search one iteration depth at once: beyond that a helper moves on
// to the next depth, so that the threads spread over the current depth and the ones
// after it instead of repeating each other's work. A quarter of the threads: with four,
// each depth has one searcher (time to depth 18 at four threads: 25% less than with two;
// in games at four threads the two schedules were level).
int crowdLimit(int threads) { return std::max(1, threads / 4); }

}  // namespace

void helperMain(Search* s, HelperThread* helper, HelperPlan plan) {
  HelperThread& h = *helper;
  // Woken only after the search has ended (many threads on few processors): nothing to
  // search, and no time to spend on its tables. They age for this search at its next.
  if (s->stop.load(std::memory_order_relaxed)) {
    h.agesOwed = std::min(h.agesOwed + 1, 16);
    return;
  }
  borrowPawnCache(h.pawns);
  if (h.clearBeforeUse)
    clearStatistics(h.block);
  else
    ageStatistics(h.block, h.agesOwed + 1);
  h.clearBeforeUse = false;
  h.agesOwed = 0;
  h.block.evalCache.clear();  // its draw values were those of the previous root side

  Move pv[PV_LENGTH] = {};
  const Position& root = s->rootPosition.get();
  ValuedMove* moves = h.rootMoves;
  const int count = h.rootMoveCount;
  const int maxDepth = plan.maxDepth;
  const int crowd = crowdLimit(plan.threads);
  int g = plan.center;
  for (int d = 1; d <= maxDepth && !s->stop.load(std::memory_order_relaxed); ++d) {
    while (d < maxDepth && s->searchersAt[d].load(std::memory_order_relaxed) >= crowd) ++d;
    s->searchersAt[d].fetch_add(1, std::memory_order_relaxed);
    // The main thread's aspiration windows, around this helper's own last score.
    AspirationWindow w{-VALUE_MATE, VALUE_MATE, 20};
    if (d >= 5 && std::abs(g) < 10000)
      w = {std::max(g - w.delta, -int(VALUE_INFINITE)), std::min(g + w.delta, int(VALUE_INFINITE)), w.delta};
    for (;;) {
      Value v = searchRoot<Variant::HELPER>(*s, root, Value(w.alpha), Value(w.beta), d, moves, count, 0, pv, h.block);
      sortByScore(moves + 1, moves + count);
      if (s->stop.load(std::memory_order_relaxed)) break;
      if (w.alpha < v && v < w.beta) {
        g = v;
        h.completedDepth = d;
        h.score = v;
        std::copy(pv, pv + PV_LENGTH, h.pv);
        // The requested depth is reached: the main thread answers with this line.
        if (d == maxDepth && plan.endsAtDepth) s->stop.exchange(true);
        break;
      }
      w = widenWindow(w, v);
    }
    s->searchersAt[d].fetch_sub(1, std::memory_order_relaxed);
  }
  returnPawnCache(h.pawns);
}

void Search::startHelpers(Value center) {
  for (auto& c : searchersAt) c.store(0, std::memory_order_relaxed);
  // The pool follows the thread count at the first search after it changed.
  if (helpers.size() != helperCount) helpers.resize(helperCount);
  const int depthLimit = std::min<int>(timeManager.depthLimit, MAX_PLY + 1);
  const HelperPlan plan{helpers.size() + 1, center, depthLimit, multiPV == 1 && depthLimit <= MAX_PLY};
  for (int i = 0; i < helpers.size(); ++i) {
    HelperThread& h = helpers.slot(i);
    // Its counts of this search, zero even if it wakes too late to search.
    helperNodes(h.block).store(0, std::memory_order_relaxed);
    h.block.cutoffCount = h.block.cutoffIndexSum = h.block.firstMoveCutoffs = 0;
    h.completedDepth = 0;
    // Its copy of the root moves, made before it wakes, while no one else writes the list.
    std::copy(rootMoves, rootMoves + rootMoveCount, h.rootMoves);
    h.rootMoveCount = rootMoveCount;
  }
  helpersRun = helpers.size();
  helpers.start(plan);
}

void Search::waitForHelpers() { helpers.wait(); }

uint64_t Search::totalNodes() const {
  uint64_t n = nodes;
  for (int i = 0; i < helpersRun; ++i) n += helperNodes(helpers.slot(i).block).load(std::memory_order_relaxed);
  return n;
}

Search::Cutoffs Search::cutoffs() const {
  Cutoffs c;
  auto add = [&c](const HistoryBlock& b) {
    c.count += b.cutoffCount;
    c.indexSum += b.cutoffIndexSum;
    c.firstMove += b.firstMoveCutoffs;
  };
  add(*historyBlock);
  for (int i = 0; i < helpersRun; ++i) add(helpers.slot(i).block);
  return c;
}

// The helper, once every helper has ended, that completed the deepest iteration beyond
// the main thread's (the better score among equals); null when none did.
const HelperThread* Search::deeperHelper() const {
  const HelperThread* best = nullptr;
  for (int i = 0; i < helpersRun; ++i) {
    const HelperThread& h = helpers.slot(i);
    if (!h.pv[0] || h.completedDepth <= mainCompletedDepth) continue;
    if (!best || h.completedDepth > best->completedDepth ||
        (h.completedDepth == best->completedDepth && h.score > best->score))
      best = &h;
  }
  return best;
}

// A helper that completed a deeper iteration than the main thread has the better
// answer: its line becomes the search's, reported as that depth's line.
void Search::adoptDeeperHelperResult() {
  const HelperThread* best = deeperHelper();
  if (!best) return;
  std::copy(best->pv, best->pv + PV_LENGTH, rootPV);
  bestMove = best->pv[0];
  bestScore = best->score;
  iterationDepth = best->completedDepth;
  elapsed = std::max<int64_t>(1, currentTime() - timeManager.start);
  reportLine(0, InfoBound::EXACT);
}
