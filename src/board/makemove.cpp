// Copy-make: applying one move to a fresh child, with every key, the material key,
// the castling rights, the en-passant square and both attack maps brought up to date.
#include <bit>
#include <cassert>
#include <utility>

#include "board/castling.h"
#include "board/position.h"
#include "board/validate.h"
#include "eval/material.h"
#include "eval/pawns.h"

namespace {

constexpr Piece PAWN_OF[2] = {WPAWN, BPAWN};

// The most men of a material the table marks as insufficient to mate (a king and at
// most one minor piece against a bare king).
constexpr int INSUFFICIENT_MATERIAL_MEN = 3;

}  // namespace

Bitboard Position::computeAttacks(Color color) {
  const Bitboard occ = occupied(), own = byColor[color];
  Bitboard queens = 0, rooks = 0, bishops = 0, knights = 0;
  for (Bitboard b = own & byType[QUEEN]; b;) {
    Square s = popLsb(b);
    queens |= attacksFrom[s] = rookAttacks(s, occ) | bishopAttacks(s, occ);
  }
  for (Bitboard b = own & byType[ROOK]; b;) {
    Square s = popLsb(b);
    rooks |= attacksFrom[s] = rookAttacks(s, occ);
  }
  for (Bitboard b = own & byType[BISHOP]; b;) {
    Square s = popLsb(b);
    bishops |= attacksFrom[s] = bishopAttacks(s, occ);
  }
  for (Bitboard b = own & byType[KNIGHT]; b;) {
    Square s = popLsb(b);
    knights |= attacksFrom[s] = knightAttacks[s];
  }
  const Bitboard pawns = own & byType[PAWN];
  for (Bitboard b = pawns; b;) {
    Square s = popLsb(b);
    attacksFrom[s] = pawnAttacks[color][s];
  }
  const Bitboard pawnSet = pawnAttackSet(color, pawns);
  const Square king = kingSquare[color];
  const Bitboard kingSet = kingAttacks[king];
  attacksFrom[king] = kingSet;

  Bitboard* byPiece = attacksByPiece + color;
  byPiece[2 * QUEEN] = queens;
  byPiece[2 * ROOK] = rooks;
  byPiece[2 * BISHOP] = bishops;
  byPiece[2 * KNIGHT] = knights;
  byPiece[2 * PAWN] = pawnSet;
  byPiece[2 * KING] = kingSet;
  return queens | rooks | bishops | knights | pawnSet | kingSet;
}

namespace {

inline Bitboard attacksOfPiece(Piece piece, Square s, Bitboard occ) {
  switch (typeOf(piece)) {
    case QUEEN: return rookAttacks(s, occ) | bishopAttacks(s, occ);
    case ROOK: return rookAttacks(s, occ);
    case BISHOP: return bishopAttacks(s, occ);
    case KNIGHT: return knightAttacks[s];
    case PAWN: return pawnAttacks[colorOf(piece)][s];
    default: return kingAttacks[s];
  }
}

}  // namespace

// The maps were copied from the parent; the pieces standing on `placed` have their
// new attacks already. A slider's attacks change exactly when they reached a square
// whose occupancy changed; knight, pawn and king attacks depend on their square only.
// The per-piece unions are rebuilt for the piece codes that gained, lost or changed a
// piece; the caller has set those of pawns and kings that moved.
inline uint32_t Position::updateAttacks(Bitboard occupiedBefore, Bitboard placed, uint32_t changedPieces) {
  const Bitboard occ = occupied();
  const Bitboard rookLike = (byType[ROOK] | byType[QUEEN]) & ~placed;
  const Bitboard bishopLike = (byType[BISHOP] | byType[QUEEN]) & ~placed;
  // Sliders on a line through a changed square, then those whose rays reached it.
  const Bitboard changed = occupiedBefore ^ occ;
  Bitboard candidates = 0;
  for (Bitboard b = changed; b;) {
    Square c = popLsb(b);
    candidates |= (rookPseudoAttacks[c] & rookLike) | (bishopPseudoAttacks[c] & bishopLike);
  }
  while (candidates) {
    Square s = popLsb(candidates);
    if (!(attacksFrom[s] & changed)) continue;
    Bitboard a = 0;
    if (rookLike & squareBB[s]) a = rookAttacks(s, occ);
    if (bishopLike & squareBB[s]) a |= bishopAttacks(s, occ);
    attacksFrom[s] = a;
    changedPieces |= 1u << board[s];
  }
  changedPieces &= (1u << BLANK) - 1;
  for (uint32_t codes = changedPieces; codes; codes &= codes - 1) {
    const Piece piece = Piece(std::countr_zero(codes));
    const Bitboard pieces = byColor[colorOf(piece)] & byType[typeOf(piece)];
    Bitboard set = 0;
    if (typeOf(piece) == PAWN)
      set = pawnAttackSet(colorOf(piece), pieces);
    else
      for (Bitboard b = pieces; b;) set |= attacksFrom[popLsb(b)];
    attacksByPiece[piece] = set;
  }
  return changedPieces;
}

