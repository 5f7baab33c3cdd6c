// The console command loop: a small command language for humans, and the door
// through which a GUI hands the process over to a protocol front end.
#pragma once

#include <istream>
#include <optional>

// Returns true when the processor has the population-count instruction.
bool hasPopcount();

// Reads commands until "quit", end of input or a protocol hand-over.
void runConsole(std::istream& in);

// The command-line modes ("bench", "analyse", "--version", "--help"): the exit code
// of the mode, or nothing for any other command line, which is ignored.
std::optional<int> runCommandLine(int argc, char** argv);
