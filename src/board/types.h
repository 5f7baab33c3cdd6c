// The engine's vocabulary: squares, colours, pieces, moves, scores and their packing.
// Everything here is a plain value type; every table elsewhere is indexed by these numbers.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Square = uint8_t;
using Color = uint8_t;
using PieceType = uint8_t;
using Piece = uint8_t;
using Move = uint16_t;
using ValuedMove = uint32_t;
using Value = int16_t;

constexpr Square SQ_NONE = 64;

constexpr Color WHITE = 0;
constexpr Color BLACK = 1;

constexpr PieceType QUEEN = 0;
constexpr PieceType ROOK = 1;
constexpr PieceType BISHOP = 2;
constexpr PieceType KNIGHT = 3;
constexpr PieceType PAWN = 4;
constexpr PieceType KING = 5;

// Piece = 2 * type + colour.
constexpr Piece WQUEEN = 0, BQUEEN = 1, WROOK = 2, BROOK = 3, WBISHOP = 4, BBISHOP = 5;
constexpr Piece WKNIGHT = 6, BKNIGHT = 7, WPAWN = 8, BPAWN = 9, WKING = 10, BKING = 11;
constexpr Piece BLANK = 12;

// Indexed by Piece; the trailing blank prints an empty square.
inline constexpr char PIECE_CHARS[] = "QqRrBbNnPpKk ";

// Move layout (16 bits):
//   bits 0-5   to-square
//   bits 6-11  from-square
//   bits 12-13 promotion piece type (QUEEN..KNIGHT), only for promotions
//   bits 14-15 move type: NORMAL, PROMOTION, ENPASSANT, CASTLING
// Castling is encoded king-from to king-destination in standard mode and
// king-from to own-rook square in Chess960 mode.
constexpr Move MOVE_NONE = 0;
constexpr Move NORMAL = 0x0000;
constexpr Move PROMOTION = 0x4000;
constexpr Move ENPASSANT = 0x8000;
constexpr Move CASTLING = 0xC000;

constexpr Value VALUE_DRAW = 0;
constexpr Value VALUE_MATE = 32000;
constexpr Value VALUE_INFINITE = 32001;
constexpr Value VALUE_NOTYETDETERMINED = -32767;
constexpr Value VALUE_MATE_THRESHOLD = 31000;

constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }
constexpr Square makeSquare(int file, int rank) { return Square(rank * 8 + file); }
constexpr Color opponent(Color c) { return Color(c ^ 1); }
// Rank index seen from colour c (0 = that colour's first rank).
constexpr int relativeRank(Color c, int rank) { return c == WHITE ? rank : 7 - rank; }
constexpr Square flipRank(Square s) { return Square(s ^ 56); }

constexpr Piece makePiece(PieceType t, Color c) { return Piece(2 * t + c); }
constexpr PieceType typeOf(Piece p) { return PieceType(p >> 1); }
constexpr Color colorOf(Piece p) { return Color(p & 1); }

constexpr Square moveTo(Move m) { return Square(m & 0x3F); }
constexpr Square moveFrom(Move m) { return Square((m >> 6) & 0x3F); }
constexpr Move moveType(Move m) { return Move(m & 0xC000); }
constexpr PieceType promotionType(Move m) { return PieceType((m >> 12) & 3); }
constexpr Move makeMove(Square from, Square to) { return Move((from << 6) | to); }
constexpr Move makeMove(Square from, Square to, Move type) { return Move(type | (from << 6) | to); }
constexpr Move makePromotion(Square from, Square to, PieceType promoted) {
  return Move(PROMOTION | (promoted << 12) | (from << 6) | to);
}

constexpr Move moveOf(ValuedMove vm) { return Move(vm & 0xFFFF); }
constexpr int16_t scoreOf(ValuedMove vm) { return int16_t(vm >> 16); }
constexpr ValuedMove makeValuedMove(Move m, int16_t score) { return ValuedMove(uint32_t(uint16_t(score)) << 16 | m); }
constexpr ValuedMove unscored(Move m) { return makeValuedMove(m, VALUE_NOTYETDETERMINED); }

// A midgame/endgame pair in 32 bits, midgame in the low half. Each half wraps as a
// 16-bit number, as the evaluation terms are defined to.
struct Eval {
  int16_t mg = 0;
  int16_t eg = 0;

  constexpr Eval() = default;
  constexpr Eval(int m, int e) : mg(int16_t(m)), eg(int16_t(e)) {}

  constexpr Eval operator+(Eval o) const { return Eval(mg + o.mg, eg + o.eg); }
  constexpr Eval operator-(Eval o) const { return Eval(mg - o.mg, eg - o.eg); }
  constexpr Eval operator-() const { return Eval(-mg, -eg); }
  constexpr Eval operator*(int k) const { return Eval(mg * k, eg * k); }
  constexpr Eval& operator+=(Eval o) { return *this = *this + o; }
  constexpr Eval& operator-=(Eval o) { return *this = *this - o; }
  constexpr bool operator==(const Eval&) const = default;
};
static_assert(sizeof(Eval) == 4);

constexpr bool isMateScore(int v) { return v > VALUE_MATE_THRESHOLD || v < -VALUE_MATE_THRESHOLD; }
