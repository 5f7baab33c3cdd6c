// The XBoard time control: reading "level" and "st", and the limits of one search
// from the time control, the engine's clock and the game so far.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/session.h"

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

// What one search is set up from: the time control of "level", "st" and "sd", and
// the game as it stands.
struct TimeControlState {
  bool analyzing = false;
  int32_t moveTime = 0;         // ms per move ("st"); 0: none
  int32_t movesPerSession = 0;  // 0: no session
  int32_t increment = 0;        // ms
  int32_t depthLimit = 128;
  int32_t ownMovesPlayed = 0;                      // the engine's side's moves in this game
  std::optional<int64_t> ownClock = std::nullopt;  // ms, as last reported by "time"; nothing before the first
  int64_t start = currentTime();                   // when the search's time started
  bool ponder = false;
  int32_t nodeRate = 0;  // "nps": a second of the clock is this many nodes; 0: the clock is time
};

// Analysis searches without deadlines. A move time gives that time per move, cut to
// the engine's clock when one was reported. A clock is shared out over the moves to
// go: the session's moves the engine's side has still to make, or 30. An own clock at
// or below zero answers after the first iteration; no clock at all and no move time
// searches until told to move. With a node rate the clock, the move time and the
// increment count nodes instead (at least one for any time left): the time manager
// shares them out in its nodes-time mode, and a move time is that many nodes.
SearchLimits searchLimits(const TimeControlState& state);

// Milliseconds of the clock in the units the time manager is given: themselves, or
// with a node rate (nodes per second) that many nodes, at least one when positive;
// within the 32-bit range.
int32_t clockUnits(int64_t ms, int32_t nodeRate);

// The moves of `side` among the last `plies` plies of a game whose side to move is now `toMove`.
int32_t movesOfSide(int32_t plies, Color toMove, Color side);

}  // namespace cecp
