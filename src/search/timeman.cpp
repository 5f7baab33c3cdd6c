#include "search/timeman.h"

#include <algorithm>

int moveOverhead = 0;

namespace {

// A started iteration stops at this many times the move's target, or at a fifth of the
// clock (1 / (moves to go + 1) when fewer moves remain), whichever comes first.
constexpr int64_t CAP_TARGETS = 5;
constexpr int32_t CAP_SHARE_MOVES = 5;
// A fixed move time keeps back 3 ms and a twentieth of itself for the answer to
// travel, at most 20 ms: the clock's overhead would eat a short move time whole.
constexpr int32_t FIXED_RESERVE_MAX = 20;

int32_t fixedTimeReserve(int32_t time) { return std::min(FIXED_RESERVE_MAX, 3 + std::max(time, 0) / 20); }

}  // namespace

void TimeManager::initialise(const SearchLimits& limits) {
  start = limits.start;
  time = limits.time;
  increment = limits.increment;
  movesToGo = limits.movesToGo;
  nodeLimit = limits.nodes;
  nodeCap = UNLIMITED;
  nodesTime = limits.nodesTime;
  mateLimit = std::max(limits.mate, 0);
  mode = TIME_CLOCK;
  depthLimit = std::min(limits.depth, 128);
  hardDeadline = UNLIMITED;
  softDeadline = UNLIMITED;
  singleLegalMove = false;
  overhead = moveOverhead;
  moveCap = UNLIMITED;

  switch (limits.mode) {
    case TIME_FIXED:
      overhead = fixedTimeReserve(time);
      hardDeadline = start + time - overhead;
      mode = TIME_FIXED;
      break;
    case TIME_DEPTH:
    case TIME_NODES:
    case TIME_INFINITE: mode = limits.mode; break;
    default: allocate(limits.clockGiven);
  }

  if (limits.ponder) {
    // The cap counts from the ponder hit, when the clock starts to run.
    savedHard = hardDeadline;
    savedSoft = softDeadline;
    hardDeadline = UNLIMITED;
    softDeadline = UNLIMITED;
  } else if (moveCap != UNLIMITED) {
    hardDeadline = std::min<int64_t>(hardDeadline, start + moveCap);
  }
}

void TimeManager::capNodes(int64_t nodes) {
  nodeCap = nodes;
  nodeLimit = std::min(nodeLimit, nodes);
}

void TimeManager::allocate(bool clockGiven) {
  // Without own time the search runs until stopped or until the depth limit, unless
  // the request carried a clock: then the own clock is used up (or was never sent)
  // and the first iteration's move goes back at once.
  if (time <= 0 && !clockGiven) {
    mode = TIME_INFINITE;
    return;
  }
  failLow = 0;
  if (movesToGo != 0)
    mode = increment != 0 ? TIME_INCREMENT_AND_MOVES_TO_GO : TIME_MOVES_TO_GO;
  else
    mode = increment != 0 ? TIME_INCREMENT : TIME_SUDDEN_DEATH;
  if (overhead == 0) overhead = 100;
  if (time <= 0) {
    hardDeadline = softDeadline = start;
    if (nodesTime > 0) nodeLimit = 0;
    return;
  }
  int64_t budget = int64_t(time) + int64_t(movesToGo) * increment;
  // The default overhead follows this request's clock, not an earlier one's.
  if (moveOverhead == 0) overhead = int32_t(std::max<int64_t>(100, budget / 1000));

  int64_t hard = std::max(start + time - overhead, start + 10);
  int64_t soft = movesToGo > 1 ? std::min((hard + start) / 2, start + budget / movesToGo) : hard;
  // Without increment the last third of the clock is kept for the moves to come. The
  // floor applies after that: a tiny clock must not put the deadline before the start.
  if (increment == 0 && movesToGo > 1) hard = std::max(hard - time / 3, start + 10);
  // An iteration started in time (after cheap ones, seeded by the table) can run far
  // beyond the target: it is stopped at a few times the target or at a share of the
  // clock, never before the target of a move with others to follow in the session.
  // The last move before the control keeps half its clock. The hard deadline stays
  // the last resort.
  const int32_t shareMoves = movesToGo > 0 ? std::min(movesToGo + 1, CAP_SHARE_MOVES) : CAP_SHARE_MOVES;
  moveCap = time / shareMoves;
  if (movesToGo > 1) {
    const int64_t target = soft - start;
    moveCap = std::max(std::min(CAP_TARGETS * target, moveCap), target);
  }
  moveCap = std::max<int64_t>(moveCap, 10);
  hardDeadline = hard;
  softDeadline = soft;
  if (nodesTime > 0) nodeLimit = std::min(hard - start, moveCap) * nodesTime;
}

