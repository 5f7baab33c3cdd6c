// Move generation. Generators read the attack maps the node already carries; they
// never compute attacks. Lists hold ValuedMoves with the not-yet-scored score and end
// with an unscored MOVE_NONE, counted in moveCount. Staged generators append: they
// overwrite the previous terminator. Promotions are generated as queen promotions;
// the full generator appends the other pieces itself, the staged ones set
// generateUnderpromotions for the picker.
#include <algorithm>
#include <cassert>

#include "board/castling.h"
#include "board/position.h"

namespace {

constexpr ValuedMove TERMINATOR = unscored(MOVE_NONE);

template <Color US>
constexpr Bitboard up(Bitboard b) {
  return US == WHITE ? b << 8 : b >> 8;
}
template <Color US>
constexpr int FORWARD = US == WHITE ? 8 : -8;
template <Color US>
constexpr Bitboard LAST_RANK = US == WHITE ? RANK_8 : RANK_1;
// Single-push targets from which a double push continues.
template <Color US>
constexpr Bitboard THIRD_RANK = US == WHITE ? rankBB(2) : rankBB(5);

inline ValuedMove* addMoves(ValuedMove* list, Square from, Bitboard targets) {
  while (targets) *list++ = unscored(makeMove(from, popLsb(targets)));
  return list;
}

inline ValuedMove* addQueenPromotions(ValuedMove* list, Square from, Bitboard targets) {
  while (targets) *list++ = unscored(makePromotion(from, popLsb(targets), QUEEN));
  return list;
}

// Pawn moves given by their targets; the from-square is `back` squares behind.
inline ValuedMove* addPawnMoves(ValuedMove* list, Bitboard targets, int back) {
  while (targets) {
    Square to = popLsb(targets);
    *list++ = unscored(makeMove(Square(to - back), to));
  }
  return list;
}

inline ValuedMove* addPawnQueenPromotions(ValuedMove* list, Bitboard targets, int back) {
  while (targets) {
    Square to = popLsb(targets);
    *list++ = unscored(makePromotion(Square(to - back), to, QUEEN));
  }
  return list;
}

// Each piece of the set to the targets it attacks among `allowed`.
inline ValuedMove* addPieceMoves(const Position& pos, ValuedMove* list, Bitboard pieces, Bitboard allowed) {
  while (pieces) {
    Square from = popLsb(pieces);
    list = addMoves(list, from, pos.attacksFrom[from] & allowed);
  }
  return list;
}

// The pieces of one type to their targets among `allowed`. Where none of them attacks
// any, the type's attack union says so without visiting each piece.
template <Color US>
ValuedMove* addTypeMoves(const Position& pos, ValuedMove* list, PieceType type, Bitboard allowed) {
  if (!(pos.attacksByPiece[makePiece(type, US)] & allowed)) return list;
  return addPieceMoves(pos, list, pos.pieces(US, type), allowed);
}

// Only the pawns that attack a victim are visited: those on the squares from which an
// enemy pawn on a victim's square would attack.
template <Color US>
ValuedMove* addPawnCaptures(const Position& pos, ValuedMove* list, Bitboard pawns, Bitboard victims) {
  pawns &= pawnAttackSet(opponent(US), victims);
  while (pawns) {
    Square from = popLsb(pawns);
    Bitboard targets = pos.attacksFrom[from] & victims;
    list = (squareBB[from] & up<opponent(US)>(LAST_RANK<US>)) ? addQueenPromotions(list, from, targets)
                                                              : addMoves(list, from, targets);
  }
  return list;
}

template <Color US>
ValuedMove* addEnPassant(const Position& pos, ValuedMove* list) {
  if (pos.epSquare == SQ_NONE) return list;
  const Square doubled = Square(pos.epSquare - FORWARD<US>);
  for (Bitboard b = adjacentOnRank[doubled - 24] & pos.pieces(US, PAWN); b;)
    *list++ = unscored(makeMove(popLsb(b), pos.epSquare, ENPASSANT));
  return list;
}

template <Color US>
bool castlingAllowed(const Position& pos, int index) {
  return (pos.castlingRights & castlingBit(index)) && (pos.pieces(US, ROOK) & castleRookBB[index]) &&
         !(pos.occupied() & castleEmptyMask[index]) && !(pos.attackedByThem & castleKingPath[index]);
}

Move castlingMove(Square king, int index) {
  return makeMove(king, chess960 ? castleRookSquare[index] : CASTLE_KING_TO[index], CASTLING);
}

template <Color US>
ValuedMove* addCastlings(const Position& pos, ValuedMove* list) {
  if (!(pos.castlingRights & castlingRightsOf[US])) return list;
  for (int index : {castlingIndex(US, false), castlingIndex(US, true)})
    if (castlingAllowed<US>(pos, index)) *list++ = unscored(castlingMove(pos.kingSquare[US], index));
  return list;
}

// For every queen promotion in [begin, end): the knight, rook and bishop versions.
ValuedMove* addUnderpromotions(ValuedMove* list, const ValuedMove* begin, const ValuedMove* end) {
  for (const ValuedMove* vm = begin; vm != end; ++vm) {
    Move m = moveOf(*vm);
    if (moveType(m) != PROMOTION) continue;
    for (PieceType t : {KNIGHT, ROOK, BISHOP}) *list++ = unscored(makePromotion(moveFrom(m), moveTo(m), t));
  }
  return list;
}

template <Color US>
void generateAllFor(Position& pos) {
  constexpr Color THEM = opponent(US);
  const Bitboard own = pos.byColor[US], enemy = pos.byColor[THEM], empty = ~(own | enemy);
  const Square king = pos.kingSquare[US];
  ValuedMove* const begin = pos.moves;
  ValuedMove* list = begin;

  list = addMoves(list, king, kingAttacks[king] & ~own & ~pos.attackedByThem);
  list = addCastlings<US>(pos, list);
  list = addPieceMoves(pos, list, own & (pos.byType[QUEEN] | pos.byType[ROOK] | pos.byType[BISHOP]), ~own);
  list = addPieceMoves(pos, list, own & pos.byType[KNIGHT], ~own);

  const Bitboard pawns = own & pos.byType[PAWN];
  list = addPawnCaptures<US>(pos, list, pawns, enemy);
  const Bitboard single = up<US>(pawns) & empty;
  list = addPawnMoves(list, single & ~LAST_RANK<US>, FORWARD<US>);
  list = addPawnMoves(list, up<US>(single & THIRD_RANK<US>) & empty, 2 * FORWARD<US>);
  list = addPawnQueenPromotions(list, single & LAST_RANK<US>, FORWARD<US>);
  list = addEnPassant<US>(pos, list);

  // Only pawns on the seventh rank promote; skip the scan when there are none.
  if (pawns & up<THEM>(LAST_RANK<US>)) list = addUnderpromotions(list, begin, list);
  *list++ = TERMINATOR;
  pos.moveCount = int32_t(list - begin);
}

ValuedMove* appendPoint(Position& pos) { return pos.moves + (pos.moveCount > 0 ? pos.moveCount - 1 : 0); }

void finish(Position& pos, ValuedMove* list) {
  *list++ = TERMINATOR;
  pos.moveCount = int32_t(list - pos.moves);
  assert(pos.moveCount <= MAX_MOVES);
}

template <Color US>
void generateGoodCapturesFor(Position& pos) {
  constexpr Color THEM = opponent(US);
  const Bitboard own = pos.byColor[US], enemy = pos.byColor[THEM], empty = ~(own | enemy);
  const Bitboard undefended = enemy & ~pos.attackedByThem;
  const Square king = pos.kingSquare[US];
  const Bitboard pawns = own & pos.byType[PAWN];
  ValuedMove* list = appendPoint(pos);

  const Bitboard promotionPushes = up<US>(pawns) & empty & LAST_RANK<US>;
  list = addPawnQueenPromotions(list, promotionPushes, FORWARD<US>);
  list = addMoves(list, king, kingAttacks[king] & undefended);
  list = addPawnCaptures<US>(pos, list, pawns, enemy);
  list = addEnPassant<US>(pos, list);
  if (promotionPushes || (pawnAttackSet(US, pawns & up<THEM>(LAST_RANK<US>)) & enemy)) pos.generateUnderpromotions = 1;

  const Bitboard q = enemy & pos.byType[QUEEN], r = enemy & pos.byType[ROOK];
  const Bitboard minors = enemy & (pos.byType[BISHOP] | pos.byType[KNIGHT]);
  list = addTypeMoves<US>(pos, list, KNIGHT, undefended | q | r | minors);
  list = addTypeMoves<US>(pos, list, BISHOP, undefended | q | r | minors);
  list = addTypeMoves<US>(pos, list, ROOK, undefended | q | r);
  list = addTypeMoves<US>(pos, list, QUEEN, undefended | q);
  finish(pos, list);
}

template <Color US>
void generateBadCapturesFor(Position& pos) {
  const Bitboard defended = pos.byColor[opponent(US)] & pos.attackedByThem;
  const Bitboard pawns = defended & pos.byType[PAWN];
  const Bitboard minors = defended & (pos.byType[KNIGHT] | pos.byType[BISHOP]);
  ValuedMove* list = appendPoint(pos);
  list = addTypeMoves<US>(pos, list, KNIGHT, pawns);
  list = addTypeMoves<US>(pos, list, BISHOP, pawns);
  list = addTypeMoves<US>(pos, list, ROOK, pawns | minors);
  list = addTypeMoves<US>(pos, list, QUEEN, pawns | minors | (defended & pos.byType[ROOK]));
  finish(pos, list);
}

template <Color US>
void generateQuietsFor(Position& pos) {
  const Bitboard own = pos.byColor[US], empty = ~pos.occupied();
  const Square king = pos.kingSquare[US];
  ValuedMove* list = appendPoint(pos);
  list = addMoves(list, king, kingAttacks[king] & empty & ~pos.attackedByThem);
  list = addCastlings<US>(pos, list);
  list = addPieceMoves(pos, list, own & (pos.byType[QUEEN] | pos.byType[ROOK] | pos.byType[BISHOP]), empty);
  list = addPieceMoves(pos, list, own & pos.byType[KNIGHT], empty);
  const Bitboard single = up<US>(own & pos.byType[PAWN]) & empty;
  list = addPawnMoves(list, single & ~LAST_RANK<US>, FORWARD<US>);
  list = addPawnMoves(list, up<US>(single & THIRD_RANK<US>) & empty, 2 * FORWARD<US>);
  finish(pos, list);
}

template <Color US>
void generateEvasionsFor(Position& pos) {
  constexpr Color THEM = opponent(US);
  const Bitboard own = pos.byColor[US], empty = ~pos.occupied();
  const Square king = pos.kingSquare[US];
  ValuedMove* list = pos.moves;

  list = addMoves(list, king, kingAttacks[king] & ~own & ~pos.attackedByThem);
  const Bitboard checkers = pos.attackersTo(king, THEM);
  if (checkers && !moreThanOne(checkers)) {
    const Bitboard target = checkers | betweenBB[king][lsb(checkers)];
    list = addPieceMoves(pos, list, own & (pos.byType[QUEEN] | pos.byType[ROOK] | pos.byType[BISHOP]), target & ~own);
    list = addPieceMoves(pos, list, own & pos.byType[KNIGHT], target & ~own);

    const Bitboard pawns = own & pos.byType[PAWN];
    const Bitboard capturers = pawns & pawnAttackSet(THEM, checkers);
    list = addPawnCaptures<US>(pos, list, capturers, checkers);
    const Bitboard single = up<US>(pawns) & empty;
    const Bitboard blocks = single & target;
    list = addPawnMoves(list, blocks & ~LAST_RANK<US>, FORWARD<US>);
    list = addPawnMoves(list, up<US>(single & THIRD_RANK<US>) & empty & target, 2 * FORWARD<US>);
    list = addPawnQueenPromotions(list, blocks & LAST_RANK<US>, FORWARD<US>);
    if ((blocks & LAST_RANK<US>) || ((capturers & up<THEM>(LAST_RANK<US>)) && (checkers & LAST_RANK<US>)))
      pos.generateUnderpromotions = 1;
    list = addEnPassant<US>(pos, list);
  }
  finish(pos, list);
}

template <Color US>
void generateQuietChecksFor(Position& pos) {
  constexpr Color THEM = opponent(US);
  const Bitboard own = pos.byColor[US], occ = pos.occupied(), empty = ~occ;
  const Square enemyKing = pos.kingSquare[THEM];
  const Bitboard discoverers = own & pos.blockersFor(THEM);
  const Bitboard sliders = pos.byType[QUEEN] | pos.byType[ROOK] | pos.byType[BISHOP];
  ValuedMove* list = appendPoint(pos);

  // Discovered checks: the piece leaves the line between an own slider and the king.
  for (Bitboard b = discoverers & ~pos.byType[PAWN]; b;) {
    Square from = popLsb(b);
    Bitboard line = betweenBB[enemyKing][from] | xrayBeyond[enemyKing][from];
    Bitboard targets = pos.attacksFrom[from] & empty;
    if (pos.board[from] == makePiece(KING, US))
      targets &= ~pos.attackedByThem & ~line;
    else if (squareBB[from] & sliders)
      targets &= ~line;
    list = addMoves(list, from, targets);
  }
  for (Bitboard b = discoverers & pos.byType[PAWN]; b;) {
    Square from = popLsb(b);
    Bitboard line = betweenBB[from][enemyKing] | xrayBeyond[enemyKing][from];
    Bitboard single = up<US>(squareBB[from]) & empty & ~LAST_RANK<US>;
    Bitboard targets = single | (up<US>(single & THIRD_RANK<US>) & empty);
    list = addMoves(list, from, targets & ~line);
  }

  // Direct checks by the other pieces. A slider already aligned with the king is never
  // between its target and the king here: that would mean the king is in check now.
  const Bitboard rookLines = rookAttacks(enemyKing, occ), bishopLines = bishopAttacks(enemyKing, occ);
  for (Bitboard b = own & sliders & ~discoverers; b;) {
    Square from = popLsb(b);
    PieceType t = typeOf(pos.board[from]);
    Bitboard checks = (t != BISHOP ? rookLines : 0) | (t != ROOK ? bishopLines : 0);
    list = addMoves(list, from, pos.attacksFrom[from] & empty & checks);
  }
  list = addPieceMoves(pos, list, own & pos.byType[KNIGHT] & ~discoverers, empty & knightAttacks[enemyKing]);

  // Pawn pushes onto a square from which the pawn attacks the king (a discovering
  // pawn that also checks directly is listed twice).
  const Bitboard checkSquares = pawnAttackSet(THEM, squareBB[enemyKing]) & empty;
  const Bitboard single = up<US>(own & pos.byType[PAWN]) & empty;
  list = addPawnMoves(list, single & checkSquares, FORWARD<US>);
  list = addPawnMoves(list, up<US>(single & THIRD_RANK<US>) & checkSquares, 2 * FORWARD<US>);

  for (int index : {castlingIndex(US, false), castlingIndex(US, true)}) {
    if (!castlingAllowed<US>(pos, index)) continue;
    Move m = castlingMove(pos.kingSquare[US], index);
    if (pos.givesCheck(m)) *list++ = unscored(m);
  }
  finish(pos, list);
}

}  // namespace

