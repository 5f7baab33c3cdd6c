/*
 * Both directions work from the position's generated legal moves. The reader strips the text from
 * its ends (marks, promotion letter, piece letter, target square, capture sign) until only an
 * origin hint may remain, then looks for the one legal move that fits. Text of another shape, or
 * matching nothing, goes to legalMoveFromText; ambiguous text and unavailable castling give
 * MOVE_NONE. The writer searches the same list for rival pieces and plays the move on a child to
 * choose the check or mate mark.
 */
#include "board/san.h"

#include <string>

#include "board/notation.h"

namespace {

// The position's legal moves, as a list to loop over.
struct LegalMoves {
  explicit LegalMoves(const Position& position) : count(position.legalMoves(moves)) {}
  // The pointers lead into this object, so it must outlive the loop; a range-for keeps a temporary
  // one alive.
  const Move* begin() const { return moves; }
  const Move* end() const { return moves + count; }
  Move moves[MAX_MOVES];
  int count;
};

// PAWN doubles as "no piece letter". Case matters: "Bxc3" is a bishop move, "bxc3" a pawn move
// from the b-file.
PieceType pieceFromLetter(char c) {
  switch (c) {
    case 'K': return KING;
    case 'Q': return QUEEN;
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'N': return KNIGHT;
    default: return PAWN;
  }
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// Castling stays on one rank, so a lower target square lies towards the a-file.
bool isQueenSideCastling(Move m) { return moveType(m) == CASTLING && moveTo(m) < moveFrom(m); }

}  // namespace

Move sanToMove(std::string_view text, const Position& position) {
  // Kept whole for the coordinate fallback, since the parsing below eats `text` from both ends.
  const std::string_view original = text;
  // Check and mate marks, annotation glyphs written into the move.
  while (!text.empty() && (text.back() == '+' || text.back() == '#' || text.back() == '!' || text.back() == '?'))
    text.remove_suffix(1);
  if (text.empty()) return MOVE_NONE;
  const LegalMoves legal(position);

  if (text == "O-O" || text == "0-0" || text == "O-O-O" || text == "0-0-0") {
    const bool queenSide = text.size() == 5;
    for (Move m : legal)
      if (moveType(m) == CASTLING && isQueenSideCastling(m) == queenSide) return m;
    return MOVE_NONE;
  }

  PieceType promotion = PAWN;  // none
  if (text.size() >= 2 && pieceFromLetter(text.back()) != PAWN && pieceFromLetter(text.back()) != KING) {
    promotion = pieceFromLetter(text.back());
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  }
  PieceType piece = PAWN;
  if (!text.empty() && pieceFromLetter(text[0]) != PAWN) {
    piece = pieceFromLetter(text[0]);
    text.remove_prefix(1);
  } else if (!text.empty() && text[0] == 'P') {
    text.remove_prefix(1);
  }
  if (text.size() < 2 || !isFile(text[text.size() - 2]) || !isRank(text.back()))
    return legalMoveFromText(original, position);
  const Square to = makeSquare(text[text.size() - 2] - 'a', text.back() - '1');
  text.remove_suffix(2);
  if (!text.empty() && (text.back() == 'x' || text.back() == ':')) text.remove_suffix(1);
  // -1 leaves that coordinate open. "Nbd7" arrives here as "b", giving fromFile 1 and no rank.
  int fromFile = -1, fromRank = -1;
  for (char c : text) {
    if (isFile(c) && fromFile < 0)
      fromFile = c - 'a';
    else if (isRank(c) && fromRank < 0)
      fromRank = c - '1';
    else
      return legalMoveFromText(original, position);  // not SAN: maybe coordinates
  }

  Move found = MOVE_NONE;
  for (Move m : legal) {
    if (moveType(m) == CASTLING) continue;
    const Square from = moveFrom(m);
    if (moveTo(m) != to || typeOf(position.board[from]) != piece) continue;
    if ((fromFile >= 0 && fileOf(from) != fromFile) || (fromRank >= 0 && rankOf(from) != fromRank)) continue;
    const PieceType promoted = moveType(m) == PROMOTION ? promotionType(m) : PAWN;
    // A promotion must name its piece: for plain "e8" `promotion` stays PAWN and no promoting move
    // matches.
    if (promoted != promotion) continue;
    if (found) return MOVE_NONE;  // ambiguous
    found = m;
  }
  // "g1f3" reads as a pawn move from g1 that does not exist; coordinates name it.
  return found ? found : legalMoveFromText(original, position);
}

std::string moveToSan(Move move, const Position& position) {
  std::string san;
  const Square from = moveFrom(move), to = moveTo(move);
  const PieceType piece = typeOf(position.board[from]);
  if (moveType(move) == CASTLING) {
    san = isQueenSideCastling(move) ? "O-O-O" : "O-O";
  } else if (piece == PAWN) {
    // A pawn changes file only when capturing, which also covers en passant, where the target
    // square is empty.
    if (fileOf(from) != fileOf(to)) san = std::string(1, char('a' + fileOf(from))) + 'x';
    san += squareToText(to);
    if (moveType(move) == PROMOTION) san += std::string("=") + "QRBN"[promotionType(move)];
  } else {
    san = "QRBNPK"[piece];
    // The origin's file, else its rank, else both: whatever tells it from the other
    // pieces of its kind that reach the same square.
    bool clash = false, sameFile = false, sameRank = false;
    // Legal moves only, so a pinned piece that cannot go there forces no origin hint.
    for (Move m : LegalMoves(position)) {
      const Square other = moveFrom(m);
      if (m == move || moveTo(m) != to || moveType(m) == CASTLING || other == from) continue;
      if (typeOf(position.board[other]) != piece) continue;
      clash = true;
      sameFile |= fileOf(other) == fileOf(from);
      sameRank |= rankOf(other) == rankOf(from);
    }
    // With queens on h4, e4 and h1, moving h4 to e1 meets one rival on its rank and one on its
    // file, giving "Qh4e1".
    if (clash && (!sameFile || sameRank)) san += char('a' + fileOf(from));
    if (clash && sameFile) san += char('1' + rankOf(from));
    if (position.board[to] != BLANK) san += 'x';
    san += squareToText(to);
  }
  Position child(&position);
  child.makeMove(move);
  // After makeMove the opponent is to move, so inCheck asks about the opponent's king.
  if (child.inCheck()) san += child.hasLegalEvasion() ? '+' : '#';
  return san;
}