inline Bitboard Position::attackedBy(Color color) const {
  const Bitboard* a = attacksByPiece + color;
  return a[2 * QUEEN] | a[2 * ROOK] | a[2 * BISHOP] | a[2 * KNIGHT] | a[2 * PAWN] | a[2 * KING];
}

inline void Position::setEnPassant(Square square) {
  epSquare = square;
  hashKey ^= zobrist::enPassantKeys[fileOf(square)];
}

inline void Position::clearEnPassant() {
  if (epSquare != SQ_NONE) {
    hashKey ^= zobrist::enPassantKeys[fileOf(epSquare)];
    epSquare = SQ_NONE;
  }
}

// Only captures and promotions change the material. The new entry is far away in a
// large table: its fetch starts here, and nothing in makeMove waits for it.
inline void Position::setMaterialEntry() {
  material = materialEntryOf(*this);
  __builtin_prefetch(material);
}

// A capture while the material is outside the table: back to a table key once the
// material is inside again. (The evaluation layer refreshes its scratch entry here.)
inline void Position::updateMaterialAfterCapture() {
  if (!isUnusualMaterial()) materialKey = materialKeyOf();
}

inline void Position::updateMaterialAfterPromotion(Piece promoted, Piece captured) {
  if (isUnusualMaterial())
    materialKey = MATERIAL_KEY_UNUSUAL;
  else if (materialKey == MATERIAL_KEY_UNUSUAL)
    materialKey = materialKeyOf();
  else
    materialKey += MATERIAL_KEY_WEIGHTS[promoted] - MATERIAL_KEY_WEIGHTS[PAWN_OF[colorOf(promoted)]] -
                   MATERIAL_KEY_WEIGHTS[captured];
}

