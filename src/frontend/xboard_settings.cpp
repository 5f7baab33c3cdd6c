// The commands that set the clocks, the time control and the engine's options, and
// the time control handed to each search.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>

#include "eval/draw.h"
#include "eval/pawns.h"
#include "frontend/xboard.h"
#include "frontend/xboard_time.h"
#include "search/transposition_table.h"
#include "settings/options.h"
#include "tablebases/tablebases.h"
#include "util/number.h"
#include "util/output.h"

namespace cecp {

namespace {

constexpr int MAX_HELPERS = 255;
constexpr int MAX_CONTEMPT = 5000;

template <typename T>
std::optional<T> numberOf(const std::string& word) {
  T value{};
  return parseNumber(word, value) ? std::optional<T>(value) : std::nullopt;
}

// A missing word counts as a word that is not a number.
template <typename T>
std::optional<T> argument(const std::vector<std::string>& words, size_t index) {
  return index < words.size() ? numberOf<T>(words[index]) : std::nullopt;
}

std::string joinFrom(const std::vector<std::string>& words, size_t first) {
  std::string text;
  for (size_t i = first; i < words.size(); ++i) text += (i > first ? " " : "") + words[i];
  return text;
}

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

void XBoard::setLevel(const Words& words) {
  auto level = parseLevel(words);
  if (!level) return;
  movesPerSession = level->movesPerSession;
  increment = level->increment;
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

// "egtpath syzygy PATH". A path without tables is reported and leaves tablebases off;
// the engine plays on without them.
void XBoard::setEgtPath(Lock& lock, const Words& words) {
  if (words.size() < 3) return;
  quiesce(lock);
  settings::setOption("SyzygyPath", joinFrom(words, 2));
  tb::setTablebasePath(settings::getString("SyzygyPath"));
}

// "option NAME[=VALUE]" for the options announced by "protover".
void XBoard::setXBoardOption(Lock& lock, const Words& words) {
  const std::string text = joinFrom(words, 1);
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
  const auto integer = numberOf<int32_t>(value);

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
    // Both are read only while a search is set up, under the lock held here.
    settings::setOption("BookFile", value);
    if (settings::getString("BookFile").empty()) settings::setOption("OwnBook", "false");
  } else if (name == "OwnBook") {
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

TimeControlState XBoard::timeControlState(bool ponder, int64_t start) const {
  // The session counts the moves of the engine's side since the game began (at "new"
  // or "setboard"), whoever made them; a ponder search's root already has the
  // predicted reply made, which is the opponent's move and leaves the count as it is.
  return {.analyzing = mode == Analyze,
          .moveTime = moveTime,
          .movesPerSession = movesPerSession,
          .increment = increment,
          .depthLimit = depthLimit,
          .ownMovesPlayed = movesOfSide(gamePlies, Color(position->sideToMove), engineColor),
          .ownClock = clocks[engineColor],
          .start = start,
          .ponder = ponder};
}

void XBoard::setupTimeControl(bool ponder, int64_t start) {
  engine->timeManager.initialise(searchLimits(timeControlState(ponder, start)));
  engine->ownBook = settings::getBool("OwnBook");
  // An option given after "new" (GUIs send them in either order) counts from the next search.
  engine->bookFile = engine->ownBook ? settings::getString("BookFile") : "";
}

// The ponder search was set up with the clock reported before the engine's last move;
// the GUI has reported the clock again with the opponent's move, and the deadlines
// are computed anew from it before the hit moves them to now.
void XBoard::ponderHit() {
  TimeManager& tm = engine->timeManager;
  const SearchLimits limits = searchLimits(timeControlState(true, tm.start));
  TimeManager fresh;
  fresh.initialise(limits);
  tm.savedHard = fresh.savedHard;
  tm.savedSoft = fresh.savedSoft;
  const int64_t now = currentTime();
  ponderHitAt = now;
  tm.ponderHit(now);
  if (limits.mode == TIME_DEPTH) tm.hardDeadline = now;  // the clock has run out: move now
}

}  // namespace cecp
