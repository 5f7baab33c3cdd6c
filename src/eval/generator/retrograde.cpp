#include "eval/generator/retrograde.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"

namespace retro {
namespace {

// State codes. White to move: UNKNOWN until proven a win. Black to move: the number
// of Black moves inside the table not yet known to lose, until it reaches zero. A
// new win is PENDING until its predecessors have been updated.
constexpr uint8_t UNKNOWN = 0;
constexpr uint8_t PENDING = 252;
constexpr uint8_t WIN = 253;
constexpr uint8_t NEVER = 254;  // Black has a move that avoids the loss
constexpr uint8_t ILLEGAL = 255;

Bitboard bbOf(Square s) { return s == SQ_NONE ? 0 : squareBB[s]; }
Bitboard occupancy(const Mini& m) { return bbOf(m.wk) | bbOf(m.bk) | bbOf(m.w) | bbOf(m.b); }

Bitboard pieceAttacks(PieceType t, Color c, Square s, Bitboard occupied) {
  switch (t) {
    case QUEEN: return queenAttacks(s, occupied);
    case ROOK: return rookAttacks(s, occupied);
    case BISHOP: return bishopAttacks(s, occupied);
    case KNIGHT: return knightAttacks[s];
    case PAWN: return pawnAttacks[c][s];
    default: return kingAttacks[s];
  }
}

Square& kingOf(Mini& m, Color c) { return c == WHITE ? m.wk : m.bk; }
Square& pieceOf(Mini& m, Color c) { return c == WHITE ? m.w : m.b; }
PieceType& typeOfPiece(Mini& m, Color c) { return c == WHITE ? m.wt : m.bt; }

bool attacked(const Mini& m, Square s, Color by) {
  Square k = by == WHITE ? m.wk : m.bk;
  if (kingAttacks[k] & squareBB[s]) return true;
  Square p = by == WHITE ? m.w : m.b;
  if (p == SQ_NONE) return false;
  return pieceAttacks(by == WHITE ? m.wt : m.bt, by, p, occupancy(m)) & squareBB[s];
}

// A position with `stm` to move is legal when the other king is not attacked.
bool legal(const Mini& m, Color stm) { return !attacked(m, stm == WHITE ? m.bk : m.wk, stm); }

// Calls visit(next) for every legal move of `stm`; with `exitsOnly`, only for the
// captures and promotions, which leave the table.
template <class F>
void forEachMove(const Mini& m, Color stm, F&& visit, bool exitsOnly = false) {
  const Color them = opponent(stm);
  const Bitboard occupied = occupancy(m);
  Mini base = m;
  const Square ourKing = kingOf(base, stm), theirKing = kingOf(base, them);
  const Square ourPiece = pieceOf(base, stm), theirPiece = pieceOf(base, them);
  const PieceType ourType = typeOfPiece(base, stm);
  const Bitboard targets = exitsOnly ? bbOf(theirPiece) : ~(bbOf(ourKing) | bbOf(ourPiece) | bbOf(theirKing));

  auto finish = [&](Mini n, Square to) {
    if (to == theirPiece) {
      pieceOf(n, them) = SQ_NONE;
      typeOfPiece(n, them) = NO_TYPE;
    }
    if (!attacked(n, kingOf(n, stm), them)) visit(n);
  };

  for (Bitboard t = kingAttacks[ourKing] & targets; t;) {
    Square to = popLsb(t);
    Mini n = m;
    kingOf(n, stm) = to;
    finish(n, to);
  }
  if (ourPiece == SQ_NONE) return;
  if (ourType != PAWN) {
    for (Bitboard t = pieceAttacks(ourType, stm, ourPiece, occupied) & targets; t;) {
      Square to = popLsb(t);
      Mini n = m;
      pieceOf(n, stm) = to;
      finish(n, to);
    }
    return;
  }

  const int step = stm == WHITE ? 8 : -8;
  const int lastRank = stm == WHITE ? 7 : 0;
  auto pawnTo = [&](Square to) {
    Mini n = m;
    pieceOf(n, stm) = to;
    if (rankOf(to) != lastRank) return finish(n, to);
    for (PieceType promoted : {QUEEN, ROOK, BISHOP, KNIGHT}) {
      typeOfPiece(n, stm) = promoted;
      finish(n, to);
    }
  };
  const Square one = Square(ourPiece + step);
  if (!(occupied & squareBB[one]) && (!exitsOnly || rankOf(one) == lastRank)) {
    pawnTo(one);
    const Square two = Square(ourPiece + 2 * step);
    if (rankOf(ourPiece) == (stm == WHITE ? 1 : 6) && !(occupied & squareBB[two])) pawnTo(two);
  }
  if (theirPiece != SQ_NONE && (pawnAttacks[stm][ourPiece] & squareBB[theirPiece])) pawnTo(theirPiece);
}

// Calls visit(isKing, origin) for every square from which a move of `mover`'s king or
// piece that captures nothing and promotes nothing leads to m; some of the
// positions found this way may be illegal.
template <class F>
void forEachUnmove(const Mini& m, Color mover, F&& visit) {
  const Bitboard empty = ~occupancy(m);
  Mini base = m;
  for (Bitboard from = kingAttacks[kingOf(base, mover)] & empty; from;) visit(true, popLsb(from));
  const Square piece = pieceOf(base, mover);
  if (piece == SQ_NONE) return;
  const PieceType type = typeOfPiece(base, mover);
  if (type != PAWN) {
    for (Bitboard from = pieceAttacks(type, mover, piece, ~empty) & empty; from;) visit(false, popLsb(from));
    return;
  }
  const int step = mover == WHITE ? -8 : 8;
  const int startRank = mover == WHITE ? 1 : 6;
  const Square one = Square(piece + step);
  if (rankOf(piece) == startRank || !(empty & squareBB[one])) return;
  visit(false, one);
  if (rankOf(one) == startRank - step / 8 && (empty & squareBB[one + step])) visit(false, Square(one + step));
}

// Black's moves in king and queen against king and piece, counted without making
// them: returns -1 when Black can take the queen, else the number of legal moves.
int countBlackMovesAgainstQueen(const Mini& m) {
  const Bitboard occupied = occupancy(m), queen = squareBB[m.w];
  const Bitboard whiteAttacks = kingAttacks[m.wk] | queenAttacks(m.w, occupied ^ squareBB[m.bk]);
  const Bitboard kingTargets = kingAttacks[m.bk] & ~whiteAttacks & ~squareBB[m.b];
  Bitboard pieceTargets = pieceAttacks(m.bt, BLACK, m.b, occupied) & ~squareBB[m.bk];
  const bool inCheck = queenAttacks(m.w, occupied) & squareBB[m.bk];
  const bool pinned =
      (betweenBB[m.w][m.bk] & squareBB[m.b]) && (queenAttacks(m.w, occupied ^ squareBB[m.b]) & squareBB[m.bk]);
  if (inCheck || pinned) pieceTargets &= betweenBB[m.w][m.bk] | queen;
  if ((kingTargets | pieceTargets) & queen) return -1;
  return popcount(kingTargets) + popcount(pieceTargets);
}

Square flipSquare(Square s, int mask) { return s == SQ_NONE ? s : Square(s ^ mask); }

// Brings the White king into the quadrant a1-d4 by flipping files and ranks; every
// pawnless position has exactly one such image.
void canonicalize(Mini& m) {
  int mask = (fileOf(m.wk) > 3 ? 7 : 0) | (rankOf(m.wk) > 3 ? 56 : 0);
  m.wk = flipSquare(m.wk, mask);
  m.bk = flipSquare(m.bk, mask);
  m.w = flipSquare(m.w, mask);
  m.b = flipSquare(m.b, mask);
}

}  // namespace

Table::Table(PieceType white, PieceType black, Square pawn)
    : whiteType(white), blackType(black), fixedPawn(pawn), symmetric(white != PAWN && black != PAWN) {
  size = symmetric ? 16 * 64 * 64 * (black == NO_TYPE ? 1 : 64) : 64 * 64 * 64;
}

bool Table::contains(const Mini& m) const {
  return m.wt == whiteType && m.bt == blackType && (fixedPawn == SQ_NONE || m.b == fixedPawn) &&
         (whiteType != PAWN || fileOf(m.w) <= 3);
}

uint32_t Table::encode(Mini m) const {
  if (symmetric) {
    canonicalize(m);
    uint32_t i = ((uint32_t(rankOf(m.wk) * 4 + fileOf(m.wk)) * 64 + m.bk) * 64) + m.w;
    return blackType == NO_TYPE ? i : i * 64 + m.b;
  }
  if (whiteType == PAWN) return (uint32_t(m.w) * 64 + m.wk) * 64 + m.bk;
  return (uint32_t(m.wk) * 64 + m.w) * 64 + m.bk;
}

bool Table::decode(uint32_t index, Mini& m) const {
  m = Mini{};
  m.wt = whiteType;
  m.bt = blackType;
  if (symmetric) {
    if (blackType != NO_TYPE) {
      m.b = Square(index % 64);
      index /= 64;
    }
    m.w = Square(index % 64);
    m.bk = Square(index / 64 % 64);
    int q = int(index / 4096);
    m.wk = makeSquare(q % 4, q / 4);
  } else if (whiteType == PAWN) {
    m.bk = Square(index % 64);
    m.wk = Square(index / 64 % 64);
    m.w = Square(index / 4096);
    if (rankOf(m.w) < 1 || rankOf(m.w) > 6 || fileOf(m.w) > 3) return false;
  } else {
    m.bk = Square(index % 64);
    m.w = Square(index / 64 % 64);
    m.wk = Square(index / 4096);
    m.b = fixedPawn;
  }
  Bitboard seen = 0;
  for (Square s : {m.wk, m.bk, m.w, m.b}) {
    if (s == SQ_NONE) continue;
    if (seen & squareBB[s]) return false;
    seen |= squareBB[s];
  }
  return true;
}

uint32_t Table::stride(Color c, bool isKing) const {
  const bool hasBlackPiece = blackType != NO_TYPE;
  if (symmetric) {
    if (c == BLACK) return isKing ? (hasBlackPiece ? 4096 : 64) : 1;
    return hasBlackPiece ? 64 : 1;  // White's piece; the king is never stepped
  }
  if (whiteType == PAWN) return c == BLACK ? 1 : isKing ? 64 : 4096;
  return c == BLACK ? (isKing ? 1 : 0) : isKing ? 4096 : 64;
}

bool Table::whiteWins(const Mini& m, Color sideToMove) const { return state[sideToMove][encode(m)] == WIN; }

void Table::solve(const Solver& all) {
  for (auto& s : state) s.assign(size, UNKNOWN);
  const bool queenAgainstPiece = whiteType == QUEEN && blackType != NO_TYPE && blackType != PAWN;

  for (uint32_t i = 0; i < size; ++i) {
    Mini m;
    if (!decode(i, m)) {
      state[WHITE][i] = state[BLACK][i] = ILLEGAL;
      continue;
    }
    if (!legal(m, WHITE)) {
      state[WHITE][i] = ILLEGAL;
    } else {
      // Inside the table nothing is known yet; a capture or promotion may already win.
      bool win = false;
      forEachMove(
          m, WHITE, [&](const Mini& n) { win = win || (!contains(n) && all.whiteWins(n, BLACK)); }, true);
      if (win) state[WHITE][i] = PENDING;
    }
    if (!legal(m, BLACK)) {
      state[BLACK][i] = ILLEGAL;
      continue;
    }
    int moves = 0, inside = 0;
    bool escapes = false;
    if (queenAgainstPiece) {
      // Black's only way out of the table is taking the queen, which never loses.
      moves = inside = countBlackMovesAgainstQueen(m);
      escapes = moves < 0;
    } else {
      forEachMove(m, BLACK, [&](const Mini& n) {
        ++moves;
        if (contains(n))
          ++inside;
        else if (!all.whiteWins(n, WHITE))
          escapes = true;
      });
    }
    uint8_t& s = state[BLACK][i];
    if (escapes)
      s = NEVER;
    else if (moves == 0)
      s = attacked(m, m.bk, WHITE) ? PENDING : NEVER;  // mate or stalemate
    else
      s = inside == 0 ? PENDING : uint8_t(inside);
  }

  // Wins spread backwards until nothing changes. Sweeping the table in index order,
  // rather than keeping a queue, keeps the memory accesses nearly sequential; the
  // order in which wins are handled does not change the result. Blocks of 64
  // positions without pending wins are skipped.
  std::vector<uint8_t> dirty(size / 64 + 1, 1);
  auto markPending = [&](uint8_t& s, uint32_t index) {
    s = PENDING;
    dirty[index / 64] = 1;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t block = 0; block < dirty.size(); ++block) {
      if (!dirty[block]) continue;
      dirty[block] = 0;
      for (uint32_t i = block * 64; i < std::min(size, block * 64 + 64); ++i)
        for (Color side : {WHITE, BLACK}) {
          if (state[side][i] != PENDING) continue;
          state[side][i] = WIN;
          changed = true;
          const Color mover = opponent(side);
          Mini m;
          decode(i, m);
          // Illegal positions were marked as such above, so the predecessors need no
          // test. Only the White king's move can change the symmetry image; the index
          // of any other predecessor is a fixed step away.
          forEachUnmove(m, mover, [&](bool isKing, Square origin) {
            uint32_t pi;
            if (mover == WHITE && isKing && symmetric) {
              Mini p = m;
              p.wk = origin;
              pi = encode(p);
            } else {
              if (mover == BLACK && !isKing && fixedPawn != SQ_NONE) return;  // the pawn came from outside
              const Square from = isKing ? (mover == WHITE ? m.wk : m.bk) : (mover == WHITE ? m.w : m.b);
              pi = i + uint32_t(int(origin) - int(from)) * stride(mover, isKing);
            }
            uint8_t& s = state[mover][pi];
            if (mover == WHITE) {
              if (s == UNKNOWN) markPending(s, pi);
            } else if (s < PENDING && --s == 0) {
              markPending(s, pi);
            }
          });
        }
    }
  }
}