bool Position::makeMove(Move move) {
  const Square from = moveFrom(move), to = moveTo(move);
  const Piece piece = board[from];
  const Color us = Color(sideToMove), them = opponent(us);
  const Bitboard occupiedBefore = occupied();
  Bitboard placed = squareBB[to];
  uint32_t changedPieces = 0;  // piece codes whose union of attacks must be rebuilt

  // A pseudo-legal move of the side to move: its own piece leaves the from-square (a
  // Chess960 king may castle onto its own square), and what it takes is an enemy piece
  // other than the king (a Chess960 castling names the square of its own rook).
  // Promotions, en passant and castling move the right piece.
  assert((from != to || moveType(move) == CASTLING) && piece != BLANK && colorOf(piece) == us);
  assert(moveType(move) == CASTLING || board[to] == BLANK || (colorOf(board[to]) == them && typeOf(board[to]) != KING));
  assert(moveType(move) != PROMOTION || (typeOf(piece) == PAWN && relativeRank(us, rankOf(to)) == 7));
  assert(moveType(move) != ENPASSANT || (typeOf(piece) == PAWN && to == epSquare));
  assert(moveType(move) != CASTLING || typeOf(piece) == KING);

  ++pliesFromRoot;
  capturedPiece = board[to];
  removePiece(piece, from);
  clearEnPassant();

  switch (moveType(move)) {
    case NORMAL:
      if (capturedPiece != BLANK) {
        removePiece(capturedPiece, to);
        changedPieces |= 1u << capturedPiece;
        if (typeOf(capturedPiece) == PAWN) pawnKey ^= zobrist::pieceKeys[capturedPiece][to];
      }
      addPiece(piece, to);
      if (capturedPiece != BLANK) {
        if (materialKey != MATERIAL_KEY_UNUSUAL)
          materialKey -= MATERIAL_KEY_WEIGHTS[capturedPiece];
        else
          updateMaterialAfterCapture();  // counts the pieces, so after the mover is back
        setMaterialEntry();
      }
      // One dispatch on the kind of piece for its bookkeeping and its new attacks.
      switch (typeOf(piece)) {
        case PAWN:
          pawnKey ^= zobrist::pieceKeys[piece][from] ^ zobrist::pieceKeys[piece][to];
          drawPlyCount = 0;
          // Polyglot rule: the square counts only when an enemy pawn can take.
          if ((to ^ from) == 16 && (adjacentOnRank[to - 24] & pieces(them, PAWN)))
            setEnPassant(Square((from + to) / 2));
          attacksFrom[to] = pawnAttacks[us][to];
          attacksByPiece[piece] = pawnAttackSet(us, pieces(us, PAWN));
          break;
        case KNIGHT: attacksFrom[to] = knightAttacks[to]; break;
        case BISHOP: attacksFrom[to] = bishopAttacks(to, occupied()); break;
        case ROOK: attacksFrom[to] = rookAttacks(to, occupied()); break;
        case QUEEN: attacksFrom[to] = rookAttacks(to, occupied()) | bishopAttacks(to, occupied()); break;
        default:
          kingSquare[us] = to;
          attacksFrom[to] = attacksByPiece[piece] = kingAttacks[to];
          break;
      }
      if (typeOf(piece) < PAWN) changedPieces |= 1u << piece;
      if (typeOf(piece) != PAWN) {
        if (capturedPiece != BLANK)
          drawPlyCount = 0;
        else
          drawPlyCount += drawPlyCount < 255;
      }
      break;

    case PROMOTION: {
      const Piece promoted = makePiece(promotionType(move), us);
      if (capturedPiece != BLANK) removePiece(capturedPiece, to);
      addPiece(promoted, to);
      attacksFrom[to] = attacksOfPiece(promoted, to, occupied());
      changedPieces |= 1u << piece | 1u << promoted | 1u << capturedPiece;
      drawPlyCount = 0;
      pawnKey ^= zobrist::pieceKeys[piece][from];
      updateMaterialAfterPromotion(promoted, capturedPiece);
      setMaterialEntry();
      break;
    }

    case ENPASSANT: {
      const Square victimSquare = Square(us == WHITE ? to - 8 : to + 8);
      const Piece victim = PAWN_OF[them];
      addPiece(piece, to);
      removePiece(victim, victimSquare);
      capturedPiece = victim;
      attacksFrom[to] = pawnAttacks[us][to];
      changedPieces |= 1u << piece | 1u << victim;
      drawPlyCount = 0;
      pawnKey ^=
          zobrist::pieceKeys[piece][from] ^ zobrist::pieceKeys[piece][to] ^ zobrist::pieceKeys[victim][victimSquare];
      if (materialKey != MATERIAL_KEY_UNUSUAL)
        materialKey -= MATERIAL_KEY_WEIGHTS[victim];
      else
        updateMaterialAfterCapture();
      setMaterialEntry();
      break;
    }

    case CASTLING: {
      const int index = castlingIndex(us, isQueenSideCastling(move));
      const Piece rook = makePiece(ROOK, us);
      removePiece(rook, castleRookSquare[index]);
      addPiece(piece, CASTLE_KING_TO[index]);
      addPiece(rook, CASTLE_ROOK_TO[index]);
      placed = squareBB[CASTLE_KING_TO[index]] | squareBB[CASTLE_ROOK_TO[index]];
      attacksFrom[CASTLE_KING_TO[index]] = kingAttacks[CASTLE_KING_TO[index]];
      attacksFrom[CASTLE_ROOK_TO[index]] = rookAttacks(CASTLE_ROOK_TO[index], occupied());
      changedPieces |= 1u << piece | 1u << rook;
      drawPlyCount += drawPlyCount < 255;
      kingSquare[us] = CASTLE_KING_TO[index];
      break;
    }
  }

  // A move from or to a king's or castling rook's square ends the rights tied to it.
  if (castlingRights) {
    const uint8_t rights = castlingRights & castlingRightsKept[from] & castlingRightsKept[to];
    if (rights != castlingRights) {
      hashKey ^= zobrist::castlingKeys[castlingRights] ^ zobrist::castlingKeys[rights];
      castlingRights = rights;
    }
  }

  // Insufficient material is a draw as soon as it is on the board. Only positions of
  // few men can have it, and the count answers the others without reading the new
  // entry, which a capture has just started to fetch. The pawn entry is probed again
  // when the pawn key changed (or the inherited entry is not this thread's).
  if (std::popcount(occupied()) <= INSUFFICIENT_MATERIAL_MEN && (material->flags & MAT_INSUFFICIENT))
    result = RESULT_DRAW;
  pawnEntry = pawnEntryOf(*this);
  sideToMove = them;
  hashKey ^= zobrist::SIDE_KEY;
  moveCount = 0;
  // The mover's union always changes; the other side's only when it lost a piece or
  // one of its sliders was touched (the copied attackedByThem still holds it).
  constexpr uint32_t WHITE_CODES = 0x555;
  const uint32_t changedCodes = updateAttacks(occupiedBefore, placed, changedPieces);
  attackedByUs = (changedCodes & (WHITE_CODES << them)) ? attackedBy(them) : attackedByThem;
  attackedByThem = attackedBy(us);
  lastMove = move;
  const bool legal = !(attackedByUs & squareBB[kingSquare[us]]);
  // Debug builds check the whole position, recomputed from scratch, after every legal move.
  assert(!legal || findInconsistency(*this).empty());
  return legal;
}

