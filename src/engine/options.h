// The engine's options, one row each: what they are (the UCI listing, XBoard's features),
// when a new value reaches a running search, and what it does. Every way of setting
// one (UCI "setoption", quillfen.ini, the console's "setvalue", XBoard's "option",
// "memory", "cores", "rating" and "egtpath") ends in changeOption().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/options.h"

namespace engine {

class Session;

// The options that code outside the table reads or sets by itself.
enum class OptionId : uint8_t {
  CHESS960,
  HASH,
  CLEAR_HASH,
  MULTI_PV,
  CONTEMPT,
  BOOK_FILE,
  OWN_BOOK,
  BOOK_DEPTH,
  BEST_BOOK_MOVE,
  SYZYGY_PROBE_LIMIT,
  SYZYGY_50_MOVE_RULE,
  LIMIT_STRENGTH,
  ELO,
  SKILL_LEVEL,
  PRINT_OPTIONS,
  THREADS,
  PONDER,
  OPPONENT,
  SHOW_WDL,
  MOVE_OVERHEAD,
  NODES_TIME,
  SYZYGY_PATH,
  ANALYSE_MODE,
  SYZYGY_PROBE_DEPTH,
  COUNT
};

// When a new value reaches a search that is running as it is set.
enum class Timing : uint8_t {
  NEXT_SEARCH,  // read as a search is set up: a running search keeps the old value
  RESEARCH,     // changes how the running search searches: XBoard searches again with it
  STOP_FIRST,   // replaces what a running search reads (the table, the castling rules,
                // the tablebases): the search is stopped before the change
};

// How XBoard sees the option.
enum class XBoardUse : uint8_t {
  NONE,       // not an XBoard option
  ANNOUNCED,  // listed in the features and set by "option NAME=VALUE"
  ACCEPTED,   // set by "option" under its name without blanks, not listed
};

// A new value as it reaches the option's effect: the stored option (its new value
// already in) and the text as given, none when the command gave no value.
struct OptionChange {
  settings::Option& option;
  const std::optional<std::string>& given;
  Session* session;  // null outside a protocol (the console, the tools)
};

struct OptionRow {
  OptionId id;
  const char* name;
  settings::OptionType type;
  std::string defaultValue = "";
  int32_t min = 0, max = 0;  // spins only
  bool hidden = false;       // not in the UCI listing
  Timing timing = Timing::NEXT_SEARCH;
  bool reappliedOnIsready = false;  // "isready" applies the stored value again
  XBoardUse xboard = XBoardUse::NONE;
  void (*effect)(const OptionChange&) = nullptr;  // none: the value is read where it is used
  const char* formerName = nullptr;               // a name it still answers to (settings files, XBoard)
};

// Every row, in the order XBoard announces its options.
std::span<const OptionRow> optionRows();
const OptionRow& row(OptionId id);
// The row of a name (any case, or a former name); null for a name that is not an option.
const OptionRow* findRow(const std::string& name);

// Stored values; the default until set.
int32_t intOption(OptionId id);
bool boolOption(OptionId id);
std::string stringOption(OptionId id);
// A number held to the option's declared range, as text: for the protocols' own
// commands, whose values are not the option's own text.
std::string withinRange(OptionId id, int64_t value);

// Sets an option from its value text (none: no value given) and applies its effect.
// A spin value that is not a whole number is refused with a line that says so and
// changes nothing. `beforeChange` runs first when the value will be taken, so that a
// front end can stop or hold a running search by the row's timing. Unknown names are
// stored as string options (the console's "setvalue" keeps them), without effect.
// Returns whether the value was taken.
bool changeOption(Session* session, const std::string& name, const std::optional<std::string>& value,
                  const std::function<void(const OptionRow&)>& beforeChange = {});
bool changeOption(Session* session, OptionId id, const std::optional<std::string>& value,
                  const std::function<void(const OptionRow&)>& beforeChange = {});
// "isready": the rows that ask for it apply their stored values again.
void reapplyOptions(Session* session);

// The rating of a Skill Level below the top one: 0 is the lowest rating of UCI_Elo's
// range, and the steps up to 19 spread evenly below its top; 20 is full strength.
int skillRating(int level);

// Resizes the transposition table to `mb` megabytes; when the memory cannot be had,
// the current table stays and a line says so.
bool resizeHash(int mb);

// At start-up: the table of the stored size, and Threads defaulting to the logical
// processors (asked once, so that a later initialisation keeps a value set since).
void prepareOptions();

}  // namespace engine
