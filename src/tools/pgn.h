// Reading PGN game files: the tag pairs and the main line of each game. Comments,
// variations, numeric annotation glyphs, move numbers and "%" escape lines are
// skipped; the moves stay as the file writes them (SAN, checked by the caller).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PgnGame {
  std::vector<std::pair<std::string, std::string>> tags;  // in file order
  std::vector<std::string> moves;                         // main line, as written
  std::string result = "*";                               // the game termination marker

  // The tag's value, or empty when the game has no such tag.
  std::string tag(std::string_view name) const;
};

// Every game of the text. A game ends at its termination marker, or where the next
// game's tags begin; a file that ends inside a game still gives that game.
std::vector<PgnGame> parsePgn(std::string_view text);

// A tag value written back as PGN: quotes and backslashes escaped.
std::string pgnQuoted(std::string_view value);
