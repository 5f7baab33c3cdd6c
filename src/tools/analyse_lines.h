// The analyser's lines of play: a start position and the moves made from it, read
// from the games of a PGN file, and set up as an engine::Game, whose linked positions
// let the search see the game's repetitions.
#pragma once

#include <string>
#include <vector>

#include "engine/game.h"
#include "tools/pgn.h"

struct AnalysisLine {
  std::string fen;
  bool chess960 = false;
  std::vector<Move> moves = {};
  std::vector<std::string> san = {};
  std::string stop = {};  // why the moves after these are not analysed, or empty
};

// The line's start position with its first `plies` moves played, in the castling
// rules of the line; false when its FEN is refused.
bool setUpGame(engine::Game& game, const AnalysisLine& line, int plies = 0);

// Games become lines; a move that is not legal ends its game's line there, and the
// line's stop comment says so. Games are numbered in messages from firstNumber; the
// games that could not be analysed to their end are counted in `problems`.
std::vector<AnalysisLine> linesFromPgn(const std::vector<PgnGame>& games, size_t firstNumber, int& problems);

// Whether the games look like a PGN at all: a tag pair, or a first move that is legal.
bool looksLikePgn(const std::vector<PgnGame>& games);
