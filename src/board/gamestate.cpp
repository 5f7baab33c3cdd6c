// Questions asked of a node: pins, attackers, material key, repetition, and whether
// the game goes on, is drawn or is lost. The game-state tests avoid move lists; only
// en-passant captures and a few king steps are checked by trial moves.
#include "board/castling.h"
#include "board/position.h"
#include "eval/draw.h"
#include "eval/material.h"

// Finds the pieces of either colour that stand alone between this king and an enemy slider: own
// ones are pinned, enemy ones can give discovered check. The result is cached, with ALL_SQUARES
// meaning not yet computed, and kingSliders is filled on the way.
Bitboard Position::blockersFor(Color color) {
  if (blockers[color] != ALL_SQUARES) return blockers[color];
  const Square king = kingSquare[color];
  const Bitboard enemy = byColor[opponent(color)], occ = occupied();
  Bitboard candidates = enemy & (((byType[BISHOP] | byType[QUEEN]) & bishopPseudoAttacks[king]) |
                                 ((byType[ROOK] | byType[QUEEN]) & rookPseudoAttacks[king]));
  kingSliders[color] = candidates;
  Bitboard found = 0;
  while (candidates) {
    Bitboard between = betweenBB[king][popLsb(candidates)] & occ;
    // No piece between means the slider already gives check; with two or more, moving one still
    // leaves the line closed.
    if (between && !moreThanOne(between)) found |= between;
  }
  return blockers[color] = found;
}

// Looks outward from the king: an enemy slider of the right kind on one of these squares would
// attack it. Entry 0 holds rook lines and entry 1 bishop lines, and entry 0 alone marks whether
// both are computed.
const Bitboard* Position::checkSquaresFor(Color color) {
  Bitboard* squares = checkSquares[color];
  if (squares[0] == ALL_SQUARES) {
    const Square king = kingSquare[color];
    squares[1] = bishopAttacks(king, occupied());
    squares[0] = rookAttacks(king, occupied());
  }
  return squares;
}

Bitboard Position::attackersTo(Square square, Color color) const {
  const Bitboard occ = occupied();
  // The pawn table leaves ranks 1 and 8 empty, so the reverse pawn lookup shifts.
  return byColor[color] &
         ((rookAttacks(square, occ) & (byType[ROOK] | byType[QUEEN])) |
          (bishopAttacks(square, occ) & (byType[BISHOP] | byType[QUEEN])) | (knightAttacks[square] & byType[KNIGHT]) |
          (kingAttacks[square] & byType[KING]) | (pawnAttackSet(opponent(color), squareBB[square]) & byType[PAWN]));
}

bool Position::isLegalByTrial(Move move) const {
  Position child(this);
  return child.makeMove(move);
}

int32_t Position::materialKeyOf() const {
  int32_t key = MATERIAL_KEY_BASE;
  for (int piece = WQUEEN; piece <= BPAWN; ++piece)
    key += popcount(pieces(colorOf(Piece(piece)), typeOf(Piece(piece)))) * MATERIAL_KEY_WEIGHTS[piece];
  return key;
}

bool Position::isUnusualMaterial() const {
  for (Color c : {WHITE, BLACK})
    if (moreThanOne(pieces(c, QUEEN)) || popcount(pieces(c, ROOK)) > 2 || popcount(pieces(c, BISHOP)) > 2 ||
        popcount(pieces(c, KNIGHT)) > 2)
      return true;
  return false;
}

namespace {

// The one walk back for repetitions: every second position behind `p`, as far as
// `reach` plies, calling found(back) at each with the same key until it returns true.
// A chain shorter than the counters claim ends the walk instead of a null read.
template <typename Found>
inline bool walkBack(const Position* p, int reach, Found found) {
  const uint64_t key = p->hashKey;
  for (int back = 2; back <= reach; back += 2) {
    if (!p->previous || !p->previous->previous) return false;
    p = p->previous->previous;
    if (p->hashKey == key && found(back)) return true;
  }
  return false;
}

}  // namespace

bool Position::repeats(int32_t lonePlies) const {
  const int reach = std::min<int>(drawPlyCount, pliesFromRoot + historyPlies);
  bool seenFurther = false;
  return walkBack(this, reach, [&](int back) {
    if (back <= lonePlies || seenFurther) return true;
    seenFurther = true;
    return false;
  });
}

bool Position::isRepetition() const { return repeats(INT32_MAX); }

int Position::earlierOccurrences(int most) const { return earlierOccurrences(most, pliesFromRoot + historyPlies); }

int Position::earlierOccurrences(int most, int reach) const {
  int found = 0;
  if (most <= 0) return 0;
  walkBack(this, std::min<int>(drawPlyCount, reach), [&](int) { return ++found >= most; });
  return found;
}

bool Position::isSearchRepetition() const { return repeats(pliesFromRoot); }

GameResult Position::resultWith(int32_t lonePlies) {
  if (result != RESULT_UNKNOWN) return result;
  if (drawPlyCount > 100 || repeats(lonePlies))
    result = RESULT_DRAW;
  else if (inCheck())
    result = hasLegalEvasion() ? RESULT_ONGOING : RESULT_MATE;
  else
    result = hasLegalMove() ? RESULT_ONGOING : RESULT_DRAW;
  return result;
}

GameResult Position::gameResult() { return resultWith(INT32_MAX); }

