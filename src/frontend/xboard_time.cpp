/*
 * Turns time-control words into milliseconds and move counts, and combines such values with the
 * clock into the limits of one search.
 */
#include "frontend/xboard_time.h"

#include <algorithm>
#include <limits>

#include "util/number.h"

namespace cecp {

std::optional<int32_t> secondsToMs(const std::string& word) {
  double seconds = -1;
  // The negated comparison also rejects NaN, which a plain test for seconds < 0 would let through.
  if (!parseNumber(word, seconds) || !(seconds >= 0)) return std::nullopt;
  // Capped while still a double, since converting an out-of-range double to int32_t is undefined.
  return int32_t(std::min(seconds * 1000.0, double(std::numeric_limits<int32_t>::max())));
}

std::optional<Level> parseLevel(const std::vector<std::string>& words) {
  int32_t moves = -1;
  if (words.size() < 4 || !parseNumber(words[1], moves) || moves < 0) return std::nullopt;
  auto increment = secondsToMs(words[3]);
  if (!increment) return std::nullopt;
  return Level{moves, *increment};
}

SearchLimits searchLimits(bool analyzing, int32_t moveTime, int32_t movesPerSession, size_t movesPlayed,
                          int64_t ownClock, int32_t increment, int32_t depthLimit, bool ponder) {
  // With movesPerSession 40 and movesPlayed 85, 85 % 40 = 5 leaves 35 to go; at 80 the full 40
  // return, never 0.
  const int32_t played = movesPerSession > 0 ? int32_t(movesPlayed % size_t(movesPerSession)) : 0;
  return {.mode = analyzing      ? TIME_INFINITE
                  : moveTime > 0 ? TIME_FIXED
                                 : TIME_CLOCK,
          .depth = depthLimit,
          .time = int32_t(
              std::clamp<int64_t>(ownClock, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())),
          .increment = increment,
          .movesToGo = movesPerSession > 0 ? movesPerSession - played : 30,
          .start = currentTime(),
          .ponder = ponder};
}

}  // namespace cecp
