#include "eval/eval_positions.h"

#include <cctype>
#include <random>
#include <sstream>
#include <string_view>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/psqt.h"

namespace {

constexpr std::string_view LETTERS = "QqRrBbNnPpKk";

Bitboard attacksOf(Piece p, Square s, Bitboard occupied) {
  switch (typeOf(p)) {
    case QUEEN: return queenAttacks(s, occupied);
    case ROOK: return rookAttacks(s, occupied);
    case BISHOP: return bishopAttacks(s, occupied);
    case KNIGHT: return knightAttacks[s];
    case PAWN: return pawnAttacks[colorOf(p)][s];
    default: return kingAttacks[s];
  }
}

}  // namespace

// Fills the fields directly: the board's FEN reader is not part of these tests.
std::unique_ptr<Position> makePosition(const std::string& fen) {
  auto pos = std::make_unique<Position>();
  Position& p = *pos;
  for (auto& s : p.board) s = BLANK;
  std::istringstream in(fen);
  std::string placement, side;
  in >> placement >> side;
  int square = 56;
  for (char ch : placement) {
    if (ch == '/')
      square -= 16;
    else if (std::isdigit(static_cast<unsigned char>(ch)))
      square += ch - '0';
    else if (size_t i = LETTERS.find(ch); i != std::string_view::npos) {
      const Piece piece = Piece(i);
      p.board[square] = piece;
      p.byColor[colorOf(piece)] |= squareBB[square];
      p.byType[typeOf(piece)] |= squareBB[square];
      p.psq += PSQT[piece][square];
      if (typeOf(piece) == KING) p.kingSquare[colorOf(piece)] = Square(square);
      if (typeOf(piece) == PAWN) p.pawnKey ^= zobrist::pieceKeys[piece][square];
      ++square;
    }
  }
  p.sideToMove = side == "b" ? BLACK : WHITE;
  p.epSquare = SQ_NONE;
  const Bitboard occupied = p.byColor[WHITE] | p.byColor[BLACK];
  Bitboard all[2] = {0, 0};
  for (int s = 0; s < 64; ++s) {
    if (p.board[s] == BLANK) continue;
    const Piece piece = p.board[s];
    p.attacksFrom[s] = attacksOf(piece, Square(s), occupied);
    p.attacksByPiece[piece] |= p.attacksFrom[s];
    all[colorOf(piece)] |= p.attacksFrom[s];
  }
  p.attackedByUs = all[p.sideToMove];
  p.attackedByThem = all[opponent(p.sideToMove)];
  p.materialKey = tableKeyOf(p);
  p.material = materialEntryOf(p, p.materialKey);
  p.pawnEntry = probePawns(p);
  p.staticEval = VALUE_NOTYETDETERMINED;
  p.capturedPiece = BLANK;
  return pos;
}

std::string mirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, rest;
  in >> placement >> side;
  std::getline(in, rest);
  std::string ranks[8];
  int r = 0;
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

std::string randomFen(uint64_t seed, int count) {
  std::mt19937_64 rng(seed);
  char board[64];
  for (char& c : board) c = 0;
  auto freeSquare = [&](bool pawn) {
    for (;;) {
      int s = int(rng() % 64);
      if (board[s] || (pawn && (s < 8 || s >= 56))) continue;
      return s;
    }
  };
  board[freeSquare(false)] = 'K';
  for (;;) {
    int s = freeSquare(false);
    bool nextToKing = false;
    for (int t = 0; t < 64; ++t)
      if (board[t] == 'K' && distance(Square(s), Square(t)) <= 1) nextToKing = true;
    if (nextToKing) continue;
    board[s] = 'k';
    break;
  }
  // Counts stay inside the material table, as in real games without promotions.
  int left[10] = {1, 1, 2, 2, 2, 2, 2, 2, 8, 8};
  const char* kinds = "QqRrBbNnPp";
  for (int placed = 0; placed < count;) {
    int k = int(rng() % 10);
    if (k < 8 && rng() % 3 == 0) k += 8 - (k & ~1);  // favour pawns a little
    if (left[k] == 0) continue;
    --left[k];
    board[freeSquare(kinds[k] == 'P' || kinds[k] == 'p')] = kinds[k];
    ++placed;
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      char c = board[8 * rank + file];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  return fen + (rng() % 2 ? " w" : " b") + " - - 0 1";
}
