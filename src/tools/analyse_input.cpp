/*
 * Reads a whole file into memory and hands back its text or a one-line reason why it cannot be
 * used. The checks run in order, and the first that fails sets the message. Callers must test
 * error rather than text, because a file of white space or of binary data fills both.
 */
#include "tools/analyse_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "util/text.h"

bool looksLikeText(std::string_view text) {
  size_t control = 0;
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and count as a control byte, and
    // accented names would add up to binary data.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return false;
    control +=
        (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v') || byte == 0x7F;
  }
  // One control byte in 100 passes, one in 99 does not, so a text under 100 bytes may hold none.
  return control * 100 <= text.size();
}

InputText readInputFile(const std::string& name) {
  InputText input;
  const std::string who = echo(name);
  struct stat status {};
  if (stat(name.c_str(), &status) != 0) {
    input.error = "cannot read " + who + ": " + std::strerror(errno);
    return input;
  }
  if (S_ISDIR(status.st_mode)) {
    input.error = who + " is a directory, not a file";
    return input;
  }
  std::ifstream file(name, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) {
    // An empty file gives no characters to copy, which also sets the failure bit.
    if (file && file.peek() == std::ifstream::traits_type::eof()) {
      input.error = who + " is empty";
      return input;
    }
    input.error = "cannot read " + who;
    return input;
  }
  input.text = text.str();
  if (input.text.find_first_not_of(" \t\r\n\f\v") == std::string::npos)
    input.error = who + " is empty";
  else if (!looksLikeText(input.text))
    input.error = who + " is not a PGN or EPD file: it holds binary data";
  return input;
}
