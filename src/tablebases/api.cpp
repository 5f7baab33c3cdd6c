// The entry points of tablebases.h around the tables: setting the path, the probe
// inside the search and the "tb" report. Each holds the prober's mutex while it
// touches the tables. The root filter lives beside the root probe (root.cpp), the
// size of the largest table with the registry (registry.cpp).
#include <iomanip>
#include <iostream>
#include <mutex>

#include "board/notation.h"
#include "eval/material.h"
#include "tablebases/probe.h"
#include "tablebases/registry.h"
#include "tablebases/root.h"
#include "tablebases/tablebases.h"
#include "util/output.h"

namespace tb {

namespace {

constexpr const char* CLASS_WORDS[5] = {"Loss", "Blessed Loss", "Draw", "Cursed Win", "Win"};

bool probeWdlUnlocked(const Position& pos, int& wdl) {
  if (pos.castlingRights || pos.drawPlyCount != 0) return false;
  int success;
  const int v = probeWdl(boardFromPosition(pos, 0), success);
  if (!success) return false;
  // Without the 50-move rule a cursed win is won and a blessed loss lost.
  wdl = fiftyMoveRuleApplies() || v == 0 ? v : v > 0 ? 2 : -2;
  return true;
}

}  // namespace

bool setTablebasePath(const std::string& path) {
  bool found;
  {
    std::lock_guard<std::mutex> lock(probeMutex());
    initTablebases(path);
    found = tableCount() > 0;
  }
  if (found)
    printInfo("Found " + std::to_string(tableCount()) + " tablebases");
  else
    printInfo("Couldn't find any Tablebase files!!");
  buildMaterialTable(maxMen());
  return found;
}

bool probeWdlForSearch(const Position& pos, int& wdl) {
  std::lock_guard<std::mutex> lock(probeMutex());
  return probeWdlUnlocked(pos, wdl);
}

void printTablebaseInfo(const Position& pos) {
  std::lock_guard<std::mutex> lock(probeMutex());
  const TbBoard b = boardFromPosition(pos, pos.drawPlyCount);
  uint32_t results[MAX_ROOT_RESULTS + 1];
  const uint32_t r = probeRoot(b, pos.castlingRights != 0, results);
  if (r == RESULT_FAILED) {
    int wdl;
    if (!probeWdlUnlocked(pos, wdl)) {
      std::cout << "TB probe failed!" << std::endl;
      return;
    }
    std::cout << CLASS_WORDS[wdl + 2] << std::endl;
  } else {
    std::cout << CLASS_WORDS[ruledClass(r)] << std::endl;
    for (const uint32_t* e = results; *e != RESULT_FAILED; ++e)
      std::cout << std::setw(6) << moveToText(engineMove(b, *e)) << ' ' << std::setw(10) << CLASS_WORDS[ruledClass(*e)]
                << ' ' << std::setw(3) << resultDistance(*e) << std::endl;
  }
  std::cout << "TB probe done!" << std::endl;
}

}  // namespace tb
