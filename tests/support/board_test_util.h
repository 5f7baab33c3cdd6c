// Helpers for the tests that set up positions: square names, and a guard that restores
// the process-wide castling configuration a test changes.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/notation.h"
#include "board/position.h"

// The square of a name such as "e4".
inline Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// The squares of the names as a bitboard.
inline Bitboard bb(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* name : names) b |= 1ULL << sq(name);
  return b;
}

// Saves the castling configuration, chess960 and historyPlies; restores them on exit.
// Given a mode, it also sets chess960 to it for its lifetime.
class CastlingStateGuard {
 public:
  CastlingStateGuard() {
    for (int i = 0; i < 4; ++i) rooks_[i] = castleRookSquare[i];
    for (int c = 0; c < 2; ++c) kings_[c] = castleKingSquare[c];
    chess960_ = chess960;
    historyPlies_ = historyPlies;
  }
  explicit CastlingStateGuard(bool chess960Mode) : CastlingStateGuard() { chess960 = chess960Mode; }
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
