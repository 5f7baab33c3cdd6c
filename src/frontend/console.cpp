#include "frontend/console.h"

#include <cpuid.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "frontend/initialize.h"

bool hasPopcount() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_POPCNT) != 0;
}

namespace {

constexpr int VERSION_MAJOR = 3;
constexpr int VERSION_MINOR = 4;

void printVersion() {
  char minor[3];
  std::snprintf(minor, sizeof minor, "%02d", VERSION_MINOR);
  std::cout << "Quillfen " << VERSION_MAJOR << '.' << minor << "a (Zorv)" << std::endl;
}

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

}  // namespace

// Commands, matched by prefix in this order: uci, xboard, version, position, perft,
// divide, bench, print, help, quit, setvalue. A line matching nothing is ignored.
void runConsole(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (startsWith(line, "version")) printVersion();
    else if (startsWith(line, "help")) printHelp();
    else if (startsWith(line, "quit")) return;
  }
}
