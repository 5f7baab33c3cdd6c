// Writing a game back as PGN with the analyser's evaluations: each analysed move of
// the main line gets its "[%eval ...]" in its comment, beside what the comment held
// (an evaluation already there is replaced); glyphs, variations and other comments
// stay as they were, and the moves after the analysed ones come back as written. The
// engine's mark of a move and its better line are added only where the game has no
// mark of its own on that move, so that an annotated game read again comes back the
// same; the summary tags replace any of the same names.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/pgn.h"

// The engine's line from the position before a move, in place of the move.
struct BetterLine {
  std::string eval;              // of that position, as in the moves' comments
  std::vector<std::string> san;  // empty: no line
};

struct AnnotatedGame {
  std::string startFen;                      // the game's start position, for the move numbers
  std::vector<std::string> san;              // the analysed moves, as the board writes them
  std::vector<std::string> evals;            // "0.25", "#-3": the evaluation after each analysed move
  std::string stopComment;                   // why the rest of the game is not analysed, or empty
  std::string annotator;                     // the value of the Annotator tag
  std::vector<std::string> glyphs = {};      // per analysed move: the engine's mark ("$4"), or empty
  std::vector<BetterLine> betterLines = {};  // per analysed move (none when empty)
  std::vector<std::pair<std::string, std::string>> summary = {};  // tags written after all others
};

void writeAnnotatedGame(std::ostream& out, const PgnGame& game, const AnnotatedGame& annotated);

// The comment's text with every "[%eval ...]" taken out.
std::string withoutEval(std::string comment);
// The comment's text with the evaluation first (a leading and a trailing blank kept).
std::string withEval(const std::string& comment, const std::string& eval);