void Position::generateAll() { sideToMove == WHITE ? generateAllFor<WHITE>(*this) : generateAllFor<BLACK>(*this); }

void Position::generateGoodCaptures() {
  sideToMove == WHITE ? generateGoodCapturesFor<WHITE>(*this) : generateGoodCapturesFor<BLACK>(*this);
}

void Position::generateBadCaptures() {
  sideToMove == WHITE ? generateBadCapturesFor<WHITE>(*this) : generateBadCapturesFor<BLACK>(*this);
}

void Position::generateQuiets() {
  sideToMove == WHITE ? generateQuietsFor<WHITE>(*this) : generateQuietsFor<BLACK>(*this);
}

void Position::generateEvasions() {
  sideToMove == WHITE ? generateEvasionsFor<WHITE>(*this) : generateEvasionsFor<BLACK>(*this);
}

void Position::generateQuietChecks() {
  sideToMove == WHITE ? generateQuietChecksFor<WHITE>(*this) : generateQuietChecksFor<BLACK>(*this);
}

void Position::generateLegal() {
  generateAll();
  for (int i = 0; i < moveCount - 1;) {
    Position child(this);
    if (child.makeMove(moveOf(moves[i]))) {
      ++i;
      continue;
    }
    // Overwrite with the last move and test the same slot again.
    moves[i] = moves[moveCount - 2];
    moves[moveCount - 2] = TERMINATOR;
    --moveCount;
  }
}

