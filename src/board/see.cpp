// Static exchange evaluation: the material balance of the capture sequence a move starts
// on its target square, each side recapturing with its least valuable piece and free to
// stop when going on would lose.
#include <algorithm>

#include "board/attacks.h"
#include "board/position.h"
#include "eval/psqt.h"

namespace {

// Midgame piece values by type; the empty square is worth nothing.
constexpr int SEE_VALUES[7] = {PieceValues[QUEEN].mg,
                               PieceValues[ROOK].mg,
                               PieceValues[BISHOP].mg,
                               PieceValues[KNIGHT].mg,
                               PieceValues[PAWN].mg,
                               PieceValues[KING].mg,
                               0};
constexpr int PROMOTION_GAIN = PieceValues[QUEEN].mg - PieceValues[PAWN].mg;
constexpr Value SEE_SIGN_WINNING = 10000;

int valueOn(const Position& pos, Square s) { return pos.board[s] == BLANK ? 0 : SEE_VALUES[typeOf(pos.board[s])]; }

// What the last capture of an exchange adds when a pawn makes it onto the last rank.
int promotionGain(PieceType capturer, Square to) {
  return capturer == PAWN && (rankOf(to) == 0 || rankOf(to) == 7) ? PROMOTION_GAIN : 0;
}

// The least valuable of a set of attackers: pawns, then knights and bishops together,
// rooks, queens, the king; the lowest square within a group.
Square leastValuable(const Position& pos, Bitboard attackers) {
  for (Bitboard group :
       {pos.byType[PAWN], pos.byType[KNIGHT] | pos.byType[BISHOP], pos.byType[ROOK], pos.byType[QUEEN]})
    if (attackers & group) return lsb(attackers & group);
  return lsb(attackers);
}

}  // namespace

Value Position::see(Move move) {
  if (moveType(move) == CASTLING) return 0;
  const Square from = moveFrom(move), to = moveTo(move);
  Bitboard occupied = (byColor[WHITE] | byColor[BLACK]) & ~squareBB[from] & ~squareBB[to];
  const Bitboard diagonal = byType[BISHOP] | byType[QUEEN], straight = byType[ROOK] | byType[QUEEN];
  // Nothing of the opponent's reaches the target, not even through the square the
  // mover leaves: the exchange ends with the first capture. (En passant also empties
  // the victim's square, so it takes the full count.)
  if (moveType(move) != ENPASSANT && !(attackedByThem & squareBB[to]) &&
      !(xrayBeyond[to][from] & byColor[opponent(Color(sideToMove))] &
        (rookPseudoAttacks[to] & squareBB[from] ? straight : diagonal))) {
    return Value(valueOn(*this, to) + promotionGain(typeOf(board[from]), to));
  }
  int gain[64];
  if (moveType(move) == ENPASSANT) {
    gain[0] = SEE_VALUES[PAWN];
    occupied &= ~squareBB[sideToMove == WHITE ? to - 8 : to + 8];
  } else {
    gain[0] = valueOn(*this, to);
  }

  Bitboard attackers = ((rookAttacks(to, occupied) & straight) | (bishopAttacks(to, occupied) & diagonal) |
                        (knightAttacks[to] & byType[KNIGHT]) | (kingAttacks[to] & byType[KING]) |
                        (pawnAttacks[BLACK][to] & byType[PAWN] & byColor[WHITE]) |
                        (pawnAttacks[WHITE][to] & byType[PAWN] & byColor[BLACK])) &
                       occupied;
  // Sliders on lines through the target that are blocked for now.
  Bitboard xrays = ((bishopPseudoAttacks[to] & diagonal) | (rookPseudoAttacks[to] & straight)) & occupied & ~attackers;

  PieceType onTarget = typeOf(board[from]);
  PieceType lastCapturer = onTarget;
  Color side = opponent(sideToMove);
  int d = 0;
  for (;;) {
    Bitboard own = attackers & byColor[side];
    // Pinned pieces stay out while a pinning slider is still on the board.
    if ((own & blockersFor(side)) && (kingSliders[side] & occupied)) own &= ~blockers[side];
    if (!own) break;

    ++d;
    gain[d] = SEE_VALUES[onTarget] - gain[d - 1];
    Square s = leastValuable(*this, own);
    attackers &= ~squareBB[s];
    occupied &= ~squareBB[s];
    for (Bitboard behind = xrays & xrayBeyond[to][s]; behind;) {
      Square x = popLsb(behind);
      if (!(betweenBB[to][x] & occupied)) {
        attackers |= squareBB[x];
        xrays &= ~squareBB[x];
        break;
      }
    }
    onTarget = typeOf(board[s]);
    side = opponent(side);
    // A king may not capture onto a defended square.
    if (onTarget == KING && (attackers & byColor[side])) {
      --d;
      break;
    }
    lastCapturer = onTarget;
  }

  gain[d] += promotionGain(lastCapturer, to);
  for (; d > 0; --d) gain[d - 1] = std::min(gain[d - 1], -gain[d]);
  return Value(gain[0]);
}

Value Position::seeSign(Move move) {
  if (moveType(move) != PROMOTION && valueOn(*this, moveTo(move)) >= SEE_VALUES[typeOf(board[moveFrom(move)])])
    return SEE_SIGN_WINNING;
  return see(move);
}
