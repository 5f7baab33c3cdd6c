/*
 * Searches a list of FENs one after another and prints a table row per position, then a summary
 * row for the list, on standard output. The public entries differ in where the FENs come from: two
 * built-in lists, or a file that is checked whole before its first search. Both pass their FENs to
 * runBenchmark, which returns the nodes and adds its milliseconds to the caller's counter. They
 * then print the overall totals on standard error, apart from the table.
 */
#include "tools/bench.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>

#include "board/notation.h"
#include "board/position.h"
#include "engine/messages.h"
#include "engine/search_once.h"
#include "tools/bench_positions.h"
#include "util/output.h"

namespace {

const std::string DASHES(72, '-');
constexpr const char* NO_VALUE = "-";  // a quotient without cases (no iterations, no cutoffs)

// The value is worked out before the call even where it has no meaning, so callers pass 0 for a
// quotient without cases and `defined` decides what is shown.
template <typename T>
void printCell(int width, bool defined, T value) {
  if (defined)
    std::cout << std::setw(width) << value;
  else
    std::cout << std::setw(width) << NO_VALUE;
}

void printTotals(int64_t ms, uint64_t nodes) {
  std::cerr << "\n==========================="
            << "\nTotal time (ms) : " << ms << "\nNodes searched  : " << nodes
            << "\nNodes/second    : " << nodes * 1000 / uint64_t(std::max<int64_t>(ms, 1)) << std::endl;
}

}  // namespace