int Position::legalMoves(Move* out) const {
  Position scratch(this);
  scratch.copyAttackData(*this);
  scratch.generateLegal();
  const int count = scratch.moveCount - 1;
  for (int i = 0; i < count; ++i) out[i] = moveOf(scratch.moves[i]);
  return count;
}

bool Position::isLegal(Move move) const {
  if (move == MOVE_NONE) return false;
  Move legal[MAX_MOVES];
  const int count = legalMoves(legal);
  return std::find(legal, legal + count, move) != legal + count;
}

bool Position::isPseudoLegal(Move move) const {
  const Square from = moveFrom(move), to = moveTo(move);
  const Piece piece = board[from];
  const Color us = Color(sideToMove);
  if (piece == BLANK || colorOf(piece) != us) return false;
  // Bits 12-13 carry a piece only for promotions.
  if (moveType(move) != PROMOTION && promotionType(move) != QUEEN) return false;

  if (moveType(move) == CASTLING) {
    // Exactly the move the generator makes for one of the castlings still allowed.
    if (typeOf(piece) != KING) return false;
    const int index = castlingIndex(us, isQueenSideCastling(move));
    return move == castlingMove(from, index) &&
           (us == WHITE ? castlingAllowed<WHITE>(*this, index) : castlingAllowed<BLACK>(*this, index));
  }
  if (board[to] != BLANK && colorOf(board[to]) == us) return false;

  if (typeOf(piece) != PAWN) return moveType(move) == NORMAL && (attacksFrom[from] & squareBB[to]);

  if (moveType(move) == ENPASSANT) return to == epSquare && (pawnAttacks[us][from] & squareBB[to]);
  const bool lastRank = relativeRank(us, rankOf(to)) == 7;
  if (lastRank != (moveType(move) == PROMOTION)) return false;
  const int forward = us == WHITE ? 8 : -8;
  if (to == from + forward) return board[to] == BLANK;
  if (to == from + 2 * forward)
    return relativeRank(us, rankOf(from)) == 1 && board[to] == BLANK && board[from + forward] == BLANK;
  return board[to] != BLANK && (attacksFrom[from] & squareBB[to]);
}

