// Debug commands of the UCI front end, for a person at the console or a tuning script.
// They run while no search runs and write straight to standard output.
#include <cmath>
#include <iostream>

#include "board/castling.h"
#include "board/notation.h"
#include "eval/material.h"
#include "frontend/uci.h"
#include "search/node.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"
#include "tools/bench.h"
#include "tools/perft.h"
#include "util/clock.h"
#include "util/number.h"
#include "util/output.h"

namespace {

constexpr int BENCH_DEPTH = 12;

bool parseDepth(const std::string& token, int& depth) {
  return parseNumber(token, depth) && depth > 0 && depth <= MAX_PERFT_DEPTH;
}

}  // namespace

void UCIInterface::debugPerft(const Tokens& tokens, bool divideToo) {
  if (tokens.size() < 2) {
    std::cout << "No depth specified!" << std::endl;
    return;
  }
  int depth;
  if (!parseDepth(tokens[1], depth)) {
    std::cout << printable(tokens[1]) << " is no valid depth!" << std::endl;
    return;
  }
  Position& pos = currentPosition();
  int64_t start = currentTime();
  if (divideToo) {
    divide(pos, depth);
    std::cout << "Runtime: " << currentTime() - start << " ms\t" << std::endl;
  } else {
    uint64_t count = perft(pos, depth);
    std::cout << "Result: " << count << '\t' << currentTime() - start << " ms\t" << pos.fen() << std::endl;
  }
}

// The benchmark reads its own FENs in standard mode; the game keeps its castling setup.
void UCIInterface::debugBench(const std::string& line) {
  const CastlingSetup game = currentCastlingSetup();
  chess960 = false;
  if (line.size() > 6)
    benchFile(line.substr(6), BENCH_DEPTH);
  else
    benchDefault(BENCH_DEPTH);
  restoreCastlingSetup(game);
}

void UCIInterface::debugSee(const Tokens& tokens) {
  if (!position) {
    std::cout << "No position specified!" << std::endl;
    return;
  }
  if (tokens.size() < 2) {
    std::cout << "No move specified!" << std::endl;
    return;
  }
  Move m = textToMove(tokens[1], *position);
  // Exchange values are defined for moves that can be played here.
  Value v = m && position->isPseudoLegal(m) ? position->see(m) : Value(0);
  std::cout << "SEE: " << v << std::endl;
}

void UCIInterface::debugDumpTT(const Tokens& tokens) {
  transpositionTable.dump(tokens.size() > 1 ? tokens[1] : DEFAULT_DUMP_FILE, currentPosition().fen());
}

// Mean squared error between the game result and a logistic curve of the quiescence
// score, over the quiet positions of the current game.
void UCIInterface::debugQscore(const Tokens& tokens) {
  double result = 0;
  try {
    result = tokens.size() > 1 ? std::stod(tokens[1]) : 0.0;
  } catch (...) {
    result = 0;
  }
  std::vector<const Position*> game;
  engine->historyBlock->evalCache.clear();  // the contempt may have changed since the last search
  for (const Position* p = &currentPosition(); p; p = p->previous) game.push_back(p);

  double sum = 0;
  int count = 0;
  for (auto it = game.rbegin(); it != game.rend(); ++it) {
    PositionBuffer buffer;
    buffer.assign(**it);
    Position& pos = buffer.get();
    pos.pliesFromRoot = 0;
    if (pos.inCheck()) continue;
    Value q = qsearch<Variant::SINGLE>(*engine, -VALUE_MATE, VALUE_MATE, pos, 0, *engine->historyBlock);
    PositionBuffer fresh;
    fresh.assign(**it);
    Value e = fresh.get().evaluate();
    if (std::abs(q - e) > 100) continue;
    double s = pos.sideToMove == WHITE ? q : -q;
    double chance = 1.0 / (1.0 + std::pow(10.0, -0.002825 * s));
    sum += (result - chance) * (result - chance);
    ++count;
  }
  engine->perSearchReset();
  std::cout << OutputSync::Lock << "info string error " << (count ? sum / count : 0.0) << " count " << count
            << std::endl
            << OutputSync::Unlock;
}

void UCIInterface::debugTablebases() {
  if (!position) {
    std::cout << "No position provided!" << std::endl;
    return;
  }
  if (position->material->flags & MAT_TB_PROBE)
    tb::printTablebaseInfo(*position);
  else
    std::cout << "Position " << position->fen() << " not found in tablebase!" << std::endl;
}
