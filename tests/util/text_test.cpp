#include "util/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

const std::string ELLIPSIS = "\u2026";

}  // namespace

// Valid UTF-8 that is not a control passes; every other byte becomes one "?".
TEST(Printable, KeepsValidUtf8AndReplacesEverythingElse) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"e2e4 Nf3", "e2e4 Nf3"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80"},
      {"a\tb\x01\x7f", "a?b??"},
      {"\xc2\x85", "?"},                       // a C1 control (NEL), valid UTF-8 all the same
      {"\xc3", "?"},                           // a sequence cut short at the end
      {"\xc3(", "?("},                         // ... and in the middle
      {"\x95\x2c\x72\xc0\x01\x7f", "?,r???"},  // a stray continuation byte, an overlong lead byte
      {"\xe0\x80\xaf", "???"},                 // overlong "/"
      {"\xed\xa0\x80", "???"},                 // a surrogate
      {"\xf4\x90\x80\x80", "????"},            // above U+10FFFF
      {"\xff\xfe", "??"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.text;
}

// An echo is cut after 80 characters, counted as characters and not bytes, and an
// ellipsis says so; what was not cut is not marked.
TEST(Echo, CutsAfterEightyCharactersWithAnEllipsis) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"", ""},
      {repeated("z", 80), repeated("z", 80)},
      {repeated("z", 81), repeated("z", 80) + ELLIPSIS},
      {repeated("z", 10'000'000), repeated("z", 80) + ELLIPSIS},
      {repeated("\xc3\xa9", 200), repeated("\xc3\xa9", 80) + ELLIPSIS},
      {std::string("z") + repeated("\xf0\x9f\x98\x80", 100),
       std::string("z") + repeated("\xf0\x9f\x98\x80", 79) + ELLIPSIS},
      {repeated("\x01", 90), repeated("?", 80) + ELLIPSIS},
  };
  for (const Case& c : cases) EXPECT_EQ(echo(c.text), c.shown) << c.text.substr(0, 100);
}
