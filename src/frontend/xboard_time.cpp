/*
 * Turns time-command words into numbers and a search's time control into its limits. searchLimits
 * passes the clock, move time and increment through clockUnits, so the limits share one unit,
 * milliseconds or nodes.
 */
#include "frontend/xboard_time.h"

#include <algorithm>
#include <limits>

#include "util/number.h"

namespace cecp {

std::optional<int32_t> secondsToMs(const std::string& word) {
  double seconds = -1;
  // The negated test also refuses NaN, which fails every ordered comparison.
  if (!parseNumber(word, seconds) || !(seconds >= 0)) return std::nullopt;
  // Capped while still a double, since casting an out-of-range value is undefined.
  return int32_t(std::min(seconds * 1000.0, double(std::numeric_limits<int32_t>::max())));
}

std::optional<Level> parseLevel(const std::vector<std::string>& words) {
  int32_t moves = -1;
  if (words.size() < 4 || !parseNumber(words[1], moves) || moves < 0) return std::nullopt;
  auto increment = secondsToMs(words[3]);
  if (!increment) return std::nullopt;
  return Level{moves, *increment};
}

// With 5 plies and White to move, Black made 3 and White 2.
int32_t movesOfSide(int32_t plies, Color toMove, Color side) {
  if (plies <= 0) return 0;
  // The last ply was made by the side not to move; the plies alternate before it.
  return side != toMove ? (plies + 1) / 2 : plies / 2;
}

int32_t clockUnits(int64_t ms, int32_t nodeRate) {
  constexpr int64_t MIN = std::numeric_limits<int32_t>::min(), MAX = std::numeric_limits<int32_t>::max();
  // Clamping first keeps the product below within 64 bits.
  ms = std::clamp(ms, MIN, MAX);
  if (nodeRate <= 0 || ms <= 0) return int32_t(ms);
  // 1 ms at 100 nodes a second truncates to 0 and is raised to 1, so searchLimits does not take it
  // for a flagged clock.
  return int32_t(std::clamp<int64_t>(ms * nodeRate / 1000, 1, MAX));
}

SearchLimits searchLimits(const TimeControlState& s) {
  SearchLimits limits{.depth = s.depthLimit, .start = s.start, .ponder = s.ponder};
  const int32_t rate = std::max(s.nodeRate, 0);
  const int32_t clock = s.ownClock ? clockUnits(*s.ownClock, rate) : 0;
  const int32_t moveTime = clockUnits(s.moveTime, rate);
  if (s.analyzing || (!s.ownClock && s.moveTime <= 0)) {
    limits.mode = TIME_INFINITE;
  } else if (s.ownClock && clock <= 0) {
    // A flagged clock: the first iteration's move, at once.
    limits.mode = TIME_DEPTH;
    limits.depth = std::min(s.depthLimit, 1);
  } else if (s.moveTime > 0) {
    limits.mode = TIME_FIXED;
    limits.time = s.ownClock ? std::min(moveTime, clock) : moveTime;
    if (rate > 0) limits.nodes = limits.time;
  } else {
    limits.mode = TIME_CLOCK;
    limits.time = clock;
    limits.increment = clockUnits(s.increment, rate);
    const int32_t mps = s.movesPerSession;
    // At 40 moves a session, 45 made leave 40 - 5 = 35; after exactly 40 it is 40 again, never 0.
    limits.movesToGo = mps > 0 ? mps - std::max(s.ownMovesPlayed, 0) % mps : 30;
  }
  // One node to the millisecond of the converted clock.
  if (rate > 0 && (limits.mode == TIME_FIXED || limits.mode == TIME_CLOCK)) limits.nodesTime = 1;
  return limits;
}

}  // namespace cecp
