/*
 * Checks the processor, then tries the command line; a nonzero result there starts the console.
 */
#include <iostream>

#include "frontend/console.h"

int main(int argc, char** argv) {
  if (!hasPopcount()) {
    std::cout << "No Popcount support - Engine does't work on this hardware!" << std::endl;
    return 0;
  }
  if (runCommandLine(argc, argv) == 0) return 0;
  runConsole(std::cin);
  return 0;
}
