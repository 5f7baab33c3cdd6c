#include "util/text.h"

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the start of `text` (1 for ASCII), or 0
// when it begins with a stray or overlong byte, a surrogate or a sequence cut short.
size_t sequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char c = byte(0), b = byte(1);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return continuation(b) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const bool inRange = c == 0xE0 ? b >= 0xA0 : c == 0xED ? b < 0xA0 : true;
    return inRange && continuation(b) && continuation(byte(2)) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const bool inRange = c == 0xF0 ? b >= 0x90 : c == 0xF4 ? b < 0x90 : true;
    return inRange && continuation(b) && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
  }
  return 0;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, written C2 80 to C2 9F).
bool isControl(std::string_view sequence) {
  const auto c = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return c < 0x20 || c == 0x7F;
  return c == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

// Appends the printable form of at most `limit` characters of text, one "?" for each
// control character and for each byte that begins no valid sequence; true when text
// had more.
bool appendPrintable(std::string& out, std::string_view text, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++characters) {
    if (characters == limit) return true;
    const size_t n = sequenceLength(text.substr(i));
    const std::string_view sequence = text.substr(i, n ? n : 1);
    if (n == 0 || isControl(sequence))
      out += '?';
    else
      out.append(sequence);
    i += sequence.size();
  }
  return false;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendPrintable(out, text, std::string_view::npos);
  return out;
}

std::string echo(std::string_view text, size_t limit) {
  std::string out;
  if (appendPrintable(out, text, limit)) out += "\u2026";
  return out;
}