// How many times the time spent so far must still fit before the soft deadline
// for a new iteration to start: more when the best move and score have settled,
// less after a root fail-low.
double TimeManager::iterationFactor() const {
  int d = lastDepth;
  double f = 2.0;
  if (d > 3) {
    auto move = [&](int depth) { return moveOf(bestAt[depth - 1]); };
    auto score = [&](int depth) { return scoreOf(bestAt[depth - 1]); };
    if (move(d) == move(d - 1) && move(d - 1) == move(d - 2) && score(d) == score(d - 1)) f = 3.0;
  }
  if (failLow > 0) f *= 0.5;
  return f;
}

bool TimeManager::continueSearch(int depth, ValuedMove best, int64_t nodes, int64_t now) {
  std::lock_guard<std::mutex> guard(historyLock);
  lastDepth = depth;
  lastIterationEnd = now;
  if (depth >= 1 && depth <= 128) {
    bestAt[depth - 1] = best;
    nodesAt[depth - 1] = nodes;
    elapsedAt[depth - 1] = now - start;
  }

  if (now >= hardDeadline || nodes >= nodeLimit) return false;

  switch (mode) {
    case TIME_FIXED: return nodesTime == 0 ? now < hardDeadline : nodes < (hardDeadline - start) * nodesTime;
    case TIME_INFINITE: return true;
    case TIME_DEPTH: return depth < depthLimit;
    default: break;
  }

  double f = iterationFactor();
  int64_t soft = softDeadline;
  if (soft == UNLIMITED) return true;  // node-limited: only the node limit ends it
  if (nodesTime == 0) {
    if (now >= soft) return false;
    return start + int64_t(double(now - start) * f) <= soft;
  }
  // The nodes count as the clock: the nodes so far, times the factor, must fit the
  // soft budget (the clock's pace says nothing about a budget of nodes).
  if (nodes >= (soft - start) * nodesTime) return false;
  return double(nodes) * f <= double(soft - start) * nodesTime;
}

void TimeManager::ponderHit(int64_t now) {
  std::lock_guard<std::mutex> guard(historyLock);
  // The clock starts running at the ponder hit, so the kept hard deadline moves by
  // the time spent pondering. An unlimited one stays unlimited (no overflow).
  if (savedHard != UNLIMITED) hardDeadline = std::min<int64_t>(hardDeadline, savedHard + (now - start) - overhead);
  if (moveCap != UNLIMITED) hardDeadline = std::min<int64_t>(hardDeadline, now + moveCap);
  softDeadline = savedSoft;
  if (mode != TIME_FIXED && now - lastIterationEnd < 2 * (lastIterationEnd - start)) {
    if (start + int64_t(double(lastIterationEnd - start) * iterationFactor()) >= softDeadline) hardDeadline = now;
  }
  if (nodesTime > 0 && hardDeadline != UNLIMITED) nodeLimit = std::min(nodeCap, (hardDeadline - start) * nodesTime);
  if (singleLegalMove && mode >= TIME_SUDDEN_DEATH && mode <= TIME_FIXED) hardDeadline = now;
}
