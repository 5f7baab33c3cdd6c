// The fixed-depth benchmark: searches a list of positions, one fresh search per
// position, and prints time, nodes, speed, branching factor, table hit rate and
// move-ordering quality per position and in total.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs the list and prints its table and summary line; returns the nodes searched
// and adds the milliseconds spent to totalMs.
uint64_t runBenchmark(const std::vector<std::string>& fens, int depth, int64_t& totalMs);
// Both built-in lists, then the overall totals on standard error.
uint64_t benchDefault(int depth);
// The positions of a file, one FEN per line (blank lines skipped), then the overall
// totals. A file that cannot be read, holds no position or has a line that is not a
// FEN is not searched: -1, nothing printed, and `error` says what is wrong.
int64_t benchFile(const std::string& fileName, int depth, std::string& error);
