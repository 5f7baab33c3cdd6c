// What the analysis of one position found: the answer a worker sends back, which the
// EPD and PGN writers turn into text.
#pragma once

#include <cstdint>
#include <vector>

#include "board/types.h"

struct PositionAnalysis {
  bool terminal = false;  // the game is over by the rules: its result, not searched
  int score = 0;          // side to move's view
  int depth = 0;
  uint64_t nodes = 0;
  std::vector<Move> pv;
};