GameResult Position::searchResult() { return resultWith(pliesFromRoot); }

Value Position::ongoingEvaluation() const {
  return staticEval != VALUE_NOTYETDETERMINED ? staticEval : material->evaluationFunction(*this);
}

Value Position::evaluate() {
  if (staticEval != VALUE_NOTYETDETERMINED) return staticEval;
  switch (gameResult()) {
    case RESULT_ONGOING: staticEval = ongoingEvaluation(); break;
    case RESULT_DRAW: staticEval = drawValue(Color(sideToMove)); break;
    // Being mated at ply 3 gives -(VALUE_MATE - 3), which is lower than at ply 5, so a longer
    // defence scores higher.
    default: staticEval = Value(-(VALUE_MATE - pliesFromRoot)); break;
  }
  return staticEval;
}

namespace {

// Own pawns that could take en passant (beside the pawn that has just advanced two).
Bitboard enPassantCandidates(const Position& pos) {
  if (pos.epSquare == SQ_NONE) return 0;
  const Square doubled = Square(pos.sideToMove == WHITE ? pos.epSquare - 8 : pos.epSquare + 8);
  // Entry 0 stands for square 24. With White to move and e6 (44) as the target, the advanced pawn
  // is on e5 (36), entry 12, which holds d5 and f5.
  return adjacentOnRank[doubled - 24] & pos.pieces(pos.sideToMove, PAWN);
}

Bitboard pawnPushes(Color c, Bitboard pawns) { return c == WHITE ? pawns << 8 : pawns >> 8; }

}  // namespace

// Assumes the side to move is not in check, as gameResult ensures, and returns at the first legal
// move found, with the trial moves left to the end.
bool Position::hasLegalMove() {
  const Color us = sideToMove, them = opponent(us);
  const Bitboard own = byColor[us], enemy = byColor[them], occ = own | enemy;
  const Square king = kingSquare[us];

  // Without a check no slider ray runs through the king, so squares outside attackedByThem are
  // truly free to step on.
  if (kingAttacks[king] & ~own & ~attackedByThem) return true;

  const Bitboard pinned = blockersFor(us) & own;
  for (Bitboard b = own & ~byType[PAWN] & ~byType[KING] & ~pinned; b;)
    if (attacksFrom[popLsb(b)] & ~own) return true;

  const Bitboard pawns = own & byType[PAWN];
  // A double step needs the single step free too, so testing single pushes is enough.
  if (pawnPushes(us, pawns & ~pinned) & ~occ) return true;
  if (pawnAttackSet(us, pawns & ~pinned) & enemy) return true;

  // Pinned pieces can still move along their pin line.
  for (Bitboard b = pinned & (byType[QUEEN] | byType[ROOK] | byType[BISHOP]); b;) {
    Square s = popLsb(b);
    if (attacksFrom[s] & (betweenBB[king][s] | xrayBeyond[king][s])) return true;
  }
  for (Bitboard b = pinned & pawns; b;) {
    Square s = popLsb(b);
    if (fileOf(s) == fileOf(king) && (pawnPushes(us, squareBB[s]) & ~occ)) return true;
    if (attacksFrom[s] & enemy & (betweenBB[king][s] | xrayBeyond[king][s])) return true;
  }

  // En passant takes two pawns off one rank at once, which the pin sets cannot show, so it is
  // tried out.
  for (Bitboard b = enPassantCandidates(*this); b;)
    if (isLegalByTrial(::makeMove(popLsb(b), epSquare, ENPASSANT))) return true;
  return false;
}

bool Position::hasLegalEvasion() {
  const Color us = sideToMove, them = opponent(us);
  const Bitboard own = byColor[us], occ = occupied();
  const Square king = kingSquare[us];

  // A slider may still see through the king's old square; with three or more
  // apparently safe squares one of them is safe.
  Bitboard escapes = kingAttacks[king] & ~own & ~attackedByThem;
  if (popcount(escapes) >= 3) return true;
  while (escapes)
    if (isLegalByTrial(::makeMove(king, popLsb(escapes)))) return true;

  const Bitboard checkers = attackersTo(king, them);
  if (moreThanOne(checkers)) return false;
  // Needs at least one checker, since lsb of an empty set is no valid index. A knight or an
  // adjacent checker has nothing between, so only its capture is left.
  const Bitboard target = checkers | betweenBB[king][lsb(checkers)];

  const Bitboard pinned = blockersFor(us) & own;
  for (Bitboard b = own & ~byType[PAWN] & ~byType[KING] & ~pinned; b;)
    if (attacksFrom[popLsb(b)] & target) return true;

  const Bitboard pawns = own & byType[PAWN] & ~pinned;
  const Bitboard single = pawnPushes(us, pawns) & ~occ;
  const Bitboard doubleStart = us == WHITE ? rankBB(2) : rankBB(5);
  // The first push keeps only empty squares, so a pawn on e2 reaches e4 only when e3 is free.
  if ((single | pawnPushes(us, single & doubleStart)) & ~occ & target) return true;
  if (pawnAttackSet(us, pawns) & checkers) return true;

  // The pawn taken may be the checker although the landing square is not in target.
  for (Bitboard b = enPassantCandidates(*this); b;)
    if (isLegalByTrial(::makeMove(popLsb(b), epSquare, ENPASSANT))) return true;
  return false;
}
