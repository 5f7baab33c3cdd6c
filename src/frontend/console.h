// The console command loop: a small command language for humans, and the door
// through which a GUI hands the process over to a protocol front end.
#pragma once

#include <istream>

// Returns true when the processor has the population-count instruction.
bool hasPopcount();

// Reads commands until "quit", end of input or a protocol hand-over.
void runConsole(std::istream& in);

// "quillfen bench [depth [file]]": runs the benchmark and returns 0; -1 for any other
// command line, which is ignored.
int runCommandLine(int argc, char** argv);
