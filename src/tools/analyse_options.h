// The analyser's command line: its options, their defaults and the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AnalyseOptions {
  std::string input;
  int64_t nodes = 0;  // per position; 0: only the depth limits
  int depth = 0;      // per position; 0: only the node count limits
  int jobs = 1;
  int hashMb = 16;
  std::string format;  // "pgn" or "epd"
  std::string output = "-";
  std::string svg;   // empty: no graph
  std::string html;  // empty: no page
  int part = 1, parts = 1;
  bool quiet = false;
  bool resume = false;  // keep what an earlier, stopped run wrote to the output and go on
};

extern const char* const ANALYSE_USAGE;

// The options of the arguments after "analyse", with the defaults filled in; nothing
// when an argument is bad (named on standard error) or no input file is given.
std::optional<AnalyseOptions> parseAnalyseOptions(const std::vector<std::string>& args);
