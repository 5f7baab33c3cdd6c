/*
 * Turns parsed games into start positions with checked moves, and replays such a line on a game
 * object. Both directions go through setUpGame, which also switches the process-wide castling
 * rules, so whatever reads or plays moves of a line has to follow its own setUpGame call.
 */
#include "tools/analyse_lines.h"

#include <iostream>

#include "board/castling.h"
#include "board/san.h"
#include "util/text.h"

bool setUpGame(engine::Game& game, const AnalysisLine& line, int plies) {
  // The castling rules are process-wide: each line sets its own before its FEN is read.
  chess960 = line.chess960;
  if (!game.setFromFEN(line.fen)) return false;
  // The moves are played unchecked, so plies must not exceed line.moves.size().
  for (int i = 0; i < plies; ++i) game.play(line.moves[size_t(i)]);
  return true;
}

std::vector<AnalysisLine> linesFromPgn(const std::vector<PgnGame>& games, size_t firstNumber, int& problems) {
  std::vector<AnalysisLine> lines;
  for (size_t g = 0; g < games.size(); ++g) {
    const PgnGame& game = games[g];
    AnalysisLine line;
    // The variant decides how the game's castlings are read ("Chess960", "chess 960", ...).
    const std::string variant = game.tag("Variant");
    line.chess960 = variant.find("960") != std::string::npos || variant == "fischerandom";
    line.fen = game.tag("FEN").empty() ? Position::START_FEN : game.tag("FEN");
    engine::Game played;
    if (!setUpGame(played, line)) {
      std::cerr << "analyse: game " << firstNumber + g << ": FEN " << echo(line.fen) << " refused, not analysed\n";
      line.stop = "FEN refused: not analysed";
      // A refused game still gives a line, without moves, so that line g stays the line of game g;
      // the standard start position stands in for the FEN that cannot be set up.
      line.fen = Position::START_FEN;
      ++problems;
      lines.push_back(std::move(line));
      continue;
    }
    for (const std::string& text : game.moves) {
      const Move m = sanToMove(text, played.head());
      if (!m) {
        std::cerr << "analyse: game " << firstNumber + g << ": illegal move " << echo(text) << " (ply "
                  << line.moves.size() + 1 << "), not analysed from there\n";
        line.stop = "illegal move " + echo(text) + ": not analysed from here";
        ++problems;
        break;
      }
      // The SAN is made from the position before the move, so this has to come before play.
      line.san.push_back(moveToSan(m, played.head()));
      line.moves.push_back(m);
      played.play(m);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool looksLikePgn(const std::vector<PgnGame>& games) {
  for (const PgnGame& game : games) {
    if (!game.tags.empty()) return true;
    // A game without tags or moves proves nothing either way, and the next one is tried.
    if (game.moves.empty()) continue;
    Position start;
    if (sanToMove(game.moves[0], start)) return true;
  }
  return false;
}