bool Position::givesCheck(Move move) {
  const Color us = Color(sideToMove), them = opponent(us);
  const Square from = moveFrom(move), to = moveTo(move), king = kingSquare[them];
  const Bitboard kingBB = squareBB[king];

  if (moveType(move) == CASTLING || moveType(move) == ENPASSANT) {
    // Rare moves that change several squares: look at the board after the move.
    Bitboard occ = occupied(), rooks = pieces(us, ROOK) | pieces(us, QUEEN);
    const Bitboard bishops = pieces(us, BISHOP) | pieces(us, QUEEN);
    if (moveType(move) == CASTLING) {
      const int index = castlingIndex(us, isQueenSideCastling(move));
      const Square rookFrom = castleRookSquare[index], rookTo = CASTLE_ROOK_TO[index];
      occ = (occ ^ squareBB[from] ^ squareBB[rookFrom]) | squareBB[CASTLE_KING_TO[index]] | squareBB[rookTo];
      rooks = (rooks ^ squareBB[rookFrom]) | squareBB[rookTo];
    } else {
      occ = (occ ^ squareBB[from] ^ squareBB[us == WHITE ? to - 8 : to + 8]) | squareBB[to];
      if (pawnAttacks[us][to] & kingBB) return true;
    }
    return (rookAttacks(king, occ) & rooks) || (bishopAttacks(king, occ) & bishops);
  }

  // Direct check from the destination. A slider that stood on the line between the
  // destination and the king would already give check, so the king's rays on the
  // board as it stands answer for every mover; a promoted piece looks for itself,
  // since its pawn may stand on that line.
  const Bitboard toBB = squareBB[to];
  bool direct = false;
  if (moveType(move) == PROMOTION) {
    const Bitboard occ = occupied() ^ squareBB[from];
    switch (promotionType(move)) {
      case QUEEN: direct = queenAttacks(to, occ) & kingBB; break;
      case ROOK: direct = rookAttacks(to, occ) & kingBB; break;
      case BISHOP: direct = bishopAttacks(to, occ) & kingBB; break;
      default: direct = knightAttacks[to] & kingBB; break;
    }
  } else {
    switch (typeOf(board[from])) {
      case QUEEN: {
        const Bitboard* rays = checkSquaresFor(them);
        direct = (rays[0] | rays[1]) & toBB;
        break;
      }
      case ROOK: direct = checkSquaresFor(them)[0] & toBB; break;
      case BISHOP: direct = checkSquaresFor(them)[1] & toBB; break;
      case KNIGHT: direct = knightAttacks[to] & kingBB; break;
      case PAWN: direct = pawnAttacks[us][to] & kingBB; break;
      default: break;
    }
  }
  if (direct) return true;
  // Discovered check: the piece leaves the line between an own slider and the king.
  return (blockersFor(them) & squareBB[from]) && !(lineBB[from][king] & toBB);
}
