// The commands that set the clocks, the time control and the engine's options, and
// the time control handed to each search.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>

#include "frontend/xboard.h"
#include "frontend/xboard_time.h"
#include "util/number.h"
#include "util/output.h"

namespace cecp {

namespace {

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
    session.limitDeadline(currentTime() + clockUnits(ms, nodeRate) - session.moveOverhead());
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

// "nps N": N nodes for each second of the clock from the next search on; 0 for time.
void XBoard::setNodeRate(const Words& words) {
  if (auto rate = argument<int32_t>(words, 1); rate && *rate >= 0) nodeRate = *rate;
}

// A depth below 1 would leave the engine without a move to play.
void XBoard::setDepth(const Words& words) {
  if (auto depth = argument<int32_t>(words, 1)) depthLimit = std::clamp(*depth, 1, 128);
}

void XBoard::changeOption(Lock& lock, engine::OptionId id, const std::optional<std::string>& value) {
  engine::changeOption(&session, id, value, [this, &lock](const engine::OptionRow& row) {
    if (row.timing != engine::Timing::NEXT_SEARCH) holdEngineThread(lock);
  });
}

void XBoard::setMemory(Lock& lock, const Words& words) {
  if (auto mb = argument<int32_t>(words, 1); mb && *mb >= 1) changeOption(lock, engine::OptionId::HASH, words[1]);
}

void XBoard::setCores(Lock& lock, const Words& words) {
  if (auto cores = argument<int32_t>(words, 1))
    changeOption(lock, engine::OptionId::THREADS, engine::withinRange(engine::OptionId::THREADS, *cores));
}

// Contempt from the two ratings (0 for an unknown one): ten points a centipawn.
void XBoard::setRating(Lock& lock, const Words& words) {
  auto own = argument<int32_t>(words, 1), opponentRating = argument<int32_t>(words, 2);
  if (!own || !opponentRating) return;
  const int64_t difference = int64_t(*own ? *own : 2700) - int64_t(*opponentRating ? *opponentRating : 2000);
  changeOption(lock, engine::OptionId::CONTEMPT, engine::withinRange(engine::OptionId::CONTEMPT, difference / 10));
}

// "egtpath syzygy PATH". A path without tables is reported and leaves tablebases off;
// the engine plays on without them.
void XBoard::setEgtPath(Lock& lock, const Words& words) {
  if (words.size() >= 3) changeOption(lock, engine::OptionId::SYZYGY_PATH, joinFrom(words, 2));
}

// "option NAME[=VALUE]" for the options of the features, named as announced. A check
// takes "1" for on and anything else for off.
void XBoard::optionCommand(Lock& lock, const Words& words) {
  const std::string text = joinFrom(words, 1);
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
  const engine::OptionRow* row = engine::findRow(name);
  if (!row || row->xboard == engine::XBoardUse::NONE) return;
  if (name != row->name && !(row->formerName && name == row->formerName)) return;
  changeOption(lock, row->id, row->type == settings::Check ? (value == "1" ? "true" : "false") : value);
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
          .ownMovesPlayed = movesOfSide(game().plies(), Color(head().sideToMove), engineColor),
          .ownClock = clocks[engineColor],
          .start = start,
          .ponder = ponder,
          .nodeRate = nodeRate};
}

engine::SearchRequest XBoard::searchRequest(bool ponder, int64_t start) {
  // An option given after "new" (GUIs send them in either order) counts from the next search.
  session.reloadBookFile();
  return {.limits = searchLimits(timeControlState(ponder, start)), .ponder = ponder};
}

// The ponder search was set up with the clock reported before the engine's last move;
// the GUI has reported the clock again with the opponent's move, and the deadlines
// are computed anew from it before the hit moves them to now.
void XBoard::ponderHit() {
  reporter.setPredictedMove(MOVE_NONE);  // the lines are the real game's from here
  const int64_t now = currentTime();
  ponderHitAt = now;
  session.ponderHit(searchLimits(timeControlState(true, session.searchStart())), now);
}

}  // namespace cecp