// Each FEN must load; benchFile tests its lines beforehand. totalMs is added to, so the caller
// sets it to 0 once and may carry it through several lists.
uint64_t runBenchmark(const std::vector<std::string>& fens, int depth, int64_t& totalMs) {
  std::cout << "Benchmark\n" << DASHES << '\n';
  std::cout << std::left << std::setprecision(3);
  std::cout << std::setw(4) << "Nr" << std::setw(7) << "Time" << std::setw(10) << "Nodes" << std::setw(6) << "Speed"
            << std::setw(6) << "BF" << std::setw(6) << "TT[%]" << std::setw(6) << "C1st" << std::setw(6) << "CIndx"
            << std::setw(40) << "PV" << '\n';

  // The events of a search (a forced move, a tablebase move) are printed; its lines are not.
  engine::MessageReporter reporter;
  int64_t listMs = 0;
  uint64_t listNodes = 0, listQnodes = 0;
  double bfSum = 0, c1stSum = 0, cidxSum = 0;
  int c1stCount = 0;
  for (size_t i = 0; i < fens.size(); ++i) {
    // A session per position: its search starts with empty ordering tables.
    engine::Session session(reporter);
    session.newGame();
    session.game().setFromFEN(fens[i]);
    const engine::SearchResult result =
        engine::searchOnce(session, {.mode = TIME_DEPTH, .depth = std::min(depth, 128)});
    const engine::SearchStatistics& stats = result.statistics;

    const int64_t ms = stats.elapsed;
    const uint64_t n = result.nodes, q = stats.qnodes;
    listMs += ms;
    listNodes += n;
    listQnodes += q;

    // Branching factor: growth over two iterations, weighted by the nodes in between.
    double weighted = 0, weights = 0;
    // Nodes of 100, 300 and 900 give sqrt(900 / 100) = 3 with weight 300. An entry without nodes
    // is skipped, as it would be a divisor of 0.
    for (int j = 0; j + 2 < depth && j + 2 < 128; ++j) {
      double nj = double(stats.nodesAt[j]), w = double(stats.nodesAt[j + 1]);
      if (nj <= 0) continue;
      weighted += w * std::sqrt(double(stats.nodesAt[j + 2]) / nj);
      weights += w;
    }
    const bool hasBf = weights > 0;
    const double bf = hasBf ? weighted / weights : 0;
    // Weighted by the nodes that are not qnodes, which the summary divides by: 1000 such nodes at
    // 2 and 3000 at 3 give 11000 / 4000 = 2.75.
    if (hasBf) bfSum += double(n - q) * bf;

    const uint64_t probes = stats.tableProbes;
    const double ttRate = probes ? double(stats.tableHits) * 100 / double(probes) : 0;
    const uint64_t cutoffs = stats.cutoffs;
    const double c1st = cutoffs ? double(stats.firstMoveCutoffs) * 100 / double(cutoffs) : 0;
    // The 1 makes an index sum of 0 print as 1; a sum of 50 over 100 cutoffs prints 1.5.
    const double cidx = cutoffs ? double(stats.cutoffIndexSum) / double(cutoffs) + 1 : 0;
    // The summary averages these two per position, unweighted, so a position without cutoffs must
    // stay out of the count.
    if (cutoffs) {
      c1stSum += c1st;
      cidxSum += cidx;
      ++c1stCount;
    }

    // Nodes per millisecond, which is thousands per second: 50000 nodes in 40 ms show as 1250. A
    // time of 0 ms counts as 1, to keep the divisor above 0.
    std::cout << std::setw(4) << i << std::setw(7) << ms << std::setw(10) << n << std::setw(6)
              << n / uint64_t(std::max<int64_t>(ms, 1));
    printCell(6, hasBf, bf);
    printCell(6, probes > 0, ttRate);
    printCell(6, cutoffs > 0, c1st);
    printCell(6, cutoffs > 0, cidx);
    std::string line;
    for (int k = 0; k < std::min(result.lineLength, depth); ++k) {
      if (k) line += ' ';
      line += moveToText(result.line[k]);
    }
    std::cout << std::setw(40) << line << std::endl;
  }

  std::cout << DASHES << '\n' << std::setprecision(5);
  std::cout << "Total:  Time: " << double(listMs) / 1000 << " s  Nodes: " << double(listNodes) / 1000000 << " - "
            << double(listQnodes) / 1000000 << " MNodes  Speed: " << listNodes / uint64_t(std::max<int64_t>(listMs, 1))
            << " kN/s  BF: " << std::setprecision(3);
  if (listNodes > listQnodes && bfSum > 0)
    std::cout << bfSum / double(listNodes - listQnodes);
  else
    std::cout << NO_VALUE;
  std::cout << "  C1st: ";
  if (c1stCount)
    std::cout << c1stSum / c1stCount;
  else
    std::cout << NO_VALUE;
  std::cout << "  CIndx: ";
  if (c1stCount)
    std::cout << cidxSum / c1stCount;
  else
    std::cout << NO_VALUE;
  std::cout << std::endl;

  totalMs += listMs;
  return listNodes;
}

uint64_t benchDefault(int depth) {
  int64_t ms = 0;
  uint64_t nodes = runBenchmark(bench::FIRST_LIST, depth, ms);
  nodes += runBenchmark(bench::SECOND_LIST, depth, ms);
  printTotals(ms, nodes);
  return nodes;
}

int64_t benchFile(const std::string& fileName, int depth, std::string& error) {
  const std::string name = echo(fileName);
  std::error_code ec;
  std::ifstream file;
  // Opening a directory as a stream succeeds on some platforms, so it is ruled out first; the
  // error code keeps the test from throwing.
  if (!std::filesystem::is_directory(fileName, ec)) file.open(fileName);
  if (!file.is_open()) {
    error = "cannot read " + name;
    return -1;
  }
  std::vector<std::string> fens;
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    // Blank lines count too, so the number in the error is the line's place in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    Position check;
    if (!check.setFromFEN(line)) {
      error = name + " line " + std::to_string(number) + " is not a FEN: " + echo(line);
      return -1;
    }
    fens.push_back(line);
  }
  if (fens.empty()) {
    error = name + " holds no position";
    return -1;
  }
  int64_t ms = 0;
  uint64_t nodes = runBenchmark(fens, depth, ms);
  printTotals(ms, nodes);
  return int64_t(nodes);
}
