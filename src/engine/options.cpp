/*
 * Describes the engine's options as rows of data and turns a changed value into engine state. The
 * rows are built and registered together at the first use, and the typed getters read the
 * registered options by id. A change is checked, announced to the caller's hook, stored, and only
 * then handed to the row's effect, so effects can read the new value through the getters. Hash
 * size and thread count are also settled in prepareOptions(), which runs whenever the tables are
 * built.
 */
#include "engine/options.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <thread>
#include <vector>

#include "board/castling.h"
#include "engine/session.h"
#include "eval/draw.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/timeman.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"
#include "util/number.h"
#include "util/output.h"

namespace engine {

namespace {

constexpr int MAX_SKILL_LEVEL = 20;

using settings::OptionCheck;
using settings::OptionSpin;
using settings::OptionString;

// Declared ahead because the effects below need it, while its definition needs the table, whose
// rows in turn name those effects.
settings::Option& stored(OptionId id);

// An analysis wants the true score: it plays with no contempt.
void applyContempt(const OptionChange&) {
  // Contempt and UCI_AnalyseMode share this effect, so the order in which they are set does not
  // matter. With Contempt 25, switching analysis on gives 0 and switching it off brings 25 back.
  contempt = int16_t(boolOption(OptionId::ANALYSE_MODE) ? 0 : intOption(OptionId::CONTEMPT));
}

// The castling rules follow the value given; the option itself keeps its default, since
// a position read later may switch the rules again.
void applyChess960(const OptionChange& c) {
  auto& check = static_cast<OptionCheck&>(c.option);
  if (c.given) chess960 = check.value;
  check.value = check.defaultValue == "true";
}

void applyHash(const OptionChange& c) {
  // A value refused before the first read leaves the default still to be taken.
  const int32_t mb = static_cast<OptionSpin&>(c.option).value;
  if (mb != OptionSpin::NOT_SET) resizeHash(mb);
}

void applyBookFile(const OptionChange&) {
  // Goes one way only: naming a book later does not switch OwnBook on again.
  if (stringOption(OptionId::BOOK_FILE).empty()) static_cast<OptionCheck&>(stored(OptionId::OWN_BOOK)).value = false;
}

// "GM 2800 human Name": the opponent's rating sets the contempt, ten points a centipawn
// below 2800.
void applyOpponent(const OptionChange& c) {
  if (!c.given) return;
  const std::vector<std::string> words = splitWords(*c.given);
  int64_t rating = 0;
  // The rating is the second word. Text that is no number there, or a missing word, leaves the
  // contempt as it was.
  if (words.size() < 2 || !parseNumber(words[1], rating)) return;
  // A rating of 2600 gives 20 and one of 2850 gives -5; the division drops the remainder, so 2795
  // gives 0. Going through changeOption() also runs applyContempt(), so analysis mode still holds
  // the contempt in use at 0.
  changeOption(c.session, OptionId::CONTEMPT, std::to_string((2800 - rating) / 10));
  printInfo("Contempt set to " + std::to_string(intOption(OptionId::CONTEMPT)));
}

// Skill Level and the pair UCI_LimitStrength / UCI_Elo set the same limit: whichever was
// set last holds, so the level writes the pair's values.
void applySkillLevel(const OptionChange&) {
  const int level = intOption(OptionId::SKILL_LEVEL);
  // Level 20 lifts the limit and leaves the stored Elo alone; 19 and below set the limit and
  // overwrite the Elo. Both values are written directly, which skips nothing because neither row
  // has an effect.
  static_cast<OptionCheck&>(stored(OptionId::LIMIT_STRENGTH)).value = level < MAX_SKILL_LEVEL;
  if (level < MAX_SKILL_LEVEL) static_cast<OptionSpin&>(stored(OptionId::ELO)).value = skillRating(level);
}

// A wrong path leaves tablebases off and says so; it never ends the engine. A value of
// one character or none is a GUI's empty field.
void applySyzygyPath(const OptionChange&) {
  const std::string path = stringOption(OptionId::SYZYGY_PATH);
  // A shorter value is ignored rather than passed on, so a path set earlier stays in force.
  if (path.size() >= 2) tb::setTablebasePath(path);
}

// The rows must stand in the order of OptionId, because the id is used as the index. The defaults
// of UCI_Chess960, Contempt and SyzygyProbeDepth are taken from the engine's variables as they are
// at the first use of the table. Nothing here may call a getter directly, since the table is still
// being built; the effects may, as they run later.
std::vector<OptionRow> buildRows() {
  using enum OptionId;
  using enum Timing;
  using settings::Button;
  using settings::Check;
  using settings::Spin;
  using settings::String;
  // Check options hold their default as text, the form applyChess960() compares with.
  const auto on = [](bool value) { return std::string(value ? "true" : "false"); };
  // clang-format off
  return {
      {.id = CHESS960, .name = "UCI_Chess960", .type = Check, .defaultValue = on(chess960), .timing = STOP_FIRST,
       .effect = applyChess960},
      {.id = HASH, .name = "Hash", .type = Spin, .defaultValue = "32", .min = 1, .max = 16384, .timing = STOP_FIRST,
       .effect = applyHash},
      {.id = CLEAR_HASH, .name = "Clear Hash", .type = Button, .timing = STOP_FIRST, .xboard = XBoardUse::ANNOUNCED,
       .effect = [](const OptionChange& c) { if (c.session) c.session->clearHash(); }},
      {.id = MULTI_PV, .name = "MultiPV", .type = Spin, .defaultValue = "1", .min = 1, .max = 216, .timing = RESEARCH,
       .xboard = XBoardUse::ANNOUNCED},
      {.id = CONTEMPT, .name = "Contempt", .type = Spin, .defaultValue = std::to_string(contempt), .min = -1000,
       .max = 1000, .timing = RESEARCH, .xboard = XBoardUse::ANNOUNCED, .effect = applyContempt},
      {.id = BOOK_FILE, .name = "BookFile", .type = String, .defaultValue = "book.bin", .xboard = XBoardUse::ANNOUNCED,
       .effect = applyBookFile},
      {.id = OWN_BOOK, .name = "OwnBook", .type = Check, .defaultValue = "false", .xboard = XBoardUse::ANNOUNCED},
      {.id = BOOK_DEPTH, .name = "BookDepth", .type = Spin, .defaultValue = "1000", .min = 0, .max = 1000,
       .xboard = XBoardUse::ANNOUNCED},
      {.id = BEST_BOOK_MOVE, .name = "BestBookMove", .type = Check, .defaultValue = "false",
       .xboard = XBoardUse::ANNOUNCED},
      {.id = SYZYGY_PROBE_LIMIT, .name = "SyzygyProbeLimit", .type = Spin, .defaultValue = "7", .min = 0, .max = 7,
       .timing = STOP_FIRST, .xboard = XBoardUse::ANNOUNCED,
       .effect = [](const OptionChange&) { tb::setProbeLimit(intOption(SYZYGY_PROBE_LIMIT)); }},
      {.id = SYZYGY_50_MOVE_RULE, .name = "Syzygy50MoveRule", .type = Check, .defaultValue = "true",
       .timing = STOP_FIRST, .xboard = XBoardUse::ANNOUNCED,
       .effect = [](const OptionChange&) { tb::setFiftyMoveRule(boolOption(SYZYGY_50_MOVE_RULE)); }},
      {.id = LIMIT_STRENGTH, .name = "UCI_LimitStrength", .type = Check, .defaultValue = "false",
       .xboard = XBoardUse::ANNOUNCED},
      {.id = ELO, .name = "UCI_Elo", .type = Spin, .defaultValue = std::to_string(strength::MAX_ELO),
       .min = strength::MIN_ELO, .max = strength::MAX_ELO, .xboard = XBoardUse::ANNOUNCED},
      {.id = SKILL_LEVEL, .name = "Skill Level", .type = Spin, .defaultValue = std::to_string(MAX_SKILL_LEVEL),
       .min = 0, .max = MAX_SKILL_LEVEL, .xboard = XBoardUse::ANNOUNCED, .effect = applySkillLevel},
      {.id = PRINT_OPTIONS, .name = "Print Options", .type = Button, .hidden = true,
       .effect = [](const OptionChange&) { settings::listInfo(); }},
      {.id = THREADS, .name = "Threads", .type = Spin, .defaultValue = "1", .min = 1, .max = 128, .timing = RESEARCH,
       .effect = [](const OptionChange&) { helperCount = intOption(THREADS) - 1; }},
      {.id = PONDER, .name = "Ponder", .type = Check, .defaultValue = "false", .reappliedOnIsready = true,
       .effect = [](const OptionChange& c) { if (c.session) c.session->setPonder(boolOption(PONDER)); }},
      {.id = OPPONENT, .name = "UCI_Opponent", .type = String, .effect = applyOpponent},
      {.id = SHOW_WDL, .name = "UCI_ShowWDL", .type = Check, .defaultValue = "false", .reappliedOnIsready = true,
       .effect = [](const OptionChange& c) { if (c.session) c.session->setShowWinDrawLoss(boolOption(SHOW_WDL)); }},
      {.id = MOVE_OVERHEAD, .name = "Move Overhead", .type = Spin, .defaultValue = "0", .min = 0, .max = 60000,
       .reappliedOnIsready = true, .xboard = XBoardUse::ACCEPTED,
       .effect = [](const OptionChange&) { moveOverhead = intOption(MOVE_OVERHEAD); }, .formerName = "MoveOverhead"},
      {.id = NODES_TIME, .name = "Nodestime", .type = Spin, .defaultValue = "0", .min = 0, .max = INT32_MAX,
       .hidden = true},
      {.id = SYZYGY_PATH, .name = "SyzygyPath", .type = String, .timing = STOP_FIRST, .effect = applySyzygyPath},
      {.id = ANALYSE_MODE, .name = "UCI_AnalyseMode", .type = Check, .defaultValue = "false",
       .effect = applyContempt},
      {.id = SYZYGY_PROBE_DEPTH, .name = "SyzygyProbeDepth", .type = Spin,
       .defaultValue = std::to_string(syzygyProbeDepth), .min = 0, .max = 129, .timing = RESEARCH,
       .reappliedOnIsready = true, .xboard = XBoardUse::ACCEPTED,
       .effect = [](const OptionChange&) { syzygyProbeDepth = intOption(SYZYGY_PROBE_DEPTH); }},
  };
  // clang-format on
}

// The range is passed on for spins only, and the hidden flag for spins and buttons only, so
// neither has a bearing on the other types.
std::unique_ptr<settings::Option> makeOption(const OptionRow& r) {
  switch (r.type) {
    case settings::Spin:
      return std::make_unique<OptionSpin>(r.name, r.defaultValue, std::to_string(r.min), std::to_string(r.max),
                                          r.hidden);
    case settings::Check: return std::make_unique<OptionCheck>(r.name, r.defaultValue);
    case settings::String: return std::make_unique<OptionString>(r.name, r.defaultValue);
    case settings::Button: break;
  }
  return std::make_unique<settings::OptionButton>(r.name, r.hidden);
}

// The rows, and each one's option in the registry, made together at the first use.
struct Table {
  // Declared before the pointers and filled before the constructor body runs, which walks the
  // finished rows.
  std::vector<OptionRow> rows = buildRows();
  std::array<settings::Option*, size_t(OptionId::COUNT)> options{};

