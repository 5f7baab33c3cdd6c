// The prober's own compact board and move generator. The tables were generated with
// a fixed notion of captures, promotions and en passant; keeping a small board of its
// own lets the prober follow that notion exactly, independent of the engine's board.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace tb {

struct TbBoard {
  Bitboard white, black;
  Bitboard kings, queens, rooks, bishops, knights, pawns;
  uint8_t rule50;  // half-moves since the last capture or pawn move
  uint8_t ep;      // en-passant target square; 0 means none
  bool turn;       // true when White is to move
};

// Tablebase move (16 bits): bits 0-5 to-square, 6-11 from-square, 12-14 promotion
// (0 none, 1 queen, 2 rook, 3 bishop, 4 knight).
using TbMove = uint16_t;
constexpr int PROMOTE_QUEEN = 1, PROMOTE_ROOK = 2, PROMOTE_BISHOP = 3, PROMOTE_KNIGHT = 4;
constexpr Square tbTo(TbMove m) { return Square(m & 63); }
constexpr Square tbFrom(TbMove m) { return Square((m >> 6) & 63); }
constexpr int tbPromotion(TbMove m) { return (m >> 12) & 7; }
constexpr TbMove makeTbMove(Square from, Square to, int promotion = 0) {
  return TbMove(promotion << 12 | from << 6 | to);
}

// Room for every pseudo-legal move of a position the tables cover (at most seven men).
constexpr int MAX_TB_MOVES = 256;
struct TbMoveList {
  TbMove moves[MAX_TB_MOVES];
  int size = 0;
  void add(TbMove m) {
    if (size < MAX_TB_MOVES) moves[size++] = m;
  }
};

// The board of a position; castling rights are not represented (positions that have
// them are never probed).
TbBoard boardFromPosition(const Position& pos, int rule50);

// Captures by every piece, pawn captures with en passant, and pushes onto the last
// rank; promotions are expanded in the order queen, knight, rook, bishop.
void genCaptures(const TbBoard& b, TbMoveList& list);
// Single and double pawn pushes, promotions expanded.
void genPawnQuiets(const TbBoard& b, TbMoveList& list);
// Captures onto the en-passant square.
void genEnPassant(const TbBoard& b, TbMoveList& list);
// Every pseudo-legal move.
void genAll(const TbBoard& b, TbMoveList& list);

bool isEnPassant(const TbBoard& b, TbMove m);
bool isCapture(const TbBoard& b, TbMove m);
// Makes the move on a copy; false when it leaves the mover's king attacked.
bool doMove(const TbBoard& b, TbMove m, TbBoard& child);

bool inCheck(const TbBoard& b);
bool isCheckmate(const TbBoard& b);
// True when the side to move has a legal move and every legal move is an en-passant capture.
bool onlyEnPassantMoves(const TbBoard& b);

}  // namespace tb
