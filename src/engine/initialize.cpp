#include "engine/initialize.h"

#include <iostream>

#include "board/attacks.h"
#include "board/castling.h"
#include "engine/options.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "tablebases/tablebases.h"
#include "util/clock.h"

void buildTables() {
  initSliderTables();
  buildMaterialTable(tb::maxMen());
  initXrayTable();
  clearPawnCache();
  // A no-op while the size is unchanged, so the table keeps its contents between commands.
  engine::prepareOptions();
  initReductionTable();
  initKingSafetyTable();
}

void initialize() {
  chess960 = false;
  const int64_t start = currentTime();
  buildTables();
  std::cout << "Initialization Time: " << currentTime() - start << "ms" << std::endl;
}
