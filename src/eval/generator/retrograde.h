// Retrograde analysis of the small endgames behind the engine's bitbases: king and
// one piece against king, king and queen against king and one piece, king and pawn
// against king, and king and queen against king and a pawn on its seventh rank.
// Every table answers one question, "does White win with best play?", for both sides
// to move. The results follow from the rules of chess alone; nothing is assumed
// about any endgame, so the tables a promotion or capture leads into are solved too.
#pragma once

#include <cstdint>
#include <vector>

#include "board/types.h"

namespace retro {

constexpr PieceType NO_TYPE = 6;

// A position of at most four men: both kings, one optional White piece and one
// optional Black piece (each with its type, NO_TYPE/SQ_NONE when absent).
struct Mini {
  Square wk = SQ_NONE, bk = SQ_NONE, w = SQ_NONE, b = SQ_NONE;
  PieceType wt = NO_TYPE, bt = NO_TYPE;
};

// One material configuration and its solved results.
class Table {
 public:
  // A Black pawn is always fixed on `fixedPawn`; a White pawn is limited to files a-d.
  // Tables without pawns use the eight symmetries of the board.
  Table(PieceType whiteType, PieceType blackType, Square fixedPawn = SQ_NONE);

  bool contains(const Mini& m) const;
  uint32_t encode(Mini m) const;
  bool decode(uint32_t index, Mini& m) const;
  bool whiteWins(const Mini& m, Color sideToMove) const;
  // Index distance between positions that differ only in one man's square, by one.
  uint32_t stride(Color c, bool isKing) const;

  // `all` answers for the material that captures and promotions lead into.
  void solve(const class Solver& all);

  PieceType whiteType, blackType;
  Square fixedPawn;
  bool symmetric;
  uint32_t size;
  std::vector<uint8_t> state[2];  // indexed by side to move
};

// Solves every table the KPK and KQKP bitbases need, in dependency order.
class Solver {
 public:
  Solver();
  void solveAll();
  // Whether White wins, for any position made of the solved material (or of
  // material White can never win with).
  bool whiteWins(const Mini& m, Color sideToMove) const;

  Table kqk, krk, kpk;
  Table kqkq, kqkr, kqkb, kqkn;
  Table kqkpA2, kqkpC2;
};

}  // namespace retro
