// The XBoard time control: reading "level" and "st", and the limits of one search
// from the time control, the engine's clock and the game so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/timeman.h"

namespace cecp {

// Seconds, possibly fractional ("0.5"), as whole milliseconds (truncated) within the
// 32-bit range; nothing for a word that is not a non-negative number.
std::optional<int32_t> secondsToMs(const std::string& word);

// "level MPS BASE INC": moves per session and the increment in milliseconds. BASE
// ("5" or "0:30") is not used: the clock comes from "time". Nothing when MPS is not a
// non-negative integer or INC not a non-negative number of seconds.
struct Level {
  int32_t movesPerSession;
  int32_t increment;
};
std::optional<Level> parseLevel(const std::vector<std::string>& words);

// Analysis searches without deadlines; a move time selects the fixed-time mode, whose
// time is the engine's clock; otherwise the clock is shared out over the moves to go:
// the moves left in the session (the history counts the moves of both sides), or 30.
// The node limit stays unlimited and the "Nodestime" option unused; start is now.
SearchLimits searchLimits(bool analyzing, int32_t moveTime, int32_t movesPerSession, size_t movesPlayed,
                          int64_t ownClock, int32_t increment, int32_t depthLimit, bool ponder);

}  // namespace cecp
