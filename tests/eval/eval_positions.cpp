/*
 * Turns FEN strings into positions, flips the board and colours of a FEN, and plays seeded random
 * games recorded as FENs. A refused FEN is only a non-fatal failure, so the caller still gets a
 * Position and runs on.
 */
#include "eval/eval_positions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>

std::unique_ptr<Position> makePosition(const std::string& fen) {
  auto pos = std::make_unique<Position>();
  FenError why = FenError::NONE;
  if (!pos->setFromFEN(fen, &why)) ADD_FAILURE() << "FEN refused (" << int(why) << "): " << fen;
  return pos;
}

std::string mirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side;
  in >> placement >> side;
  std::string ranks[8];
  int r = 0;
  // Flipping bit 0x20 swaps a letter's case ('P' to 'p'), and with it the colour.
  for (char ch : placement) {
    if (ch == '/')
      ++r;
    else
      ranks[r] += std::isalpha(static_cast<unsigned char>(ch)) ? char(ch ^ 0x20) : ch;
  }
  std::string mirrored;
  for (int i = 7; i >= 0; --i) mirrored += ranks[i] + (i > 0 ? "/" : "");
  return mirrored + (side == "w" ? " b" : " w") + " - - 0 1";
}

std::vector<std::string> randomGamePositions(uint64_t seed, int games, int plies, const std::string& fen) {
  std::mt19937_64 rng(seed);
  std::vector<std::string> fens;
  for (int g = 0; g < games; ++g) {
    // Each position is built from a pointer to the one before, so the whole game stays alive at
    // fixed heap addresses.
    std::vector<std::unique_ptr<Position>> game;
    game.push_back(makePosition(fen));
    for (int ply = 0; ply < plies; ++ply) {
      Position& last = *game.back();
      Position moves(&last);
      moves.copyAttackData(last);
      moves.generateLegal();
      // The draw below leaves out the last entry; with a single entry its modulus would be zero.
      if (moves.moveCount <= 1) break;
      auto child = std::make_unique<Position>(&last);
      child->makeMove(moveOf(moves.moves[rng() % (moves.moveCount - 1)]));
      fens.push_back(child->fen());
      game.push_back(std::move(child));
    }
  }
  return fens;
}
