// Reading PGN game files: the tag pairs and the main line of each game, and what the
// file writes around the main line's moves (comments, glyphs, variations and move
// numbers) so that a writer can give it back. "%" escape lines are skipped; the moves
// stay as the file writes them (SAN, checked by the caller).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Something written beside the main line's moves.
struct PgnAnnotation {
  enum Kind { COMMENT, GLYPH, VARIATION };
  Kind kind;
  // A comment's text without its braces, runs of white space as one blank; a glyph as
  // written ("$1", "!?"); a variation with its parentheses, its own comments in braces.
  std::string text;
};

// What stands around one move of the main line.
struct PgnMoveText {
  std::string number;                // the move number written before it ("12.", "12..."), or empty
  std::vector<PgnAnnotation> after;  // up to the next move of the main line
};

struct PgnGame {
  std::vector<std::pair<std::string, std::string>> tags;  // in file order
  std::vector<std::string> moves;                         // main line, as written
  std::vector<PgnMoveText> moveText;                      // one per move
  std::vector<PgnAnnotation> before;                      // before the first move
  std::string result = "*";                               // the game termination marker

  // The tag's value, or empty when the game has no such tag.
  std::string tag(std::string_view name) const;
};

// Every game of the text. A game ends at its termination marker, or where the next
// game's tags begin; a file that ends inside a game still gives that game.
std::vector<PgnGame> parsePgn(std::string_view text);

// A tag value written back as PGN: quotes and backslashes escaped.
std::string pgnQuoted(std::string_view value);
