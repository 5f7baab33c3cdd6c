#include "frontend/console.h"

#include <cpuid.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/castling.h"
#include "board/position.h"
#include "engine/initialize.h"
#include "engine/options.h"
#include "frontend/uci.h"
#include "frontend/xboard.h"
#include "tools/analyse.h"
#include "tools/bench.h"
#include "tools/perft.h"
#include "util/number.h"
#include "util/output.h"
#include "util/version.h"

bool hasPopcount() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_POPCNT) != 0;
}

namespace {

void printVersion() { std::cout << engineName() << " (Zorv)" << std::endl; }

void printHelp() {
  static constexpr const char* COMMANDS[][2] = {
      {"uci", "Starts engine in UCI mode"},
      {"xboard", "Starts engine in XBoard mode"},
      {"version", "Outputs the current version of the engine"},
      {"position <fen>", "Sets the engine's position using the FEN-String <fen>"},
      {"perft <depth>", "Calculates the Perft count of depth <depth> for the current position"},
      {"divide <depth>", "Calculates the Perft count at depth <depth> - 1 for all legal moves"},
      {"bench [<depth>]", "Searches a fixed set of position at fixed depth <depth> (default depth is 11)"},
      {"print", "Outputs the internal board with some information like evaluation and hash keys"},
      {"help", "Prints out this help lines"},
      {"quit", "Exits the program"},
  };
  std::cout << "Quillfen is a chess engine supporting both UCI and XBoard protocol. To play\n"
               "chess with it you need a GUI (like arena or winboard)\n"
               "Quillfen is free software under the MIT licence: https://opensource.org/licenses/MIT\n"
               "\n";
  for (const auto& [command, description] : COMMANDS) {
    std::string padded = command;
    padded.resize(20, ' ');
    std::cout << padded << description << '\n';
  }
  std::cout.flush();
}

bool startsWith(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }

// A benchmark depth: a whole number from 1 to 128; otherwise `error` says what is wrong.
bool parseBenchDepth(const std::string& word, int& depth, std::string& error) {
  int value = 0;
  if (!parseNumber(word, value) || value < 1 || value > 128) {
    error = "the depth " + echo(word) + " is not a whole number from 1 to 128";
    return false;
  }
  depth = value;
  return true;
}

// "bench [DEPTH [FILE]]": the built-in positions to depth 11, or the FENs of a file. A
// bad depth or file is reported; the console goes on.
void consoleBench(std::vector<std::string> words) {
  std::erase(words, std::string());
  int depth = 11;
  std::string error;
  if (words.size() > 1 && !parseBenchDepth(words[1], depth, error)) {
    std::cout << "bench: " << error << std::endl;
    return;
  }
  if (words.size() < 3) {
    benchDefault(depth);
    return;
  }
  if (benchFile(words[2], depth, error) < 0) std::cout << "bench: " << error << std::endl;
}

// The usual leading-digits rule: leading blanks, an optional sign, digits up to the
// first other character; 0 when there are none. Clamped to the int range.
int decimalValue(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), 1LL << 32);
  value = negative ? -value : value;
  return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string_view after(std::string_view line, size_t length) { return line.size() > length ? line.substr(length) : ""; }

// The console's own position. initialize() switches Chess960 off before every
// command, and the benchmark reads FENs of its own; the position keeps the castling
// configuration it was read with, so that its castling moves are encoded, made and
// written the way they were read.
class ConsolePosition {
 public:
  ConsolePosition() : setup_(currentCastlingSetup()) {}

  void prepare() {
    initialize();
    restoreCastlingSetup(setup_);
  }

  // A refused FEN keeps the previous position (and its configuration), without a message.
  void set(std::string_view fen) {
    initialize();
    if (position_.setFromFEN(fen)) setup_ = currentCastlingSetup();
    restoreCastlingSetup(setup_);
  }

  Position& position() { return position_; }

 private:
  Position position_;
  CastlingSetup setup_;
};

