// Position set-up: reading and writing FEN, the text board, deleting a game chain.
#include "board/position.h"

#include <algorithm>
#include <cstdio>

#include "board/castling.h"
#include "board/zobrist.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/psqt.h"

int32_t historyPlies = 0;

namespace {

// What the reader takes from the text before anything is committed.
struct FenFields {
  Piece board[64];
  Color side = WHITE;
  uint8_t rights = 0;
  Square rookSquare[4] = {};
  Square epSquare = SQ_NONE;
  int drawPlyCount = 0;
};

constexpr Piece pieceOfLetter(char c) {
  for (int p = 0; p < BLANK; ++p)
    if (PIECE_CHARS[p] == c) return Piece(p);
  return BLANK;
}

// Eight ranks of eight squares, a8 first. Characters that are neither piece letters,
// digits nor '/' are skipped, as a lenient reader does.
bool readPlacement(std::string_view text, Piece* board) {
  std::fill(board, board + 64, BLANK);
  int rank = 7, file = 0;
  for (char c : text) {
    if (c == '/') {
      if (file != 8 || rank == 0) return false;
      --rank, file = 0;
    } else if (c >= '0' && c <= '9') {
      file += c - '0';
      if (file > 8) return false;
    } else if (Piece p = pieceOfLetter(c); p != BLANK) {
      if (file > 7) return false;
      board[makeSquare(file++, rank)] = p;
    }
  }
  return rank == 0 && file == 8;
}

FenError checkMaterial(const Piece* board) {
  int count[13] = {};
  for (int s = 0; s < 64; ++s) {
    ++count[board[s]];
    if ((rankOf(Square(s)) == 0 || rankOf(Square(s)) == 7) && typeOf(board[s]) == PAWN && board[s] != BLANK)
      return FenError::PAWN_ON_BACK_RANK;
  }
  if (count[WKING] != 1 || count[BKING] != 1) return FenError::KINGS;
  for (Color c : {WHITE, BLACK}) {
    int men = 0;
    for (int t = QUEEN; t <= KING; ++t) men += count[makePiece(PieceType(t), c)];
    int pawns = count[makePiece(PAWN, c)];
    if (men > 16 || pawns > 8) return FenError::TOO_MANY_MEN;
    // Every piece beyond the initial set must be a promoted pawn.
    constexpr int INITIAL[4] = {1, 2, 2, 2};
    int promoted = 0;
    for (int t = QUEEN; t <= KNIGHT; ++t) promoted += std::max(0, count[makePiece(PieceType(t), c)] - INITIAL[t]);
    if (promoted > 8 - pawns) return FenError::IMPOSSIBLE_MATERIAL;
  }
  return FenError::NONE;
}

// Castling letters. K/Q/k/q name the outermost rook on that side of the king (scanned
// from the board edge), as standard FEN and X-FEN mean; file letters name the rook's
// file. A letter whose king is not on its first rank or whose rook is not there adds
// no right: castling with it would move pieces that are not where the rights say.
void readCastling(std::string_view field, const Piece* board, FenFields& f) {
  for (char c : field) {
    Color color = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
    Piece king = makePiece(KING, color), rook = makePiece(ROOK, color);
    int backRank = color == WHITE ? 0 : 56;
    int kingFile = -1;
    for (int file = 0; file < 8; ++file)
      if (board[backRank + file] == king) kingFile = file;
    if (kingFile < 0) continue;

    int rookFile = -1;
    char lower = char(color == WHITE ? c - 'A' + 'a' : c);
    if (lower == 'k') {
      for (int file = 7; file > kingFile && rookFile < 0; --file)
        if (board[backRank + file] == rook) rookFile = file;
    } else if (lower == 'q') {
      for (int file = 0; file < kingFile && rookFile < 0; ++file)
        if (board[backRank + file] == rook) rookFile = file;
    } else if (lower >= 'a' && lower <= 'h') {
      if (board[backRank + (lower - 'a')] == rook) rookFile = lower - 'a';
    }
    if (rookFile < 0) continue;
    int index = castlingIndex(color, rookFile < kingFile);
    f.rights |= castlingBit(index);
    f.rookSquare[index] = Square(backRank + rookFile);
  }
}

// Kept only when the side to move can take: the square and the one the pawn came from
// are empty, an enemy pawn stands in front of it, and an own pawn beside that pawn. A
// square on the rank the other side would capture on is dropped too.
Square readEnPassant(char fileChar, char rankChar, const FenFields& f) {
  if (fileChar < 'a' || fileChar > 'h') return SQ_NONE;
  int expectedRank = f.side == WHITE ? '6' : '3';
  if (rankChar != expectedRank) return SQ_NONE;
  Square ep = makeSquare(fileChar - 'a', rankChar - '1');
  int forward = f.side == WHITE ? 8 : -8;
  Square pawnSquare = Square(ep - forward), origin = Square(ep + forward);
  if (f.board[ep] != BLANK || f.board[origin] != BLANK) return SQ_NONE;
  if (f.board[pawnSquare] != makePiece(PAWN, opponent(f.side))) return SQ_NONE;
  Bitboard beside = adjacentOnRank[pawnSquare - 24];
  for (Bitboard b = beside; b; b &= b - 1)
    if (f.board[lsb(b)] == makePiece(PAWN, f.side)) return ep;
  return SQ_NONE;
}

// Leading decimal digits; 0 when there are none. Capped to the counter's width.
int readCounter(std::string_view word) {
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    value = std::min(255, value * 10 + (c - '0'));
  }
  return value;
}

}  // namespace

