/*
 * Parses a suite line by line: an id line opens a record, and the epd and perft lines after it
 * fill the newest one.
 */
#include "support/perft_suite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::vector<PerftRecord> readPerftSuite(const std::string& name) {
  std::ifstream in(std::string(QUILLFEN_TEST_DATA) + "/perft/" + name);
  EXPECT_TRUE(in.good()) << "cannot read " << name;
  std::vector<PerftRecord> records;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "id") {
      records.push_back({name, line.substr(3), "", {}});
    } else if (key == "epd" && !records.empty()) {
      records.back().epd = line.substr(4);
    } else if (key == "perft" && !records.empty()) {
      int depth = 0;
      uint64_t count = 0;
      words >> depth >> count;
      // A line "perft 1 20" stores counts[1] = 20; a repeated depth overwrites the earlier count.
      records.back().counts[depth] = count;
    }
  }
  return records;
}
