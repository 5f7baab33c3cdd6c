// Synchronised console output: one process-wide lock makes every line atomic, and
// free-text diagnostics get the prefix of the active protocol.
#pragma once

#include <ostream>
#include <string>
#include <vector>

enum OutputMode : int { Console = 0, Uci = 1, XBoard = 2 };

// Which protocol is active. Written only by the program entry before a hand-over.
extern int outputMode;

// Written into a stream: Lock takes the output lock, Unlock releases it.
// Usage: std::cout << OutputSync::Lock << "readyok" << std::endl << OutputSync::Unlock;
enum class OutputSync { Lock, Unlock };
std::ostream& operator<<(std::ostream& os, OutputSync sync);

// The text with "?" for every byte that is not printable ASCII. Input echoed back
// (a move, a FEN, an option name) may hold any bytes, and a client that decodes the
// engine's output as UTF-8 must never meet an invalid sequence or a control character.
std::string printable(std::string text);

// One diagnostic line, prefixed "info string " (UCI), "# " (XBoard) or nothing; the
// text goes out printable (above).
void printInfo(std::string text);
void printInfo(std::string text, std::string detail);

// Splits at single blanks only: two blanks give an empty word, a tab is not a separator.
std::vector<std::string> splitWords(std::string line);