Position::Position() { setFromFEN(START_FEN); }

Position::Position(std::string_view fen) {
  if (!setFromFEN(fen)) setFromFEN(START_FEN);
}

bool Position::setFromFEN(std::string_view text, FenError* why) {
  auto fail = [why](FenError error) {
    if (why) *why = error;
    return false;
  };
  if (why) *why = FenError::NONE;

  // The fields are separated by single blanks, read as a character stream.
  FenFields f;
  size_t i = std::min(text.find(' '), text.size());
  if (!readPlacement(text.substr(0, i), f.board)) return fail(FenError::PLACEMENT);
  if (FenError error = checkMaterial(f.board); error != FenError::NONE) return fail(error);

  if (++i < text.size()) {
    if (text[i] == 'b')
      f.side = BLACK;
    else if (text[i] != 'w')
      return fail(FenError::SIDE_TO_MOVE);
  }
  i += 2;  // the side and one blank
  if (i < text.size()) {
    size_t end = std::min(text.find(' ', i), text.size());
    readCastling(text.substr(i, end - i), f.board, f);
    i = end + 1;
  }
  if (i < text.size()) {
    size_t end = std::min(text.find(' ', i), text.size());
    if (end - i == 2) f.epSquare = readEnPassant(text[i], text[i + 1], f);
    i = end;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size()) f.drawPlyCount = readCounter(text.substr(i));

  // Build the candidate aside, so that a refusal leaves everything as it was.
  Position next{Uninitialized()};
  next.setUpFrom(f.board, f.side, f.rights, f.epSquare, f.drawPlyCount);
  if (next.attackedByUs & squareBB[next.kingSquare[opponent(f.side)]]) return fail(FenError::OPPONENT_IN_CHECK);

  if (f.rights) {
    bool standard = true;
    for (int index = 0; index < 4; ++index) {
      if (!(f.rights & castlingBit(index))) continue;
      Color c = Color(index / 2);
      castleKingSquare[c] = next.kingSquare[c];
      castleRookSquare[index] = f.rookSquare[index];
      standard &= castleKingSquare[c] == (c == WHITE ? 4 : 60) &&
                  castleRookSquare[index] == (index & 1 ? 0 : 7) + (c == WHITE ? 0 : 56);
    }
    chess960 = chess960 || !standard;
    configureCastling();
  }
  *this = next;
  return true;
}

