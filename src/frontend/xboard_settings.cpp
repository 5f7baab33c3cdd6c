// The commands that set the clocks, the time control and the engine's options, and
// the time control handed to each search.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>

#include "eval/draw.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "frontend/output.h"
#include "frontend/xboard.h"
#include "search/transposition_table.h"
#include "settings/options.h"

namespace cecp {

namespace {

constexpr int MAX_HELPERS = 255;
constexpr int MAX_CONTEMPT = 5000;

// A whole word as a number; anything else (text, trailing characters, out of range)
// gives nothing, and the command treats the value as absent.
template <typename T>
std::optional<T> number(const std::string& word) {
  T value{};
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> argument(const std::vector<std::string>& words, size_t index) {
  return index < words.size() ? number<T>(words[index]) : std::nullopt;
}

// Seconds, possibly fractional, as whole milliseconds (truncated), within the 32-bit range.
std::optional<int32_t> secondsToMs(const std::string& word) {
  auto seconds = number<double>(word);
  if (!seconds || !(*seconds >= 0)) return std::nullopt;
  return int32_t(std::min(*seconds * 1000.0, double(std::numeric_limits<int32_t>::max())));
}

std::string joinFrom(const std::vector<std::string>& words, size_t first) {
  std::string text;
  for (size_t i = first; i < words.size(); ++i) text += (i > first ? " " : "") + words[i];
  return text;
}

// The call point of the tablebase prober: loads the tables of the "SyzygyPath"
// option and returns the largest piece count found. Nothing while the engine is
// built without a prober.
std::optional<int> loadTablebases() { return std::nullopt; }

}  // namespace

void XBoard::setTime(const Words& words, bool own) {
  auto centiseconds = argument<int32_t>(words, 1);
  if (!centiseconds) return;
  const int64_t ms = int64_t(*centiseconds) * 10;
  clocks[own ? engineColor : opponent(engineColor)] = ms;
  if (own && engineState == Pondering) {
    // The clock after a ponder hit cannot be longer than what is left now.
    const int64_t latest = currentTime() + ms - moveOverhead;
    if (latest < engine->timeManager.hardDeadline) engine->timeManager.hardDeadline = latest;
  }
}

// "level MPS BASE INC": BASE ("5" or "0:30") is not used, the clock comes from "time".
void XBoard::setLevel(const Words& words) {
  auto moves = argument<int32_t>(words, 1);
  auto inc = words.size() > 3 ? secondsToMs(words[3]) : std::nullopt;
  if (!moves || *moves < 0 || !inc) return;
  movesPerSession = *moves;
  increment = *inc;
  moveTime = 0;
}

void XBoard::setMoveTime(const Words& words) {
  auto ms = words.size() > 1 ? secondsToMs(words[1]) : std::nullopt;
  if (!ms) return;
  moveTime = *ms;
  increment = 0;
  movesPerSession = 0;
}

// A depth below 1 would leave the engine without a move to play.
void XBoard::setDepth(const Words& words) {
  if (auto depth = argument<int32_t>(words, 1)) depthLimit = std::clamp(*depth, 1, 128);
}

void XBoard::setMemory(Lock& lock, const Words& words) {
  auto mb = argument<int32_t>(words, 1);
  if (!mb || *mb < 1) return;
  quiesce(lock);
  settings::setOption("Hash", std::to_string(*mb));
}

// The helper threads of the following searches; the "Threads" option keeps its value.
void XBoard::setCores(Lock& lock, const Words& words) {
  auto cores = argument<int32_t>(words, 1);
  if (!cores) return;
  quiesce(lock);
  helperCount = std::clamp(*cores - 1, 0, MAX_HELPERS);
}

// Contempt from the two ratings, written straight into the evaluation's value.
void XBoard::setRating(Lock& lock, const Words& words) {
  auto own = argument<int32_t>(words, 1), opponentRating = argument<int32_t>(words, 2);
  if (!own || !opponentRating) return;
  const int64_t difference = int64_t(*own ? *own : 2700) - int64_t(*opponentRating ? *opponentRating : 2000);
  quiesce(lock);
  contempt = int16_t(std::clamp<int64_t>(difference / 10, -MAX_CONTEMPT, MAX_CONTEMPT));
}

void XBoard::setEgtPath(Lock& lock, const Words& words) {
  if (words.size() < 3) return;
  quiesce(lock);
  settings::setOption("SyzygyPath", joinFrom(words, 2));
  auto men = loadTablebases();
  if (!men) return;
  if (*men < 3) {
    std::cout << OutputSync::Lock << "Couldn't find any Tablebase files!!" << std::endl << OutputSync::Unlock;
    lock.unlock();
    shutdown();
    std::exit(1);
  }
  buildMaterialTable();
}

// "option NAME[=VALUE]" for the options announced by "protover".
void XBoard::setXBoardOption(Lock& lock, const Words& words) {
  const std::string text = joinFrom(words, 1);
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
  auto integer = number<int32_t>(value);

  if (name == "Clear Hash") {
    quiesce(lock);
    transpositionTable.clear();
    clearPawnCache();
    engine->perSearchReset();
  } else if (name == "MultiPV") {
    if (!integer) return;
    quiesce(lock);
    engine->multiPV = std::max(1, *integer);
  } else if (name == "Contempt") {
    if (!integer) return;
    quiesce(lock);
    contempt = int16_t(std::clamp(*integer, -MAX_CONTEMPT, MAX_CONTEMPT));
  } else if (name == "BookFile") {
    quiesce(lock);
    settings::setOption("BookFile", value);
    if (settings::getString("BookFile").empty()) settings::setOption("OwnBook", "false");
  } else if (name == "OwnBook") {
    quiesce(lock);
    settings::setOption("OwnBook", value == "1" ? "true" : "false");
  } else if (name == "MoveOverhead") {
    // Read only while a search is set up or re-armed, both under the lock held here.
    if (integer) moveOverhead = std::clamp(*integer, 0, 60000);
  } else if (name == "SyzygyProbeDepth") {
    if (!integer) return;
    quiesce(lock);
    syzygyProbeDepth = *integer;
  }
}

void XBoard::setupTimeControl(bool ponder) {
  const int64_t start = currentTime();
  const int timeMode = mode == Analyze ? TIME_INFINITE : moveTime > 0 ? TIME_FIXED : TIME_CLOCK;
  const int movesToGo = movesPerSession > 0 ? movesPerSession - int(moveHistory.size() % movesPerSession) : 30;
  const int64_t own = std::clamp<int64_t>(clocks[engineColor], std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max());
  engine->timeManager.initialise(timeMode, depthLimit, UNLIMITED, int(own), increment, movesToGo, start, ponder, 0);
}

}  // namespace cecp
