// Synchronised console output: one process-wide lock makes every line atomic, and
// free-text diagnostics get the prefix of the active protocol.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "util/text.h"

enum OutputMode : int { Console = 0, Uci = 1, XBoard = 2 };

// Which protocol is active. Written only by the program entry before a hand-over.
extern int outputMode;

// Written into a stream: Lock takes the output lock, Unlock releases it.
// Usage: std::cout << OutputSync::Lock << "readyok" << std::endl << OutputSync::Unlock;
enum class OutputSync { Lock, Unlock };
std::ostream& operator<<(std::ostream& os, OutputSync sync);

// One diagnostic line, prefixed "info string " (UCI), "# " (XBoard) or nothing; the
// text goes out printable (util/text.h).
void printInfo(std::string text);
void printInfo(std::string text, std::string detail);

// Splits at single blanks only: two blanks give an empty word, a tab is not a separator.
std::vector<std::string> splitWords(std::string line);
