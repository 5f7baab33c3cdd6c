// Helpers for the board tests: square names, and a guard that restores the
// process-wide castling configuration a test changes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/notation.h"
#include "board/position.h"

inline Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Saves the castling configuration, chess960 and historyPlies; restores them on exit.
class CastlingStateGuard {
 public:
  CastlingStateGuard() {
    for (int i = 0; i < 4; ++i) rooks_[i] = castleRookSquare[i];
    for (int c = 0; c < 2; ++c) kings_[c] = castleKingSquare[c];
    chess960_ = chess960;
    historyPlies_ = historyPlies;
  }
  ~CastlingStateGuard() {
    for (int i = 0; i < 4; ++i) castleRookSquare[i] = rooks_[i];
    for (int c = 0; c < 2; ++c) castleKingSquare[c] = kings_[c];
    configureCastling();
    chess960 = chess960_;
    historyPlies = historyPlies_;
  }

 private:
  Square rooks_[4];
  Square kings_[2];
  bool chess960_;
  int32_t historyPlies_;
};

// The legal moves of a position in generation order, as text.
inline std::vector<std::string> legalMoveTexts(const Position& position) {
  Position copy(&position);
  copy.copyAttackData(position);
  copy.generateLegal();
  std::vector<std::string> moves;
  for (int i = 0; i < copy.moveCount - 1; ++i) moves.push_back(moveToText(moveOf(copy.moves[i])));
  return moves;
}

// Plays moves given as text on a game chain (a deque keeps the links valid); the
// last position, or null when a move was illegal.
inline Position* playMoves(std::deque<Position>& game, const std::vector<std::string>& moves) {
  for (const auto& text : moves) {
    Position& last = game.back();
    Move m = textToMove(text, last);
    game.emplace_back(&last);
    if (!game.back().makeMove(m)) return nullptr;
  }
  return &game.back();
}
