// Captures what is written to std::cout for the lifetime of the object.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

class CaptureCout {
 public:
  // stream_ is declared before old_, so its buffer exists when it is installed here. rdbuf returns
  // the buffer it replaces, which the destructor puts back.
  CaptureCout() : old_(std::cout.rdbuf(stream_.rdbuf())) {}
  ~CaptureCout() { std::cout.rdbuf(old_); }
  CaptureCout(const CaptureCout&) = delete;
  CaptureCout& operator=(const CaptureCout&) = delete;
  std::string text() const { return stream_.str(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(stream_.str());
    // A final newline adds no empty entry: "a" gives one line with or without it.
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

 private:
  std::ostringstream stream_;
  std::streambuf* old_;
};
