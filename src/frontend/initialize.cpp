#include "frontend/initialize.h"

#include <chrono>
#include <iostream>

#include "board/attacks.h"
#include "board/castling.h"

void buildTables() {
  initSliderTables();
  initXrayTable();
}

void initialize() {
  chess960 = false;
  auto start = std::chrono::steady_clock::now();
  buildTables();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::cout << "Initialization Time: " << elapsed.count() << "ms" << std::endl;
}