  // The rows stand in the order of their ids, which index them.
  Table() {
    assert(rows.size() == size_t(OptionId::COUNT));
    for (size_t i = 0; i < rows.size(); ++i) {
      // A row out of place would make every lookup by its id reach another option. The check
      // exists only in builds with assertions on.
      assert(size_t(rows[i].id) == i);
      // The registry takes ownership and the table keeps a plain pointer, so a registered option
      // has to stay where it is for as long as the table is used.
      options[i] = &settings::add(makeOption(rows[i]), rows[i].formerName);
    }
  }
  const OptionRow* rowOf(const settings::Option* option) const {
    // Compares addresses, so an option registered without a row, or a null pointer, finds nothing.
    for (const OptionRow& r : rows)
      if (options[size_t(r.id)] == option) return &r;
    return nullptr;
  }
};

const Table& table() {
  // Built once, by the first caller, even when several threads arrive together.
  static const Table t;
  return t;
}

settings::Option& stored(OptionId id) { return *table().options[size_t(id)]; }

}  // namespace

std::span<const OptionRow> optionRows() { return table().rows; }

const OptionRow& row(OptionId id) { return table().rows[size_t(id)]; }

const OptionRow* findRow(const std::string& name) {
  // Must come before the name lookup: the first call is what registers the options.
  const Table& t = table();
  return t.rowOf(settings::findOption(name));
}

// This getter and the two below cast without checking, so the id must belong to a row of the
// matching type: Spin here, then Check, then String.
int32_t intOption(OptionId id) { return static_cast<OptionSpin&>(stored(id)).get(); }

bool boolOption(OptionId id) { return static_cast<OptionCheck&>(stored(id)).value; }

std::string stringOption(OptionId id) { return static_cast<OptionString&>(stored(id)).value; }

// Returns text so that the result can be handed to changeOption() as a value.
std::string withinRange(OptionId id, int64_t value) {
  return std::to_string(settings::clampToRange(stored(id), value));
}

bool changeOption(Session* session, OptionId id, const std::optional<std::string>& value,
                  const std::function<void(const OptionRow&)>& beforeChange) {
  const OptionRow& r = row(id);
  settings::Option& option = stored(id);
  std::optional<int32_t> number;
  // A spin with no usable number is refused before the hook and before anything is stored, so a
  // bad value disturbs nothing.
  if (r.type == settings::Spin && !(number = settings::spinValue(option, value.value_or("")))) return false;
  // The old value still stands here, which lets the caller act on the row first, for example on
  // its timing.
  if (beforeChange) beforeChange(r);
  // Spins take the number already parsed. A check without a value keeps its state, while strings
  // and buttons without one are set to the empty text.
  if (number)
    static_cast<OptionSpin&>(option).value = *number;
  else if (value || r.type != settings::Check)
    option.set(value.value_or(""));
  // Runs last because most effects read the stored value. Whether an effect succeeded is not
  // passed on: a hash size that could not be allocated still returns true.
  if (r.effect) r.effect({.option = option, .given = value, .session = session});
  return true;
}

bool changeOption(Session* session, const std::string& name, const std::optional<std::string>& value,
                  const std::function<void(const OptionRow&)>& beforeChange) {
  // A name without a row is simply stored in the registry, with no hook and no effect, and counts
  // as accepted.
  if (const OptionRow* r = findRow(name)) return changeOption(session, r->id, value, beforeChange);
  settings::store(name, value.value_or(""));
  return true;
}

void reapplyOptions(Session* session) {
  // No value is given, so an effect marked for this has to work from the stored option alone. The
  // session may be null, which the effects using it check for.
  for (const OptionRow& r : optionRows())
    if (r.reappliedOnIsready && r.effect) r.effect({.option = stored(r.id), .given = std::nullopt, .session = session});
}

int skillRating(int level) {
  const int range = strength::MAX_ELO - strength::MIN_ELO;
  // Adding half the divisor rounds to the nearest point. If the range were 1330, level 7 would be
  // 465.5 above the minimum and come out as 466. Level 0 gives exactly the minimum and level 20
  // the maximum.
  return strength::MIN_ELO + (std::clamp(level, 0, MAX_SKILL_LEVEL) * range + MAX_SKILL_LEVEL / 2) / MAX_SKILL_LEVEL;
}

bool resizeHash(int mb) {
  // On failure the current table stays in use and the message gives its size.
  if (transpositionTable.resize(mb)) return true;
  printInfo("Could not allocate a hash table of " + std::to_string(mb) + " MB, keeping the current one of " +
            transpositionTable.sizeText());
  return false;
}

void prepareOptions() {
  resizeHash(intOption(OptionId::HASH));
  static bool asked = false;
  settings::Option& threads = stored(OptionId::THREADS);
  // The processor count is asked for once at most, and only while there are no helpers, so a
  // helper count already set is left alone.
  if (!asked && helperCount == 0) {
    asked = true;
    const unsigned n = std::thread::hardware_concurrency();
    // The count may be 0 when the system cannot tell, which leaves a single thread. With 8
    // processors there are 7 helpers; with 200 the option's limit of 128 gives 127.
    if (n > 1) helperCount = settings::clampToRange(threads, n) - 1;
  }
  // Threads counts the main thread too, so 7 helpers make the default "8".
  threads.defaultValue = std::to_string(helperCount + 1);
}

}  // namespace engine
