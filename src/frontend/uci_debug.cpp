// Debug commands of the UCI front end, for a person at the console or a tuning script.
// They run while no search runs and write straight to standard output.
#include <cmath>
#include <iostream>

#include "board/castling.h"
#include "board/notation.h"
#include "frontend/uci.h"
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

namespace uci {

void UCIInterface::debugPerft(const Tokens& tokens, bool divideToo) {
  if (tokens.size() < 2) {
    std::cout << "No depth specified!" << std::endl;
    return;
  }
  int depth;
  if (!parseDepth(tokens[1], depth)) {
    std::cout << echo(tokens[1]) << " is no valid depth!" << std::endl;
    return;
  }
  Position& pos = session.game().head();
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
  std::string error;
  if (line.size() > 6) {
    if (benchFile(line.substr(6), BENCH_DEPTH, error) < 0) printInfo("bench: " + error);
  } else
    benchDefault(BENCH_DEPTH);
  restoreCastlingSetup(game);
}

void UCIInterface::debugSee(const Tokens& tokens) {
  if (session.game().empty()) {
    std::cout << "No position specified!" << std::endl;
    return;
  }
  if (tokens.size() < 2) {
    std::cout << "No move specified!" << std::endl;
    return;
  }
  Position& position = session.game().head();
  Move m = textToMove(tokens[1], position);
  // Exchange values are defined for moves that can be played here.
  Value v = m && position.isPseudoLegal(m) ? position.see(m) : Value(0);
  std::cout << "SEE: " << v << std::endl;
}

// Mean squared error between the game result and a logistic curve of the quiescence
// score, over the quiet positions of the current game.
void UCIInterface::debugQscore(const Tokens& tokens) {
  double result = 0;
  if (tokens.size() > 1 && !parseNumber(tokens[1], result)) result = 0;
  session.game().head();  // the start position when the game has none yet
  int count = 0;
  const double error = session.quiescenceError(result, count);
  std::cout << OutputSync::Lock << "info string error " << error << " count " << count << std::endl
            << OutputSync::Unlock;
}

void UCIInterface::debugTablebases() {
  if (session.game().empty()) {
    std::cout << "No position provided!" << std::endl;
    return;
  }
  if (!session.printTablebaseInfo())
    std::cout << "Position " << session.game().head().fen() << " not found in tablebase!" << std::endl;
}

}  // namespace uci
