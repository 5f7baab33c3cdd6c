/*
 * Converts between encoded moves and their text, in coordinate form and in the castling notation
 * of XBoard. Reading needs a Position, because the text alone does not tell a castling or
 * en-passant capture from an ordinary move; writing needs only the move. With chess960 set, both
 * directions also rely on the process-wide castling squares, so those must match the game at hand.
 */
#include "board/notation.h"

#include "board/castling.h"

namespace {

// file + 8 x rank for a letter a-h and a digit 1-8, SQ_NONE for anything else.
Square textToSquare(char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return SQ_NONE;
  return makeSquare(file - 'a', rank - '1');
}

}  // namespace

std::string squareToText(Square square) { return {char('a' + fileOf(square)), char('1' + rankOf(square))}; }

std::string moveToText(Move move) {
  Square to = moveTo(move);
  // Bit 0x800 is the top bit of the from-square, set from square 32 up, so it tells a black king
  // on its first rank from a white one.
  if (moveType(move) == CASTLING && chess960) {
    // King takes own rook: the rook of that castling, whichever encoding the move has.
    Color color = (move & 0x800) ? BLACK : WHITE;
    to = castleRookSquare[castlingIndex(color, moveTo(move) < moveFrom(move))];
  }
  std::string text = squareToText(moveFrom(move)) + squareToText(to);
  if (moveType(move) == PROMOTION) text += "qrbn"[promotionType(move)];
  return text;
}

Move textToMove(std::string_view text, const Position& position) {
  if (text.size() < 4) return MOVE_NONE;
  const Square from = textToSquare(text[0], text[1]), to = textToSquare(text[2], text[3]);
  if (from == SQ_NONE || to == SQ_NONE) return MOVE_NONE;

  // A recognised fifth letter settles the move type before the board is consulted; any other fifth
  // character is ignored.
  if (text.size() > 4) {
    switch (text[4]) {
      case 'q':
      case 'Q': return makePromotion(from, to, QUEEN);
      case 'r':
      case 'R': return makePromotion(from, to, ROOK);
      case 'b':
      case 'B': return makePromotion(from, to, BISHOP);
      case 'n':
      case 'N': return makePromotion(from, to, KNIGHT);
      default: break;
    }
  }
  const Color side = Color(position.sideToMove);
  const Piece piece = position.board[from];
  if (chess960 && piece != BLANK && typeOf(piece) == KING && position.board[to] == makePiece(ROOK, side))
    return makeMove(castleKingSquare[side], castleRookSquare[castlingIndex(side, to < from)], CASTLING);
  // Squares 4 and 60 are e1 and e8; a king never steps two files, so these targets can only mean
  // castling.
  if ((from == 4 && piece == WKING && (to == 2 || to == 6)) || (from == 60 && piece == BKING && (to == 58 || to == 62)))
    return makeMove(from, to, CASTLING);
  // `to` is a real square here, so an epSquare of SQ_NONE never matches.
  if (to == position.epSquare && piece != BLANK && typeOf(piece) == PAWN) return makeMove(from, to, ENPASSANT);
  return makeMove(from, to);
}

Move legalMoveFromText(std::string_view text, const Position& position) {
  const Move move = textToMove(text, position);
  return position.isLegal(move) ? move : MOVE_NONE;
}

std::string moveToXBoardText(Move move) {
  if (chess960 && moveType(move) == CASTLING) return moveTo(move) < moveFrom(move) ? "O-O-O" : "O-O";
  return moveToText(move);
}

Move xboardTextToMove(std::string_view text, const Position& position) {
  // Coordinate text starts with a to h, so a capital O cannot clash with it.
  if (chess960 && !text.empty() && text[0] == 'O') {
    const Color side = Color(position.sideToMove);
    if (text == "O-O")
      return makeMove(position.kingSquare[side], castleRookSquare[castlingIndex(side, false)], CASTLING);
    if (text == "O-O-O")
      return makeMove(position.kingSquare[side], castleRookSquare[castlingIndex(side, true)], CASTLING);
    return MOVE_NONE;
  }
  return textToMove(text, position);
}
