// Copy-make: applying one move to a fresh child, with every key, the material key,
// the castling rights, the en-passant square and both attack maps brought up to date.
#include <utility>

#include "board/castling.h"
#include "board/position.h"

namespace {

constexpr Piece PAWN_OF[2] = {WPAWN, BPAWN};

}  // namespace

Bitboard Position::computeAttacks(Color color) {
  const Bitboard occ = occupied(), own = byColor[color];
  Bitboard all = 0;

  auto sliders = [&](PieceType type, auto attacksOf) {
    Bitboard set = 0;
    for (Bitboard b = own & byType[type]; b;) {
      Square s = popLsb(b);
      Bitboard a = attacksOf(s);
      attacksFrom[s] = a;
      set |= a;
    }
    attacksByPiece[makePiece(type, color)] = set;
    all |= set;
  };
  sliders(QUEEN, [occ](Square s) { return queenAttacks(s, occ); });
  sliders(ROOK, [occ](Square s) { return rookAttacks(s, occ); });
  sliders(BISHOP, [occ](Square s) { return bishopAttacks(s, occ); });
  sliders(KNIGHT, [](Square s) { return knightAttacks[s]; });

  const Bitboard pawns = own & byType[PAWN];
  for (Bitboard b = pawns; b;) {
    Square s = popLsb(b);
    attacksFrom[s] = pawnAttacks[color][s];
  }
  const Bitboard pawnSet = pawnAttackSet(color, pawns);
  attacksByPiece[makePiece(PAWN, color)] = pawnSet;

  const Square king = kingSquare[color];
  attacksFrom[king] = attacksByPiece[makePiece(KING, color)] = kingAttacks[king];
  return all | pawnSet | kingAttacks[king];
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

// A capture while the material is outside the table: back to a table key once the
// material is inside again. (The evaluation layer refreshes its scratch entry here.)
inline void Position::updateMaterialAfterCapture() {
  if (!isUnusualMaterial()) materialKey = materialKeyOf();
}

inline void Position::updateMaterialAfterPromotion(Piece promoted, Piece captured) {
  if (isUnusualMaterial()) materialKey = MATERIAL_KEY_UNUSUAL;
  else if (materialKey == MATERIAL_KEY_UNUSUAL) materialKey = materialKeyOf();
  else
    materialKey += MATERIAL_KEY_WEIGHTS[promoted] - MATERIAL_KEY_WEIGHTS[PAWN_OF[colorOf(promoted)]] -
                   MATERIAL_KEY_WEIGHTS[captured];
}

bool Position::makeMove(Move move) {
  const Square from = moveFrom(move), to = moveTo(move);
  const Piece piece = board[from];
  const Color us = Color(sideToMove), them = opponent(us);

  ++pliesFromRoot;
  capturedPiece = board[to];
  removePiece(piece, from);
  clearEnPassant();

  switch (moveType(move)) {
    case NORMAL:
      if (capturedPiece != BLANK) {
        removePiece(capturedPiece, to);
        if (typeOf(capturedPiece) == PAWN) pawnKey ^= zobrist::pieceKeys[capturedPiece][to];
        if (materialKey != MATERIAL_KEY_UNUSUAL) materialKey -= MATERIAL_KEY_WEIGHTS[capturedPiece];
        else updateMaterialAfterCapture();
      }
      addPiece(piece, to);
      if (typeOf(piece) == PAWN) {
        pawnKey ^= zobrist::pieceKeys[piece][from] ^ zobrist::pieceKeys[piece][to];
        drawPlyCount = 0;
        // Polyglot rule: the square counts only when an enemy pawn can take.
        if ((to ^ from) == 16 && (adjacentOnRank[to - 24] & pieces(them, PAWN))) setEnPassant(Square((from + to) / 2));
      } else {
        if (capturedPiece != BLANK) drawPlyCount = 0;
        else drawPlyCount += drawPlyCount < 255;
        if (typeOf(piece) == KING) kingSquare[us] = to;
      }
      break;

    case PROMOTION: {
      const Piece promoted = makePiece(promotionType(move), us);
      if (capturedPiece != BLANK) removePiece(capturedPiece, to);
      addPiece(promoted, to);
      drawPlyCount = 0;
      pawnKey ^= zobrist::pieceKeys[piece][from];
      updateMaterialAfterPromotion(promoted, capturedPiece);
      break;
    }

    case ENPASSANT: {
      const Square victimSquare = Square(us == WHITE ? to - 8 : to + 8);
      const Piece victim = PAWN_OF[them];
      addPiece(piece, to);
      removePiece(victim, victimSquare);
      capturedPiece = victim;
      drawPlyCount = 0;
      pawnKey ^= zobrist::pieceKeys[piece][from] ^ zobrist::pieceKeys[piece][to] ^
                 zobrist::pieceKeys[victim][victimSquare];
      if (materialKey != MATERIAL_KEY_UNUSUAL) materialKey -= MATERIAL_KEY_WEIGHTS[victim];
      else updateMaterialAfterCapture();
      break;
    }

    case CASTLING: {
      const int index = castlingIndex(us, isQueenSideCastling(move));
      const Piece rook = makePiece(ROOK, us);
      removePiece(rook, castleRookSquare[index]);
      addPiece(piece, CASTLE_KING_TO[index]);
      addPiece(rook, CASTLE_ROOK_TO[index]);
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

  sideToMove = them;
  hashKey ^= zobrist::SIDE_KEY;
  moveCount = 0;
  attackedByUs = computeAttacks(them);
  attackedByThem = computeAttacks(us);
  lastMove = move;
  return !(attackedByUs & squareBB[kingSquare[us]]);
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
  attackedByThem = other.attackedByThem;
  attackedByUs = other.attackedByUs;
  staticEval = other.staticEval;
  lastMove = other.lastMove;
}
