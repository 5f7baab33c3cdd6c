// Numbers in protocol words.
#pragma once

#include <charconv>
#include <string>

// A whole word as a number of type T (an integer type or double). Anything else
// (text, trailing characters, out of range, an empty word) is refused and `out`
// keeps its value; the caller treats the number as absent.
template <typename T>
bool parseNumber(const std::string& word, T& out) {
  T value{};
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size()) return false;
  out = value;
  return true;
}