Solver::Solver()
    : kqk(QUEEN, NO_TYPE),
      krk(ROOK, NO_TYPE),
      kpk(PAWN, NO_TYPE),
      kqkq(QUEEN, QUEEN),
      kqkr(QUEEN, ROOK),
      kqkb(QUEEN, BISHOP),
      kqkn(QUEEN, KNIGHT),
      kqkpA2(QUEEN, PAWN, 8),
      kqkpC2(QUEEN, PAWN, 10) {}

void Solver::solveAll() {
  for (Table* t : {&kqk, &krk, &kpk, &kqkq, &kqkr, &kqkb, &kqkn, &kqkpA2, &kqkpC2}) t->solve(*this);
}

bool Solver::whiteWins(const Mini& m, Color sideToMove) const {
  if (m.wt == NO_TYPE) return false;  // a bare king never wins
  if (m.bt == NO_TYPE) {
    switch (m.wt) {
      case QUEEN: return kqk.whiteWins(m, sideToMove);
      case ROOK: return krk.whiteWins(m, sideToMove);
      case PAWN: {
        Mini n = m;
        if (fileOf(n.w) > 3) {
          n.wk = Square(n.wk ^ 7);
          n.bk = Square(n.bk ^ 7);
          n.w = Square(n.w ^ 7);
        }
        return kpk.whiteWins(n, sideToMove);
      }
      default: return false;  // a lone minor piece cannot mate
    }
  }
  if (m.wt == QUEEN) {
    switch (m.bt) {
      case QUEEN: return kqkq.whiteWins(m, sideToMove);
      case ROOK: return kqkr.whiteWins(m, sideToMove);
      case BISHOP: return kqkb.whiteWins(m, sideToMove);
      case KNIGHT: return kqkn.whiteWins(m, sideToMove);
      case PAWN:
        if (m.b == 8) return kqkpA2.whiteWins(m, sideToMove);
        if (m.b == 10) return kqkpC2.whiteWins(m, sideToMove);
        break;
      default: break;
    }
  }
  std::fprintf(stderr, "bitbase generator: no table for this material\n");
  std::abort();
}

}  // namespace retro
