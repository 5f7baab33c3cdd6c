/*
 * Recomputes a position's derived state from its board array and compares it with the stored
 * fields, describing the first mismatch as text. findInconsistency vets the values later used as
 * indexes, then runs the checks in a fixed order, because the later ones index tables with piece
 * codes that checkPlacement has already accepted. An empty string means no fault, so the first
 * non-empty one ends the run.
 */
#include "board/validate.h"

#include "board/castling.h"

namespace {

// Callers must skip blank squares: BLANK has type 6 and would fall into the king case.
Bitboard attacksOf(Piece piece, Square s, Bitboard occ) {
  switch (typeOf(piece)) {
    case QUEEN: return queenAttacks(s, occ);
    case ROOK: return rookAttacks(s, occ);
    case BISHOP: return bishopAttacks(s, occ);
    case KNIGHT: return knightAttacks[s];
    case PAWN: return pawnAttackSet(colorOf(piece), squareBB[s]);
    default: return kingAttacks[s];
  }
}

std::string checkPlacement(const Position& pos) {
  Bitboard byColor[2] = {}, byType[6] = {};
  int kings[2] = {};
  for (int s = 0; s < 64; ++s) {
    Piece p = pos.board[s];
    if (p > BLANK) return "bad piece code on square " + std::to_string(s);
    if (p == BLANK) continue;
    byColor[colorOf(p)] |= squareBB[s];
    byType[typeOf(p)] |= squareBB[s];
    if (typeOf(p) == KING) {
      ++kings[colorOf(p)];
      // With two kings of one colour at least one of them fails here, which leaves a missing king
      // to the count at the end.
      if (pos.kingSquare[colorOf(p)] != s) return "kingSquare does not match the board";
    }
    if (typeOf(p) == PAWN && (rankOf(Square(s)) == 0 || rankOf(Square(s)) == 7)) return "pawn on a back rank";
  }
  for (int c = 0; c < 2; ++c)
    if (byColor[c] != pos.byColor[c]) return "byColor does not match the board";
  for (int t = 0; t < 6; ++t)
    if (byType[t] != pos.byType[t]) return "byType does not match the board";
  if (kings[0] != 1 || kings[1] != 1) return "not one king per colour";
  return "";
}

std::string checkMaterialBounds(const Position& pos) {
  for (Color c : {WHITE, BLACK}) {
    int pawns = popcount(pos.pieces(c, PAWN)), promoted = 0;
    constexpr int INITIAL[4] = {1, 2, 2, 2};
    // Each piece beyond the starting set costs a pawn: two queens with 8 pawns give 1 > 0 and
    // fail, with 7 pawns 1 > 1 is false and they pass.
    for (int t = QUEEN; t <= KNIGHT; ++t) promoted += std::max(0, popcount(pos.pieces(c, PieceType(t))) - INITIAL[t]);
    if (pawns > 8 || promoted > 8 - pawns || popcount(pos.byColor[c]) > 16) return "material no game can reach";
  }
  return "";
}

std::string checkKeys(const Position& pos) {
  if (computeHashKey(pos) != pos.hashKey) return "hashKey differs from the key recomputed";
  uint64_t pawnKey = 0;
  Eval psq;
  for (int s = 0; s < 64; ++s) {
    Piece p = pos.board[s];
    if (p == BLANK) continue;
    psq += PSQT[p][s];
    if (typeOf(p) == PAWN) pawnKey ^= zobrist::pieceKeys[p][s];
  }
  if (pawnKey != pos.pawnKey) return "pawnKey differs from the key recomputed";
  if (!(psq == pos.psq)) return "psq differs from the sum recomputed";
  // Unusual material shares one fixed key, so the expected value has to be chosen the same way.
  int32_t materialKey = pos.isUnusualMaterial() ? MATERIAL_KEY_UNUSUAL : pos.materialKeyOf();
  if (materialKey != pos.materialKey) return "materialKey differs from the key recomputed";
  return "";
}

std::string checkRights(const Position& pos) {
  for (int i = 0; i < 4; ++i) {
    if (!(pos.castlingRights & castlingBit(i))) continue;
    Color c = Color(i / 2);
    if (pos.kingSquare[c] != castleKingSquare[c]) return "castling right without its king in place";
    if (pos.board[castleRookSquare[i]] != makePiece(ROOK, c)) return "castling right without its rook in place";
  }
  // The loop looks at four bits only, so a stray higher bit is caught here.
  if (pos.castlingRights > 15) return "castling rights out of range";
  if (pos.epSquare != SQ_NONE) {
    Color us = Color(pos.sideToMove);
    Square doubled = Square(us == WHITE ? pos.epSquare - 8 : pos.epSquare + 8);
    // Must precede the adjacentOnRank lookup: on the right rank doubled lies in 24 to 39 and the
    // index in 0 to 15. With White to move and en-passant square 44, doubled is 36 and the index
    // 12.
    if (rankOf(pos.epSquare) != (us == WHITE ? 5 : 2)) return "en-passant square on the wrong rank";
    if (pos.board[pos.epSquare] != BLANK || pos.board[doubled] != makePiece(PAWN, opponent(us)))
      return "en-passant square without the pawn that passed it";
    if (!(adjacentOnRank[doubled - 24] & pos.pieces(us, PAWN))) return "en-passant square no pawn can use";
  }
  return "";
}

std::string checkAttacks(const Position& pos) {
  const Bitboard occ = pos.occupied();
  Bitboard byColor[2] = {}, byPiece[12] = {};
  for (int s = 0; s < 64; ++s) {
    Piece p = pos.board[s];
    // The attacksFrom entry of an empty square is not compared.
    if (p == BLANK) continue;
    Bitboard a = attacksOf(p, Square(s), occ);
    if (pos.attacksFrom[s] != a) return "attacksFrom of square " + std::to_string(s) + " is stale";
    byColor[colorOf(p)] |= a;
    byPiece[p] |= a;
  }
  for (int p = 0; p < 12; ++p)
    if (pos.attacksByPiece[p] != byPiece[p]) return "attacksByPiece of piece " + std::to_string(p) + " is stale";
  if (pos.attackedByUs != byColor[pos.sideToMove]) return "attackedByUs is stale";
  if (pos.attackedByThem != byColor[pos.sideToMove ^ 1]) return "attackedByThem is stale";
  if (pos.attackedByUs & squareBB[pos.kingSquare[pos.sideToMove ^ 1]]) return "the side not to move is in check";
  return "";
}

}  // namespace

uint64_t computeHashKey(const Position& pos) {
  uint64_t key = pos.sideToMove == WHITE ? zobrist::SIDE_KEY : 0;
  for (int s = 0; s < 64; ++s)
    if (pos.board[s] != BLANK) key ^= zobrist::pieceKeys[pos.board[s]][s];
  // The mask keeps the index within the 16 keys, since checkKeys runs before checkRights rejects
  // values above 15.
  key ^= zobrist::castlingKeys[pos.castlingRights & 15];
  if (pos.epSquare != SQ_NONE) key ^= zobrist::enPassantKeys[fileOf(pos.epSquare)];
  return key;
}

std::string findInconsistency(const Position& pos) {
  // Checked first because checkAttacks indexes two-element arrays with it.
  if (pos.sideToMove > 1) return "bad side to move";
  if (pos.epSquare > SQ_NONE) return "bad en-passant square";
  for (auto check : {checkPlacement, checkMaterialBounds, checkKeys, checkRights, checkAttacks})
    if (std::string problem = check(pos); !problem.empty()) return problem;
  return "";
}
