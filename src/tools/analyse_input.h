// The analyser's input file read as text, or why it cannot be analysed: it cannot be
// read, is a directory, is empty, or holds binary data rather than text.
#pragma once

#include <string>
#include <string_view>

struct InputText {
  std::string text;
  std::string error;  // empty when the text can be used
};

InputText readInputFile(const std::string& name);

// Text, as far as bytes tell: no NUL, and control bytes other than white space are
// rare (a stray one in a hand-edited file is allowed, random bytes are not).
bool looksLikeText(std::string_view text);
