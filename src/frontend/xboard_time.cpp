#include "frontend/xboard_time.h"

#include <algorithm>
#include <limits>

#include "search/timeman.h"
#include "util/number.h"

namespace cecp {

std::optional<int32_t> secondsToMs(const std::string& word) {
  double seconds = -1;
  if (!parseNumber(word, seconds) || !(seconds >= 0)) return std::nullopt;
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
                          int64_t ownClock, int32_t increment, int32_t depthLimit) {
  SearchLimits limits{};
  limits.timeMode = analyzing ? TIME_INFINITE : moveTime > 0 ? TIME_FIXED : TIME_CLOCK;
  limits.depthLimit = depthLimit;
  limits.ownTime =
      int32_t(std::clamp<int64_t>(ownClock, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  limits.increment = increment;
  limits.movesToGo = movesPerSession > 0 ? movesPerSession - int32_t(movesPlayed % size_t(movesPerSession)) : 30;
  return limits;
}

}  // namespace cecp