void printPerft(Position& position, int depth) {
  if (depth < 0 || depth > MAX_PERFT_DEPTH) return;
  std::string fen = position.fen();
  uint64_t count = perft(position, depth);
  std::cout << OutputSync::Lock << "Perft:\t" << count << '\t' << fen << std::endl << OutputSync::Unlock;
}

}  // namespace

// Commands, matched by prefix in this order: uci, xboard, version, position, perft,
// divide, bench, print, help, quit, setvalue. A line matching nothing is ignored.
void runConsole(std::istream& in) {
  buildTables();  // the console position is set up before the first command
  ConsolePosition console;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (startsWith(line, "uci")) {
      initialize();
      outputMode = Uci;
      uci::UCIInterface uci;
      uci.loop(in);
      return;
    } else if (startsWith(line, "xboard")) {
      initialize();
      outputMode = XBoard;
      cecp::XBoard xboard;
      xboard.loop(in);
      xboard.shutdown();
      return;
    } else if (startsWith(line, "version"))
      printVersion();
    else if (startsWith(line, "position"))
      console.set(line.size() > 9 ? after(line, 9) : Position::START_FEN);
    else if (startsWith(line, "perft ")) {
      console.prepare();
      printPerft(console.position(), decimalValue(after(line, 6)));
    } else if (startsWith(line, "divide ")) {
      console.prepare();
      divide(console.position(), decimalValue(after(line, 7)));
    } else if (startsWith(line, "print")) {
      console.prepare();
      std::cout << OutputSync::Lock << console.position().print() << std::endl << OutputSync::Unlock;
    } else if (startsWith(line, "help"))
      printHelp();
    else if (startsWith(line, "bench")) {
      initialize();  // standard positions, in standard mode
      consoleBench(splitWords(line));
    } else if (startsWith(line, "quit"))
      return;
    else if (startsWith(line, "setvalue")) {
      // "setvalue NAME VALUE [NAME VALUE ...]", words apart by any number of blanks.
      std::vector<std::string> words = splitWords(line);
      std::erase(words, std::string());
      for (size_t i = 1; i + 1 < words.size(); i += 2) engine::changeOption(nullptr, words[i], words[i + 1]);
    }
  }
}

namespace {

void printUsage() {
  std::cout << "Usage: quillfen [COMMAND]\n"
               "A chess engine: a GUI starts it without arguments and talks UCI or XBoard on\n"
               "standard input and output.\n"
               "\n"
               "  bench [DEPTH [FILE]]   search the built-in positions (or the FENs of FILE, one\n"
               "                         per line) to DEPTH (default 12) on one thread, and exit\n"
               "  analyse FILE [OPTION]  analyse the games of a PGN or the positions of an EPD\n"
               "                         file (quillfen analyse --help lists the options)\n"
               "  --version              print the version and exit\n"
               "  --help                 print this text and exit\n"
               "\n"
               "Any other argument is ignored. See quillfen(6).\n";
  std::cout.flush();
}

}  // namespace

std::optional<int> runCommandLine(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view command = argv[1];
  if (command == "--version") {
    printVersion();
    return 0;
  }
  if (command == "--help") {
    printUsage();
    return 0;
  }
  if (command == "analyse" || command == "analyze") {
    buildTables();
    return runAnalyser(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (command != "bench") return std::nullopt;
  initialize();
  // One thread, whatever the machine: every run of the same build counts the same nodes,
  // which is how testing frameworks tell builds apart. The console's bench uses Threads.
  engine::changeOption(nullptr, engine::OptionId::THREADS, "1");
  if (argc > 4) {
    std::cerr << "bench: too many arguments; usage: quillfen bench [DEPTH [FILE]]" << std::endl;
    return 1;
  }
  int depth = 12;
  std::string error;
  if (argc > 2 && !parseBenchDepth(argv[2], depth, error)) {
    std::cerr << "bench: " << error << std::endl;
    return 1;
  }
  if (argc <= 3) {
    benchDefault(depth);
    return 0;
  }
  if (benchFile(argv[3], depth, error) >= 0) return 0;
  std::cerr << "bench: " << error << std::endl;
  return 1;
}
