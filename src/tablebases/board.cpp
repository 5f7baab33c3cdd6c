/*
 * Copies an engine position into bitboards, lists pseudo-legal moves from it and plays them into a
 * second board. The generators append to the caller's list without clearing it and may leave the
 * king attacked, so a move counts as legal only once doMove has returned true. The checkmate and
 * en-passant tests rely on this, trying moves one by one from an unchanged parent. Square 0 can
 * stand for "no en-passant square" because no double push passes over it.
 */
#include "tablebases/board.h"

#include "board/attacks.h"
#include "board/bitboard.h"

namespace tb {

namespace {

Bitboard own(const TbBoard& b) { return b.turn ? b.white : b.black; }
Bitboard enemy(const TbBoard& b) { return b.turn ? b.black : b.white; }
Bitboard occupiedBy(const TbBoard& b) { return b.white | b.black; }

// Squares a pawn of the given colour on `s` attacks (the engine's table leaves out the
// back ranks, which the legality test needs for kings standing there).
Bitboard pawnAttacksFrom(bool white, Square s) {
  return white ? whitePawnAttacks(squareBB[s]) : blackPawnAttacks(squareBB[s]);
}

// Looks outward from `s`: a piece there reaches exactly the squares from which the same kind
// attacks it. Pawns need the opposite colour: white pawns attacking e4 stand on d3 and f3, where a
// black pawn on e4 would strike.
bool attackedBy(const TbBoard& b, Square s, bool byWhite) {
  const Bitboard them = byWhite ? b.white : b.black;
  const Bitboard occ = occupiedBy(b);
  return (kingAttacks[s] & b.kings & them) || (knightAttacks[s] & b.knights & them) ||
         (pawnAttacksFrom(!byWhite, s) & b.pawns & them) || (rookAttacks(s, occ) & (b.rooks | b.queens) & them) ||
         (bishopAttacks(s, occ) & (b.bishops | b.queens) & them);
}

void addPromotions(TbMoveList& list, Square from, Square to) {
  for (int p : {PROMOTE_QUEEN, PROMOTE_KNIGHT, PROMOTE_ROOK, PROMOTE_BISHOP}) list.add(makeTbMove(from, to, p));
}

void addPawnMove(TbMoveList& list, Square from, Square to) {
  if (to >= 56 || to < 8)
    addPromotions(list, from, to);
  else
    list.add(makeTbMove(from, to));
}

void addTargets(TbMoveList& list, Square from, Bitboard targets) {
  while (targets) list.add(makeTbMove(from, popLsb(targets)));
}

// King, queen, rook, bishop and knight moves onto `targets`.
void genPieceMoves(const TbBoard& b, Bitboard targets, TbMoveList& list) {
  const Bitboard us = own(b), occ = occupiedBy(b);
  for (Bitboard p = us & b.kings; p;) {
    Square s = popLsb(p);
    addTargets(list, s, kingAttacks[s] & targets);
  }
  for (Bitboard p = us & b.queens; p;) {
    Square s = popLsb(p);
    addTargets(list, s, queenAttacks(s, occ) & targets);
  }
  for (Bitboard p = us & b.rooks; p;) {
    Square s = popLsb(p);
    addTargets(list, s, rookAttacks(s, occ) & targets);
  }
  for (Bitboard p = us & b.bishops; p;) {
    Square s = popLsb(p);
    addTargets(list, s, bishopAttacks(s, occ) & targets);
  }
  for (Bitboard p = us & b.knights; p;) {
    Square s = popLsb(p);
    addTargets(list, s, knightAttacks[s] & targets);
  }
}

void genPawnCaptures(const TbBoard& b, TbMoveList& list) {
  Bitboard targets = enemy(b);
  // The en-passant square is empty, so the enemy set alone would miss it.
  if (b.ep) targets |= squareBB[b.ep];
  for (Bitboard p = own(b) & b.pawns; p;) {
    Square s = popLsb(p);
    for (Bitboard t = pawnAttacksFrom(b.turn, s) & targets; t;) addPawnMove(list, s, popLsb(t));
  }
}

// Pushes; with `onlyPromotions` just those onto the last rank.
void genPawnPushes(const TbBoard& b, TbMoveList& list, bool onlyPromotions) {
  const Bitboard empty = ~occupiedBy(b);
  const int step = b.turn ? 8 : -8;
  for (Bitboard p = own(b) & b.pawns; p;) {
    Square s = popLsb(p);
    Square to = Square(s + step);
    if (!(empty & squareBB[to])) continue;
    bool last = to >= 56 || to < 8;
    if (onlyPromotions && !last) continue;
    addPawnMove(list, s, to);
    if (onlyPromotions) continue;
    bool startRank = b.turn ? rankOf(s) == 1 : rankOf(s) == 6;
    Square two = Square(to + step);
    // startRank is tested first because `two` can leave the board: for a white pawn on square 48
    // it is 64.
    if (startRank && (empty & squareBB[two])) list.add(makeTbMove(s, two));
  }
}

}  // namespace

TbBoard boardFromPosition(const Position& pos, int rule50) {
  TbBoard b;
  b.white = pos.byColor[WHITE];
  b.black = pos.byColor[BLACK];
  b.kings = pos.byType[KING];
  b.queens = pos.byType[QUEEN];
  b.rooks = pos.byType[ROOK];
  b.bishops = pos.byType[BISHOP];
  b.knights = pos.byType[KNIGHT];
  b.pawns = pos.byType[PAWN];
  // Held to the byte's range: a plain cast would turn 300 into 44.
  b.rule50 = uint8_t(rule50 < 0 ? 0 : rule50 > 255 ? 255 : rule50);
  b.ep = uint8_t(pos.epSquare & 63);
  b.turn = pos.sideToMove == WHITE;
  return b;
}

void genCaptures(const TbBoard& b, TbMoveList& list) {
  genPieceMoves(b, enemy(b), list);
  genPawnCaptures(b, list);
  genPawnPushes(b, list, true);
}

// Promotion pushes are included here and in genCaptures, so a list filled by both holds them
// twice.
void genPawnQuiets(const TbBoard& b, TbMoveList& list) { genPawnPushes(b, list, false); }

void genEnPassant(const TbBoard& b, TbMoveList& list) {
  if (!b.ep) return;
  for (Bitboard p = pawnAttacksFrom(!b.turn, b.ep) & own(b) & b.pawns; p;) list.add(makeTbMove(popLsb(p), b.ep));
}

void genAll(const TbBoard& b, TbMoveList& list) {
  genPieceMoves(b, ~own(b), list);
  genPawnCaptures(b, list);
  genPawnPushes(b, list, false);
}

// Takes the board before the move. No file test is needed: a push onto the en-passant square would
// have to start where the pawn that just double-stepped stands.
bool isEnPassant(const TbBoard& b, TbMove m) {
  return b.ep && tbTo(m) == b.ep && (own(b) & b.pawns & squareBB[tbFrom(m)]);
}

bool isCapture(const TbBoard& b, TbMove m) { return (enemy(b) & squareBB[tbTo(m)]) || isEnPassant(b, m); }

// `c` must be a different object from `b`, which is still read after `c` changes. The child is
// filled in even when the result is false.
bool doMove(const TbBoard& b, TbMove m, TbBoard& c) {
  const Square from = tbFrom(m), to = tbTo(m);
  const Bitboard fromBB = squareBB[from], toBB = squareBB[to];
  const bool capture = (occupiedBy(b) & toBB) != 0;
  const bool pawnMove = (b.pawns & fromBB) != 0;
  c = b;
  c.turn = !b.turn;
  // The target is cleared before the mover arrives. If a queen takes a queen, the XOR alone would
  // switch off both bits and lose both pieces.
  for (Bitboard* set : {&c.white, &c.black, &c.kings, &c.queens, &c.rooks, &c.bishops, &c.knights, &c.pawns}) {
    *set &= ~toBB;
    if (*set & fromBB) *set ^= fromBB | toBB;
  }
  c.ep = 0;
  // The loop above has already moved the pawn and its colour bit, so only the piece kind changes
  // here.
  if (int promotion = tbPromotion(m)) {
    c.pawns &= ~toBB;
    switch (promotion) {
      case PROMOTE_QUEEN: c.queens |= toBB; break;
      case PROMOTE_ROOK: c.rooks |= toBB; break;
      case PROMOTE_BISHOP: c.bishops |= toBB; break;
      default: c.knights |= toBB; break;
    }
    c.rule50 = 0;
  } else if (!pawnMove) {
    c.rule50 = capture ? 0 : uint8_t(b.rule50 < 255 ? b.rule50 + 1 : 255);
  } else {
    c.rule50 = 0;
    if (b.turn && rankOf(from) == 1 && to == from + 16) {
      // The square is recorded only if an enemy pawn attacks it: after e2-e4 (12 to 28), ep
      // becomes 20 only with a black pawn on d4 or f4.
      if (pawnAttacksFrom(true, Square(from + 8)) & b.pawns & b.black) c.ep = uint8_t(from + 8);
    } else if (!b.turn && rankOf(from) == 6 && to + 16 == from) {
      if (pawnAttacksFrom(false, Square(from - 8)) & b.pawns & b.white) c.ep = uint8_t(from - 8);
    } else if (b.ep && to == b.ep) {
      // The captured pawn is not on the target square: White capturing onto 43 removes the pawn on
      // 35.
      const Bitboard taken = ~squareBB[b.turn ? to - 8 : to + 8];
      for (Bitboard* set : {&c.white, &c.black, &c.pawns}) *set &= taken;
    }
  }
  // `b.turn` is still the mover, while `c.turn` has flipped. A side without a king gets false.
  const Bitboard king = c.kings & (b.turn ? c.white : c.black);
  return king && !attackedBy(c, lsb(king), !b.turn);
}

bool inCheck(const TbBoard& b) {
  const Bitboard king = b.kings & own(b);
  return king && attackedBy(b, lsb(king), !b.turn);
}

bool isCheckmate(const TbBoard& b) {
  // Without this test a stalemate would also pass as mate, since it has no legal move either.
  if (!inCheck(b)) return false;
  TbMoveList list;
  genAll(b, list);
  TbBoard child;
  for (int i = 0; i < list.size; ++i)
    if (doMove(b, list.moves[i], child)) return false;
  return true;
}

bool onlyEnPassantMoves(const TbBoard& b) {
  TbMoveList list;
  genAll(b, list);
  TbBoard child;
  bool any = false;
  for (int i = 0; i < list.size; ++i) {
    if (!doMove(b, list.moves[i], child)) continue;
    if (!isEnPassant(b, list.moves[i])) return false;
    any = true;
  }
  // Still false when no move was legal, so mate and stalemate do not count.
  return any;
}

}  // namespace tb
