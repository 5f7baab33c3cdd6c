/*
 * Requires popcount, then runs the command line, and the console only when that yields no exit
 * code.
 */
#include <iostream>

#include "frontend/console.h"

int main(int argc, char** argv) {
  if (!hasPopcount()) {
    std::cout << "No Popcount support - Engine does't work on this hardware!" << std::endl;
    return 0;
  }
  if (auto exitCode = runCommandLine(argc, argv)) return *exitCode;
  runConsole(std::cin);
  return 0;
}