uint64_t Position::keyAfter(Move move) const {
  using zobrist::pieceKeys;
  const Square from = moveFrom(move), to = moveTo(move);
  const Piece piece = board[from], target = board[to];
  const Color us = Color(sideToMove);
  uint64_t key = hashKey ^ zobrist::SIDE_KEY ^ pieceKeys[piece][from];
  if (epSquare != SQ_NONE) key ^= zobrist::enPassantKeys[fileOf(epSquare)];
  switch (moveType(move)) {
    case NORMAL:
      if (target != BLANK) key ^= pieceKeys[target][to];
      key ^= pieceKeys[piece][to];
      if (typeOf(piece) == PAWN && (to ^ from) == 16 && (adjacentOnRank[to - 24] & pieces(opponent(us), PAWN)))
        key ^= zobrist::enPassantKeys[fileOf(to)];
      break;
    case PROMOTION:
      if (target != BLANK) key ^= pieceKeys[target][to];
      key ^= pieceKeys[makePiece(promotionType(move), us)][to];
      break;
    case ENPASSANT:
      key ^= pieceKeys[piece][to] ^ pieceKeys[PAWN_OF[opponent(us)]][us == WHITE ? to - 8 : to + 8];
      break;
    case CASTLING: {
      const int index = castlingIndex(us, isQueenSideCastling(move));
      const Piece rook = makePiece(ROOK, us);
      key ^= pieceKeys[piece][CASTLE_KING_TO[index]] ^ pieceKeys[rook][castleRookSquare[index]] ^
             pieceKeys[rook][CASTLE_ROOK_TO[index]];
      break;
    }
  }
  const uint8_t rights = castlingRights & castlingRightsKept[from] & castlingRightsKept[to];
  return key ^ zobrist::castlingKeys[castlingRights] ^ zobrist::castlingKeys[rights];
}

void Position::switchSide(Square newEpSquare, Move newLastMove) {
  sideToMove ^= 1;
  hashKey ^= zobrist::SIDE_KEY;
  clearEnPassant();
  if (newEpSquare != SQ_NONE) setEnPassant(newEpSquare);
  std::swap(attackedByThem, attackedByUs);
  lastMove = newLastMove;
  if (staticEval != VALUE_NOTYETDETERMINED) staticEval = Value(-staticEval);
}

void Position::copyAttackData(const Position& other) {
  std::memcpy(attacksFrom, other.attacksFrom, sizeof attacksFrom);
  std::memcpy(attacksByPiece, other.attacksByPiece, sizeof attacksByPiece);
  blockers[WHITE] = other.blockers[WHITE], blockers[BLACK] = other.blockers[BLACK];
  kingSliders[WHITE] = other.kingSliders[WHITE], kingSliders[BLACK] = other.kingSliders[BLACK];
  std::memcpy(checkSquares, other.checkSquares, sizeof checkSquares);
  attackedByThem = other.attackedByThem;
  attackedByUs = other.attackedByUs;
  staticEval = other.staticEval;
  lastMove = other.lastMove;
}
