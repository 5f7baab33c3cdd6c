// The engine's options, and the two whose store itself acts: Hash resizes the table,
// UCI_Chess960 switches the castling rules. What the others do is the engine layer's.
#include <algorithm>
#include <thread>

#include "board/castling.h"
#include "eval/draw.h"
#include "eval/evaluate.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/transposition_table.h"
#include "settings/options.h"
#include "util/output.h"

namespace settings {

namespace {

// Resizes the transposition table to the new size.
class OptionHash : public OptionSpin {
 public:
  using OptionSpin::OptionSpin;
  void set(std::string text) override {
    OptionSpin::set(std::move(text));
    // A value refused before the first read leaves the default still to be taken.
    if (value != NOT_SET) resizeHash(value);
  }
};

// Switches Chess960 castling; its own stored value keeps the default.
class Option960 : public OptionCheck {
 public:
  using OptionCheck::OptionCheck;
  void set(std::string text) override { chess960 = text == "true"; }
};

template <typename T, typename... Args>
void add(Registry& registry, const std::string& name, Args&&... args) {
  registry[name] = std::make_unique<T>(name, std::forward<Args>(args)...);
}

Registry buildRegistry() {
  Registry r;
  add<Option960>(r, "UCI_Chess960", chess960 ? "true" : "false");
  add<OptionHash>(r, "Hash", "32", "1", "16384");
  add<OptionButton>(r, "Clear Hash");
  add<OptionButton>(r, "Print Options", true);
  add<OptionSpin>(r, "MultiPV", "1", "1", "216");
  add<OptionSpin>(r, "Threads", "1", "1", "128");
  add<OptionCheck>(r, "Ponder", "false");
  add<OptionSpin>(r, "Contempt", std::to_string(contempt), "-1000", "1000");
  add<OptionString>(r, "BookFile", "book.bin");
  add<OptionCheck>(r, "OwnBook", "false");
  add<OptionString>(r, "UCI_Opponent", "");
  add<OptionCheck>(r, "UCI_ShowWDL", "false");
  add<OptionCheck>(r, "UCI_LimitStrength", "false");
  add<OptionSpin>(r, "UCI_Elo", std::to_string(strength::MAX_ELO), std::to_string(strength::MIN_ELO),
                  std::to_string(strength::MAX_ELO));
  add<OptionSpin>(r, "Move Overhead", "0", "0", "60000");
  add<OptionSpin>(r, "Nodestime", "0", "0", "2147483647", true);
  add<OptionString>(r, "SyzygyPath", "");
  add<OptionSpin>(r, "SyzygyProbeLimit", "7", "0", "7");
  add<OptionCheck>(r, "Syzygy50MoveRule", "true");
  add<OptionCheck>(r, "UCI_AnalyseMode", "false");
  add<OptionSpin>(r, "BookDepth", "1000", "0", "1000");
  add<OptionCheck>(r, "BestBookMove", "false");
  add<OptionSpin>(r, "SyzygyProbeDepth", std::to_string(syzygyProbeDepth), "0", "129");
  return r;
}

}  // namespace

bool resizeHash(int mb) {
  if (transpositionTable.resize(mb)) return true;
  printInfo("Could not allocate a hash table of " + std::to_string(mb) + " MB, keeping the current one of " +
            transpositionTable.sizeText());
  return false;
}

Registry& optionRegistry() {
  static Registry registry = buildRegistry();
  return registry;
}

// Threads defaults to the number of logical processors, up to the declared maximum.
// Asked once: a later initialisation must not undo a Threads value set since.
void adjustThreadsDefault() {
  static bool asked = false;
  Option* threads = findOption("Threads");
  if (!asked && helperCount == 0) {
    asked = true;
    unsigned n = std::thread::hardware_concurrency();
    if (n > 1) helperCount = clampToRange(*threads, n) - 1;
  }
  threads->defaultValue = std::to_string(helperCount + 1);
}

}  // namespace settings