void Position::setUpFrom(const Piece* placement, Color side, uint8_t rights, Square ep, int plyCount) {
  byColor[WHITE] = byColor[BLACK] = 0;
  for (auto& b : byType) b = 0;
  std::fill(board, board + 64, BLANK);
  hashKey = side == WHITE ? zobrist::SIDE_KEY : 0;
  psq = Eval();
  pawnKey = 0;
  for (int s = 0; s < 64; ++s) {
    if (placement[s] == BLANK) continue;
    addPiece(placement[s], Square(s));
    if (typeOf(placement[s]) == PAWN) pawnKey ^= zobrist::pieceKeys[placement[s]][s];
  }
  kingSquare[WHITE] = lsb(pieces(WHITE, KING));
  kingSquare[BLACK] = lsb(pieces(BLACK, KING));
  sideToMove = side;
  castlingRights = rights;
  hashKey ^= zobrist::castlingKeys[rights];
  epSquare = ep;
  if (ep != SQ_NONE) hashKey ^= zobrist::enPassantKeys[fileOf(ep)];
  drawPlyCount = uint8_t(plyCount);
  pliesFromRoot = 0;
  previous = nullptr;
  materialKey = isUnusualMaterial() ? MATERIAL_KEY_UNUSUAL : materialKeyOf();
  material = materialEntryOf(*this);
  pawnEntry = probePawns(*this);

  clearPerNodeFields();
  moves[0] = unscored(MOVE_NONE);
  std::fill(attacksFrom, attacksFrom + 64, 0);
  pickIndex = stageStart = stage = 0;
  hashMove = MOVE_NONE;
  killers = nullptr;
  history = nullptr;
  counterMoveHistory = followupHistory = nullptr;
  goodQuietsEnd = nullptr;
  stagesVisited = 0;
  attackedByThem = computeAttacks(opponent(side));
  attackedByUs = computeAttacks(side);
}

std::string Position::fen() const {
  std::string text;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      Piece p = board[makeSquare(file, rank)];
      if (p == BLANK) {
        ++empty;
        continue;
      }
      if (empty) text += char('0' + empty), empty = 0;
      text += PIECE_CHARS[p];
    }
    if (empty) text += char('0' + empty);
    if (rank) text += '/';
  }
  text += sideToMove == WHITE ? " w " : " b ";

  if (!castlingRights) text += '-';
  for (int index = 0; index < 4; ++index) {
    if (!(castlingRights & castlingBit(index))) continue;
    Color c = Color(index / 2);
    bool queenSide = index & 1;
    char letter = "KQkq"[index];
    if (chess960) {
      // The plain letter means the outermost rook; name the file when another rook
      // stands on that side of the king, so the text reads back to the same rook.
      Square king = castleKingSquare[c], rook = castleRookSquare[index];
      Bitboard below = squareBB[king] - 1, rank = rankBB(rankOf(king));
      Bitboard side = rank & (queenSide ? below : ~(below | squareBB[king]));
      if (pieces(c, ROOK) & side & ~squareBB[rook]) letter = char((c == WHITE ? 'A' : 'a') + fileOf(rook));
    }
    text += letter;
  }

  if (epSquare == SQ_NONE)
    text += " - ";
  else
    text += std::string(" ") + char('a' + fileOf(epSquare)) + char('1' + rankOf(epSquare)) + ' ';
  text += std::to_string(drawPlyCount) + " 1";
  return text;
}

std::string Position::print() const {
  static constexpr const char* SEPARATOR = " +---+---+---+---+---+---+---+---+\n";
  std::string text = "\n";
  text += SEPARATOR;
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) text += std::string(" | ") + PIECE_CHARS[board[makeSquare(file, rank)]];
    text += std::string(" |\n") + SEPARATOR;
  }
  char hex[2][17];
  std::snprintf(hex[0], sizeof hex[0], "%016llX", static_cast<unsigned long long>(hashKey));
  std::snprintf(hex[1], sizeof hex[1], "%016llX", static_cast<unsigned long long>(uint32_t(materialKey)));
  text += std::string("\nChecked:         ") + (inCheck() ? "true" : "false");
  // evaluate() caches into the node; a copy keeps this one untouched (same chain).
  Position copy = *this;
  text += "\nEvaluation:      " + std::to_string(copy.evaluate());
  text += "\nFen:             " + fen();
  text += std::string("\nHash:            ") + hex[0];
  text += std::string("\nMaterial Key:    ") + hex[1] + "\n";
  return text;
}
