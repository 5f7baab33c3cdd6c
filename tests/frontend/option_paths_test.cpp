// Every option through every way of setting it: UCI "setoption", the settings file read
// at the handshake and XBoard's command for it reach the same store and the same effect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/castling.h"
#include "engine/options.h"
#include "eval/draw.h"
#include "frontend/uci.h"
#include "frontend/xboard.h"
#include "search/search.h"
#include "search/timeman.h"
#include "search/transposition_table.h"
#include "support/capture_cout.h"
#include "tablebases/tablebases.h"
#include "util/output.h"

namespace {

namespace fs = std::filesystem;
using engine::OptionId;

std::string tablebaseDir() { return std::string(QUILLFEN_TEST_DATA) + "/syzygy"; }

// One row serves three tests: the change is made by setoption, by the settings file and by
// XBoard's command, and read() must give the same text each time. Rows run one after another
// within a test and nothing is reset between them, so before has to bring the option to a value
// other than the expected one.
struct Case {
  std::string option;  // as UCI lists it
  std::string value;   // for setoption and the settings file
  // The name can differ from UCI's: MoveOverhead here, Move Overhead there.
  std::string xboard;  // XBoard's command for the same change; empty: not an XBoard option
  std::vector<std::pair<std::string, std::string>> before;  // set first, so that there is something to change
  // A plain function pointer, so the lambdas in the table capture nothing and read global state at
  // the time of the call.
  std::string (*read)();                                    // the effect
  std::string expected;
};

std::string number(int n) { return std::to_string(n); }

std::vector<Case> cases() {
  using engine::boolOption;
  using engine::intOption;
  using engine::stringOption;
  // Values out of range end at the nearest limit: Hash 0 gives 1, Contempt 5000 gives 1000,
  // Threads 1000 gives 128. Analyse mode makes the contempt in use 0 while the stored option stays
  // 40, and helperCount leaves out one thread, so Threads 3 means 2 helpers. SyzygyProbeLimit sets
  // no path of its own and relies on the SyzygyPath row before it: 4 men there, cut to 3 here.
  // Keep those two in order.
  return {
      {"UCI_Chess960", "true", "", {{"UCI_Chess960", "false"}}, [] { return number(chess960); }, "1"},
      {"Hash", "8", "memory 8", {{"Hash", "4"}}, [] { return number(transpositionTable.sizeMb()); }, "8"},
      {"Hash", "0", "memory 1", {{"Hash", "4"}}, [] { return number(transpositionTable.sizeMb()); }, "1"},
      {"MultiPV",
       "3",
       "option MultiPV=3",
       {{"MultiPV", "1"}},
       [] { return number(intOption(OptionId::MULTI_PV)); },
       "3"},
      {"MultiPV",
       "0",
       "option MultiPV=0",
       {{"MultiPV", "2"}},
       [] { return number(intOption(OptionId::MULTI_PV)); },
       "1"},
      {"Contempt", "-20", "rating 2500 2700", {{"Contempt", "0"}}, [] { return number(contempt); }, "-20"},
      {"Contempt", "5000", "option Contempt=5000", {{"Contempt", "0"}}, [] { return number(contempt); }, "1000"},
      {"UCI_Opponent", "GM 2500 human Someone", "", {{"Contempt", "0"}}, [] { return number(contempt); }, "30"},
      {"UCI_AnalyseMode",
       "true",
       "",
       {{"UCI_AnalyseMode", "false"}, {"Contempt", "40"}},
       [] { return number(contempt) + " " + number(intOption(OptionId::CONTEMPT)); },
       "0 40"},
      {"BookFile",
       "other.bin",
       "option BookFile=other.bin",
       {{"BookFile", "book.bin"}},
       [] { return stringOption(OptionId::BOOK_FILE); },
       "other.bin"},
      {"OwnBook",
       "true",
       "option OwnBook=1",
       {{"OwnBook", "false"}},
       [] { return number(boolOption(OptionId::OWN_BOOK)); },
       "1"},
      {"BookDepth",
       "7",
       "option BookDepth=7",
       {{"BookDepth", "1000"}},
       [] { return number(intOption(OptionId::BOOK_DEPTH)); },
       "7"},
      {"BestBookMove",
       "true",
       "option BestBookMove=1",
       {{"BestBookMove", "false"}},
       [] { return number(boolOption(OptionId::BEST_BOOK_MOVE)); },
       "1"},
      {"SyzygyPath",
       tablebaseDir(),
       "egtpath syzygy " + tablebaseDir(),
       {{"SyzygyPath", "<empty>"}},
       [] { return number(tb::maxMen()); },
       "4"},
      {"SyzygyProbeLimit",
       "3",
       "option SyzygyProbeLimit=3",
       {{"SyzygyProbeLimit", "7"}},
       [] { return number(tb::maxMen()); },
       "3"},
      {"Syzygy50MoveRule",
       "false",
       "option Syzygy50MoveRule=0",
       {{"Syzygy50MoveRule", "true"}},
       [] { return number(tb::fiftyMoveRuleApplies()); },
       "0"},
      {"SyzygyProbeDepth",
       "5",
       "option SyzygyProbeDepth=5",
       {{"SyzygyProbeDepth", "8"}},
       [] { return number(syzygyProbeDepth); },
       "5"},
      {"UCI_LimitStrength",
       "true",
       "option UCI_LimitStrength=1",
       {{"UCI_LimitStrength", "false"}},
       [] { return number(boolOption(OptionId::LIMIT_STRENGTH)); },
       "1"},
      {"UCI_Elo",
       "1500",
       "option UCI_Elo=1500",
       {{"UCI_Elo", "2200"}},
       [] { return number(intOption(OptionId::ELO)); },
       "1500"},
      {"Skill Level",
       "0",
       "option Skill Level=0",
       {{"UCI_LimitStrength", "false"}, {"UCI_Elo", "2200"}, {"Skill Level", "20"}},
       [] { return number(boolOption(OptionId::LIMIT_STRENGTH)) + " " + number(intOption(OptionId::ELO)); },
       "1 1350"},
      {"Skill Level",
       "20",
       "option Skill Level=20",
       {{"UCI_LimitStrength", "true"}, {"UCI_Elo", "1500"}, {"Skill Level", "3"}},
       [] { return number(boolOption(OptionId::LIMIT_STRENGTH)); },
       "0"},
      {"Threads", "3", "cores 3", {{"Threads", "1"}}, [] { return number(helperCount + 1); }, "3"},
      {"Threads", "1000", "cores 1000", {{"Threads", "1"}}, [] { return number(helperCount + 1); }, "128"},
      {"Move Overhead",
       "250",
       "option MoveOverhead=250",
       {{"Move Overhead", "0"}},
       [] { return number(moveOverhead); },
       "250"},
      {"Nodestime", "5", "", {{"Nodestime", "0"}}, [] { return number(intOption(OptionId::NODES_TIME)); }, "5"},
  };
}

// The cast matters here and in upper: tolower is undefined for a negative char, other than EOF.
// The tests change the case of option names only, since values such as paths must stay as written.
std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Goes straight to changeOption, so that the route under test makes just the final change. The
// pairs apply in order, which counts where options affect one another: Skill Level 3 is set after
// UCI_LimitStrength and UCI_Elo.
void setFirst(const Case& c) {
  for (const auto& [name, value] : c.before) engine::changeOption(nullptr, name, value);
}

// A directory of its own as the working directory, for the settings file.
class InDirectory {
 public:
  // The process id keeps test programs that run at the same time out of each other's directory.
  // old_ is taken before the change, for the destructor to return to.
  InDirectory() : old_(fs::current_path()), path_(fs::temp_directory_path() / ("options-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~InDirectory() {
    fs::current_path(old_);
    fs::remove_all(path_);
  }
  // The relative name lands in the temporary directory, which is the current one. Each call
  // replaces the old content, and the unnamed stream closes at the end of the statement, so the
  // text is written out before the caller dispatches uci.
  void write(const std::string& text) const { std::ofstream("quillfen.ini") << text; }

 private:
  fs::path old_, path_;
};

// The options are global to the process, so one test's changes would reach the next. TearDown sets
// the listed options to their table defaults; thread count and hash size return to what they were
// when the fixture was constructed, before the test body ran.
class OptionPaths : public ::testing::Test {
 protected:
  void TearDown() override {
    CaptureCout quiet;
    for (const char* name :
         {"Ponder", "UCI_ShowWDL", "UCI_Chess960", "MultiPV", "Contempt", "UCI_AnalyseMode", "BookFile", "OwnBook",
          "BookDepth", "BestBookMove", "SyzygyProbeLimit", "Syzygy50MoveRule", "SyzygyProbeDepth", "UCI_LimitStrength",
          "UCI_Elo", "Skill Level", "Move Overhead", "Nodestime"})
      engine::changeOption(nullptr, name, engine::findRow(name)->defaultValue);
    engine::changeOption(nullptr, OptionId::SYZYGY_PATH, "<empty>");
    engine::changeOption(nullptr, OptionId::HASH, std::to_string(hash_));
    helperCount = helpers_;
  }
  const int helpers_ = helperCount;
  const int hash_ = transpositionTable.sizeMb();
};

TEST_F(OptionPaths, UciSetoptionInAnyCase) {
  for (const Case& c : cases()) {
    CaptureCout capture;
    setFirst(c);
    uci::UCIInterface uci;
    uci.dispatch("setoption name " + lower(c.option) + " value " + c.value);
    EXPECT_EQ(c.read(), c.expected) << c.option << " " << c.value << "\n" << capture.text();
  }
}

TEST_F(OptionPaths, SettingsFileAtTheHandshake) {
  InDirectory directory;
  for (const Case& c : cases()) {
    CaptureCout capture;
    setFirst(c);
    // The comment and the empty line must be skipped, and the name is in capitals, such as SKILL
    // LEVEL, so names in the file must match in any case too.
    directory.write("; a comment\n\n" + upper(c.option) + "=" + c.value + "\n");
    uci::UCIInterface uci;
    uci.dispatch("uci");
    EXPECT_EQ(c.read(), c.expected) << c.option << " " << c.value << "\n" << capture.text();
  }
}

TEST_F(OptionPaths, XBoardCommands) {
  for (const Case& c : cases()) {
    if (c.xboard.empty()) continue;
    CaptureCout capture;
    setFirst(c);
    {
      cecp::XBoard xboard;
      xboard.dispatch(c.xboard);
      // The session is shut down and destroyed before the effect is read, so the change must
      // outlive it.
      xboard.shutdown();
    }
    EXPECT_EQ(c.read(), c.expected) << c.xboard << "\n" << capture.text();
  }
}

// Ponder and UCI_ShowWDL act on the session: the best move names its ponder reply, the
// lines their win/draw/loss chances.
TEST_F(OptionPaths, SessionOptionsShowInTheSearch) {
  InDirectory directory;
  // The first round leaves the settings file empty and uses setoption; the second relies on the
  // file alone. Each round thus tests one route by itself.
  for (const bool fromFile : {false, true}) {
    CaptureCout capture;
    directory.write(fromFile ? "PONDER=true\nuci_showwdl=true\n" : "");
    uci::UCIInterface uci;
    uci.dispatch("uci");
    uci.dispatch("setoption name Threads value 1");
    if (!fromFile) {
      uci.dispatch("setoption name PONDER value true");
      uci.dispatch("setoption name uci_showwdl value true");
    }
    uci.dispatch("position startpos");
    uci.dispatch("go depth 3");
    std::string text;
    // The search answers from its own thread, so the output is polled every 5 ms, for a nominal 10
    // s at most. Without an answer the loop still ends, stop is sent and a failing check below
    // prints what was captured.
    for (int waited = 0; text.find("bestmove") == std::string::npos && waited < 10000; waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::cout << OutputSync::Lock;  // the search thread writes whole lines under it
      text = capture.text();
      std::cout << OutputSync::Unlock;
    }
    uci.dispatch("stop");
    EXPECT_NE(text.find(" wdl "), std::string::npos) << text;
    EXPECT_NE(text.find(" ponder "), std::string::npos) << text;
  }
}

// A row without a way to set it from outside and read it back is a row nobody tried.
TEST_F(OptionPaths, EveryOptionIsCovered) {
  // Ponder and UCI_ShowWDL are set in the session test above; the other two are exempt by name. A
  // new option without a case fails here and is named in the message.
  std::vector<std::string> covered = {"Ponder", "UCI_ShowWDL", "Clear Hash", "Print Options"};
  for (const Case& c : cases()) covered.push_back(c.option);
  for (const engine::OptionRow& row : engine::optionRows())
    EXPECT_NE(std::find(covered.begin(), covered.end(), row.name), covered.end()) << row.name;
}

// Skill Level and UCI_LimitStrength / UCI_Elo set one limit: the one set last holds.
TEST_F(OptionPaths, SkillLevelAndTheRatingTakeTurns) {
  CaptureCout capture;
  uci::UCIInterface uci;
  // A level switches the strength limit on and stores its rating as UCI_Elo, which 2000 then
  // replaces. Once the limit is switched off, level 4 switches it on again.
  uci.dispatch("setoption name Skill Level value 10");
  EXPECT_TRUE(engine::boolOption(OptionId::LIMIT_STRENGTH));
  EXPECT_EQ(engine::intOption(OptionId::ELO), engine::skillRating(10));
  uci.dispatch("setoption name UCI_Elo value 2000");
  EXPECT_EQ(engine::intOption(OptionId::ELO), 2000);
  uci.dispatch("setoption name UCI_LimitStrength value false");
  EXPECT_FALSE(engine::boolOption(OptionId::LIMIT_STRENGTH));
  uci.dispatch("setoption name Skill Level value 4");
  EXPECT_TRUE(engine::boolOption(OptionId::LIMIT_STRENGTH));
  EXPECT_EQ(engine::intOption(OptionId::ELO), engine::skillRating(4));
  // 0 is the lowest rating, 19 below the top; 20 is full strength.
  EXPECT_EQ(engine::skillRating(0), 1350);
  // The expected ratings fit a line of 42.5 points a level: 1350 + 10 * 42.5 = 1775, and 19 levels
  // reach 2157.5, rounded to 2158.
  EXPECT_EQ(engine::skillRating(10), 1775);
  EXPECT_EQ(engine::skillRating(19), 2158);
}

// XBoard sets its options under the names it announced, exactly; a check takes 1 for on.
TEST_F(OptionPaths, XBoardNamesAsAnnounced) {
  CaptureCout capture;
  engine::changeOption(nullptr, OptionId::MULTI_PV, "1");
  // On beforehand, so that "OwnBook=true" below has something to switch off: the text is not 1 and
  // counts as off.
  engine::changeOption(nullptr, OptionId::OWN_BOOK, "true");
  {
    cecp::XBoard xboard;
    // In the wrong case, so MultiPV stays 1, although setoption takes names in any case.
    xboard.dispatch("option multipv=4");
    xboard.dispatch("option Hash=64");  // not one of its options: "memory" sets it
    xboard.dispatch("option OwnBook=true");
    xboard.shutdown();
  }
  EXPECT_EQ(engine::intOption(OptionId::MULTI_PV), 1);
  EXPECT_EQ(transpositionTable.sizeMb(), hash_);
  EXPECT_FALSE(engine::boolOption(OptionId::OWN_BOOK));
}

// A value that is not a whole number changes nothing, wherever it comes from, and says so.
TEST_F(OptionPaths, RefusedNumbersChangeNothing) {
  engine::changeOption(nullptr, OptionId::MULTI_PV, "2");
  CaptureCout capture;
  // A parser that stopped at the first odd character would read 3 here and 1 from "1.5" below; the
  // 2 set beforehand tells both from a refusal.
  EXPECT_FALSE(engine::changeOption(nullptr, "MultiPV", "3x"));
  EXPECT_FALSE(engine::changeOption(nullptr, "MultiPV", std::nullopt));
  {
    cecp::XBoard xboard;
    xboard.dispatch("option MultiPV=1.5");
    xboard.shutdown();
  }
  EXPECT_EQ(engine::intOption(OptionId::MULTI_PV), 2);
  EXPECT_NE(capture.text().find("MultiPV: \"3x\" is not a whole number, ignored"), std::string::npos);
  EXPECT_NE(capture.text().find("MultiPV: \"1.5\" is not a whole number, ignored"), std::string::npos);
}

}  // namespace
