/*
 * Builds the engine's tables through buildTables(), which initialize() wraps with a reset to
 * standard chess and a printed timing.
 */
#include "frontend/initialize.h"

#include <chrono>
#include <iostream>

#include "board/attacks.h"
#include "board/castling.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "settings/options.h"

// Leaves chess960 untouched, so callers can rebuild without changing the castling mode.
void buildTables() {
  initSliderTables();
  buildMaterialTable();
  initXrayTable();
  clearPawnCache();
  // A no-op while the size is unchanged, so the table keeps its contents between commands.
  transpositionTable.resize(settings::getInt("Hash"));
  settings::adjustThreadsDefault();
  initReductionTable();
  initKingSafetyTable();
}

// Callers holding a Chess960 position must restore its castling setup afterwards, as
// ConsolePosition does.
void initialize() {
  chess960 = false;
  auto start = std::chrono::steady_clock::now();
  buildTables();
  // The cast truncates: 1.9 ms prints as 1ms.
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::cout << "Initialization Time: " << elapsed.count() << "ms" << std::endl;
}
