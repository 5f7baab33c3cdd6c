// Small polyglot book files written by the tests themselves, and the shared book
// copied into the test data.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/board_test_util.h"

inline std::string sharedBookPath() { return std::string(QUILLFEN_TEST_DATA) + "/book/performance.bin"; }

// A file name of this test process (CTest runs tests side by side).
inline std::string scratchPath(const std::string& name) {
  return testing::TempDir() + "quillfen_" + std::to_string(getpid()) + "_" + name;
}

struct BookRecord {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// The format's move word: to, from, promotion piece (0 none, 1 knight ... 4 queen).
inline uint16_t bookMove(const char* text, int promotion = 0) {
  return uint16_t(promotion << 12 | sq(text) << 6 | sq(text + 2));
}

inline void appendBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

// Records as written, in the given order (the tests sort them when they mean to).
inline std::string bookBytes(const std::vector<BookRecord>& records) {
  std::string bytes;
  for (const BookRecord& r : records) {
    appendBigEndian(bytes, r.key, 8);
    appendBigEndian(bytes, r.move, 2);
    appendBigEndian(bytes, r.weight, 2);
    appendBigEndian(bytes, 0, 4);
  }
  return bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A book file for one test, removed at the end of it.
class BookFile {
 public:
  BookFile(const std::string& name, const std::string& bytes) : path_(scratchPath(name)) { writeFile(path_, bytes); }
  ~BookFile() { std::remove(path_.c_str()); }
  BookFile(const BookFile&) = delete;
  BookFile& operator=(const BookFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
