// What each option does to the engine, written once for the UCI options, the settings
// file, the console's "setvalue" and XBoard's commands.
#include "settings/options.h"

#include <algorithm>
#include <string_view>

#include "engine/session.h"
#include "eval/draw.h"
#include "search/search.h"
#include "tablebases/tablebases.h"
#include "util/number.h"
#include "util/output.h"

namespace engine {

namespace {

// A value set past its option (XBoard's "cores", "rating" and "option") keeps to the
// option's declared range all the same.
int withinRange(const char* name, int64_t value) {
  const settings::Option* option = settings::findOption(name);
  return option ? settings::clampToRange(*option, value) : int(value);
}

// The effect of the option `name` once its value is stored; `tokens` is the setoption
// line for the options whose effect depends on how the value was given.
void apply(const std::string& name, const std::vector<std::string>& tokens, Session* session) {
  auto is = [&name](std::string_view n) { return name == n; };
  if (is("Threads")) {
    setThreads(settings::getInt("Threads"));
  } else if (is("Contempt")) {
    setContempt(settings::getInt("Contempt"));
  } else if (is("BookFile")) {
    if (settings::getString("BookFile").empty()) settings::setOption("OwnBook", "false");
  } else if (is("UCI_Opponent")) {
    int rating;
    if (tokens.size() >= 6 && parseNumber(tokens[5], rating)) {
      setOption("Contempt", std::to_string((2800 - rating) / 10), session);
      printInfo("Contempt set to " + std::to_string(contemptValue()));
    }
  } else if (is("Move Overhead")) {
    setMoveOverhead(settings::getInt("Move Overhead"));
  } else if (is("SyzygyProbeDepth")) {
    setSyzygyProbeDepth(settings::getInt("SyzygyProbeDepth"));
  } else if (is("SyzygyPath")) {
    // A wrong path leaves tablebases off and says so; it never ends the engine.
    const std::string path = settings::getString("SyzygyPath");
    if (path.size() >= 2) setTablebasePath(path);
  } else if (is("SyzygyProbeLimit")) {
    tb::setProbeLimit(settings::getInt("SyzygyProbeLimit"));
  } else if (is("Syzygy50MoveRule")) {
    tb::setFiftyMoveRule(settings::getBool("Syzygy50MoveRule"));
  } else if (is("UCI_AnalyseMode")) {
    setAnalyseMode(settings::getBool("UCI_AnalyseMode"));
  } else if (is("Print Options")) {
    settings::listInfo();
  } else if (!session) {
    return;
  } else if (is("MultiPV")) {
    session->setMultiPV(settings::getInt("MultiPV"));
  } else if (is("UCI_LimitStrength") || is("UCI_Elo")) {
    session->setStrengthLimit(settings::getBool("UCI_LimitStrength"), settings::getInt("UCI_Elo"));
  } else if (is("Ponder")) {
    session->setPonderEnabled(settings::getBool("Ponder"));
  } else if (is("UCI_ShowWDL")) {
    session->setShowWinDrawLoss(settings::getBool("UCI_ShowWDL"));
  } else if (is("Clear Hash")) {
    session->clearHash();
  }
}

}  // namespace

void setOption(const std::string& name, const std::vector<std::string>& tokens, Session* session) {
  settings::Option* option = settings::findOption(name);
  if (!option) return;
  option->setFromTokens(tokens);
  apply(option->name, tokens, session);
}

void setOption(const std::string& name, const std::string& value, Session* session) {
  settings::Option* option = settings::findOption(name);
  if (!option) {
    // An unknown name is kept as a string, as the console's "setvalue" always has.
    settings::setOption(name, value);
    return;
  }
  setOption(option->name, {"setoption", "name", option->name, "value", value}, session);
}

void applyStoredOption(const std::string& name, Session* session) { apply(name, {}, session); }

bool replacesSearchData(const std::string& name) {
  settings::Option* option = settings::findOption(name);
  if (!option) return false;
  const std::string& n = option->name;
  return n == "Hash" || n == "Clear Hash" || n == "UCI_Chess960" || n == "SyzygyPath" || n == "SyzygyProbeLimit" ||
         n == "Syzygy50MoveRule";
}

void setThreads(int threads) { helperCount = withinRange("Threads", threads) - 1; }

namespace {

// The contempt asked for; an analysis plays with none.
int16_t wantedContempt = 0;
bool analyseMode = false;

void applyContempt() { contempt = analyseMode ? 0 : wantedContempt; }

}  // namespace

void setContempt(int centipawns) {
  // Beyond the range a draw would look like a won or lost ending.
  wantedContempt = int16_t(withinRange("Contempt", centipawns));
  applyContempt();
}

int contemptValue() { return wantedContempt; }

void setAnalyseMode(bool on) {
  analyseMode = on;
  applyContempt();
}

// A negative overhead would plan past the end of the clock.
void setMoveOverhead(int ms) { moveOverhead = withinRange("Move Overhead", ms); }

void setSyzygyProbeDepth(int depth) { syzygyProbeDepth = withinRange("SyzygyProbeDepth", depth); }

void setTablebasePath(const std::string& path) { tb::setTablebasePath(path); }

}  // namespace engine
