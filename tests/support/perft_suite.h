// Reads the perft suites in tests/data/perft: records of an id, an EPD line (the
// first four FEN fields) and expected counts per depth.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PerftRecord {
  std::string file;
  std::string id;
  std::string epd;
  std::map<int, uint64_t> counts;  // depth -> leaf count

  std::string fen() const { return epd + " 0 1"; }
};

// All records of one suite file (name relative to tests/data/perft). Fails the
// calling test when the file cannot be read.
std::vector<PerftRecord> readPerftSuite(const std::string& name);
