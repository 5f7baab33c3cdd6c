/*
 * Scores endgames of particular material, each function returning a 16-bit value for the side to
 * move. The templates take the stronger side as Strong, mostly mirror the board so that it plays
 * White, build a score from its point of view and let forSideToMove() set the sign. Clear wins get
 * WIN_BONUS plus small terms that reward progress; draws go through drawValue(), so that contempt
 * counts. The material is not checked here: the caller must pick the function that fits.
 */
#include "eval/endgame.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/position.h"
#include "eval/bitbase.h"
#include "eval/draw.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/psqt.h"

// Indexed by square, a1 first and rank 8 last.
// clang-format off
const int PushToEdge[64] = {
    100,  90,  80,  70,  70,  80,  90, 100,
     90,  70,  60,  50,  50,  60,  70,  90,
     80,  60,  40,  30,  30,  40,  60,  80,
     70,  50,  30,  20,  20,  30,  50,  70,
     70,  50,  30,  20,  20,  30,  50,  70,
     80,  60,  40,  30,  30,  40,  60,  80,
     90,  70,  60,  50,  50,  60,  70,  90,
    100,  90,  80,  70,  70,  80,  90, 100,
};

// Indexed by the distance between the kings.
const int PushClose[8] = {0, 0, 100, 80, 60, 40, 20, 10};

// Looked up with the weak king's square, a1 and h8 being the mating corners. Along the edge the
// value climbs by ten a square, from 130 on h1 or a8 to 200 on a1 or h8, so a king in the wrong
// corner can be driven to the right one step by step.
const int PushToCorner[64] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200,
};
// clang-format on

namespace {

constexpr int WIN_BONUS = 10000;
// Evaluated as a draw when both hold; the pawn set differs by the queen side's colour.
constexpr Bitboard FORTRESS_PAWN[2] = {0x007E424242424200ULL, 0x0042424242427E00ULL};
constexpr Bitboard FORTRESS_ROOK = 0x00003C24243C0000ULL;

bool isDark(Square s) { return DARK_SQUARES & squareBB[s]; }
Bitboard pieces(const Position& pos, Color c, PieceType t) { return pos.byColor[c] & pos.byType[t]; }
// The piece must be on the board; with several of its kind this gives the lowest-numbered square.
Square pieceSquare(const Position& pos, Color c, PieceType t) { return lsb(pieces(pos, c, t)); }

// Squares and scores as seen with `strong` playing White.
Square relative(Color strong, Square s) { return strong == WHITE ? s : flipRank(s); }
Eval relative(Color strong, Eval e) { return strong == WHITE ? e : -e; }

// Phase 256 gives the pure endgame score, 0 the pure middlegame one. With eg 100, mg 20 and phase
// 192 the result is (19200 + 1280) / 256 = 80.
int interpolate(Eval e, int phase) { return (e.eg * phase + e.mg * (256 - phase)) / 256; }
int interpolatedMaterial(const Position& pos, Color strong) {
  return interpolate(relative(strong, materialScore(pos)), pos.material->phase);
}

// A value from `strong`'s point of view, for the side to move; sums wrap at 16 bits.
Value forSideToMove(const Position& pos, Color strong, int v) {
  const Value w = Value(v);
  return pos.sideToMove == strong ? w : Value(-w);
}

bool onRookFile(Square s) { return fileOf(s) == 0 || fileOf(s) == 7; }

// Knight or bishop against several pawns.
Value minorAgainstPawns(const Position& pos, Color strong, PieceType minor) {
  const Color weak = opponent(strong);
  const Bitboard weakPawns = pieces(pos, weak, PAWN);
  const int n = popcount(weakPawns);
  const int value = PieceValues[minor].eg;
  const Square king = pos.kingSquare[strong];
  // The pawns' squares and their paths to promotion.
  const Bitboard paths = [&] {
    Bitboard b = weakPawns;
    // Shifts of 8, 16 and 32 reach the last rank from anywhere: a Black pawn on a7 fills a6, then
    // a5 and a4, then a3 to a1. Shifts by whole ranks cannot spill on to another file.
    for (int i = 0; i < 3; ++i) b |= weak == BLACK ? b >> (8 << i) : b << (8 << i);
    return b;
  }();
  const Bitboard control =
      squareBB[king] | kingAttacks[king] | pos.attacksByPiece[makePiece(minor, strong)] | pieces(pos, strong, minor);
  // The piece counts as value - value / n, so n must not be 0: nothing against one pawn and, for a
  // value of 300, 150 against two and 200 against three.
  const int v = interpolate(relative(strong, pawnEntryOf(pos)->score), pos.material->phase) +
                int(value - double(value) / n) - PieceValues[PAWN].eg * n -
                2 * popcount(kingAttacks[king] & weakPawns) + popcount(paths & control);
  return forSideToMove(pos, strong, v);
}

}  // namespace

Value evaluateDraw(const Position& pos) { return drawValue(pos.sideToMove); }

// Built from White's point of view. m is the passed pawns' term, 0 when there are none: a race won
// by a pawn the enemy king cannot catch, or else a comparison of the passed pawns that can be
// caught.
Value evaluatePawnEnding(const Position& pos) {
  const PawnEntry* pawns = pawnEntryOf(pos);
  const Square whiteKing = pos.kingSquare[WHITE], blackKing = pos.kingSquare[BLACK];
  const int whiteToMove = pos.sideToMove == WHITE, blackToMove = !whiteToMove;
  int m = 0;
  if (pawns->passedPawns) {
    int whiteFastest = 999, blackFastest = 999, whiteCount = 0, blackCount = 0, whiteSum = 0, blackSum = 0;
    for (Bitboard b = pawns->passedPawns & pos.byColor[WHITE]; b;) {
      const Square s = popLsb(b);
      // Capped at 5 because a pawn on its first square may step two: six ranks to go, five moves.
      const int k = std::min(7 - rankOf(s), 5);  // moves to promote
      // The rule of the square. A White pawn on a5 needs 3 moves, and a Black king on e5 is 4 from
      // a8: with White to move 3 < 4 holds and the pawn gets through, with Black to move 3 < 3
      // fails and the king is in time.
      if (k < distance(blackKing, makeSquare(fileOf(s), 7)) - blackToMove) {
        whiteFastest = std::min(whiteFastest, k);  // the king cannot catch it
      } else {
        ++whiteCount;
        whiteSum += (distance(whiteKing, Square(s + 8)) + 2 * distance(blackKing, Square(s + 8))) * (6 - k) * (6 - k);
      }
    }
    for (Bitboard b = pawns->passedPawns & pos.byColor[BLACK]; b;) {
      const Square s = popLsb(b);
      const int k = std::min(int(rankOf(s)), 5);
      if (k < distance(whiteKing, makeSquare(fileOf(s), 0)) - whiteToMove) {
        blackFastest = std::min(blackFastest, k);
      } else {
        ++blackCount;
        blackSum += (distance(blackKing, Square(s - 8)) + 2 * distance(whiteKing, Square(s - 8))) * (6 - k) * (6 - k);
      }
    }
    // 999 stands for no such pawn, so with none on either side both tests fail. If White needs 2
    // moves and Black 3, White wins the race when on the move; with Black to move 2 < 2 fails and
    // the sums decide.
    if (whiteFastest < blackFastest - blackToMove)
      m = PieceValues[QUEEN].eg - 100 * whiteFastest;
    else if (blackFastest < whiteFastest - whiteToMove)
      m = 100 * blackFastest - PieceValues[QUEEN].eg;
    else
      m = (whiteSum * whiteCount - blackSum * blackCount) * 11 / 5;
  }
  return forSideToMove(pos, WHITE, interpolatedMaterial(pos, WHITE) + pawns->score.eg + pos.psq.eg + m);
}

Value evaluateKQPKQ(const Position& pos) {
  const int v = interpolatedMaterial(pos, WHITE) + interpolate(pawnEntryOf(pos)->score, pos.material->phase) +
                evaluateMobility(pos).eg + evaluateThreats(pos, WHITE).eg - evaluateThreats(pos, BLACK).eg;
  return forSideToMove(pos, WHITE, v);
}

// PushToEdge reads the same with the ranks flipped, so the weak king's square needs no mirroring.
// The two king terms add 100 + 100 with the kings two apart and the weak king in a corner, but 40
// + 20 with them five apart and the weak king in the centre.
template <Color Strong>
Value evaluateKXK(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const int v = interpolatedMaterial(pos, Strong) + PushClose[distance(pos.kingSquare[WHITE], pos.kingSquare[BLACK])] +
                PushToEdge[pos.kingSquare[Weak]] + WIN_BONUS;
  return forSideToMove(pos, Strong, v);
}

template <Color Strong>
Value evaluateKBNK(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  // For a Black Strong the flip changes a square's colour, but king and bishop both go through it,
  // so they still match. With a light bishop, a weak king on a8 is then looked up as a1 and gets
  // 200, one on h8 as h1 and gets 130.
  Square weakKing = relative(Strong, pos.kingSquare[Weak]);
  // Mate is forced in a corner of the bishop's colour; bring those corners to a1/h8.
  if (!isDark(relative(Strong, pieceSquare(pos, Strong, BISHOP)))) weakKing = flipRank(weakKing);
  const int v = WIN_BONUS + PushClose[distance(pos.kingSquare[WHITE], pos.kingSquare[BLACK])] + PushToCorner[weakKing];
  return forSideToMove(pos, Strong, v);
}

template <Color Strong>
Value evaluateKPK(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  Square strongKing = relative(Strong, pos.kingSquare[Strong]);
  Square weakKing = relative(Strong, pos.kingSquare[Weak]);
  Square pawn = relative(Strong, pieceSquare(pos, Strong, PAWN));
  // The bitbase covers pawns on files a to d only. XOR 7 mirrors the file and keeps the rank, h4
  // becoming a4, and all three pieces have to be mirrored together.
  if (fileOf(pawn) > 3) {
    strongKing = Square(strongKing ^ 7);
    weakKing = Square(weakKing ^ 7);
    pawn = Square(pawn ^ 7);
  }
  if (!probeKPK(strongKing, pawn, weakKing, pos.sideToMove == Strong)) return drawValue(pos.sideToMove);
  return forSideToMove(pos, Strong, WIN_BONUS + PieceValues[PAWN].eg + rankOf(pawn));
}

template <Color Strong>
Value evaluateKBPK(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const Square pawn = relative(Strong, pieceSquare(pos, Strong, PAWN));
  const Square queening = makeSquare(fileOf(pawn), 7);
  const Square strongKing = relative(Strong, pos.kingSquare[Strong]);
  const Square weakKing = relative(Strong, pos.kingSquare[Weak]);
  const int winning = interpolatedMaterial(pos, Strong) + rankOf(pawn) + WIN_BONUS;
  if (!onRookFile(pawn) || isDark(relative(Strong, pieceSquare(pos, Strong, BISHOP))) == isDark(queening) ||
      distance(strongKing, queening) <= 1)
    return forSideToMove(pos, Strong, winning);

  // A rook pawn with the bishop of the wrong colour: drawn once the defender's king
  // reaches the corner.
  if (distance(weakKing, queening) <= 1) return drawValue(pos.sideToMove);
  const int weakDistance = distance(weakKing, queening), strongDistance = distance(strongKing, queening);
  const int pawnDistance = distance(pawn, queening) - (rankOf(pawn) == 1 ? 1 : 0);
  const int weakToMove = pos.sideToMove == Weak;
  if (weakDistance + weakToMove > pawnDistance || weakDistance - weakToMove > strongDistance)
    return forSideToMove(pos, Strong, winning);
  // Undecided, so no WIN_BONUS. With both kings 4 from the corner and the pawn on rank index 2,
  // the extra is 5 * (0 + 2) = 10.
  return forSideToMove(pos, Strong,
                       interpolatedMaterial(pos, Strong) + 5 * (2 * (weakDistance - strongDistance) + rankOf(pawn)));
}

template <Color Strong>
Value evaluateKBPX(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const Value v = evaluateStandard(pos);
  const Value draw = drawValue(pos.sideToMove);
  // Both values are for the side to move, so the comparison turns round when Weak moves. A score
  // no better than a draw for Strong is kept, since calling it a draw could only help Strong.
  const bool strongIsBetter = pos.sideToMove == Strong ? v > draw : v < draw;
  if (!strongIsBetter) return v;
  const Square pawn = relative(Strong, pieceSquare(pos, Strong, PAWN));
  const Square queening = makeSquare(fileOf(pawn), 7);
  if (onRookFile(pawn) && isDark(relative(Strong, pieceSquare(pos, Strong, BISHOP))) != isDark(queening) &&
      distance(relative(Strong, pos.kingSquare[Weak]), queening) <= 1)
    return draw;
  return v;
}

template <Color Strong>
Value evaluateKQKP(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  Square pawn = relative(Strong, pieceSquare(pos, Weak, PAWN));
  Square strongKing = relative(Strong, pos.kingSquare[Strong]);
  Square queen = relative(Strong, pieceSquare(pos, Strong, QUEEN));
  Square weakKing = relative(Strong, pos.kingSquare[Weak]);
  const int d = distance(strongKing, pawn);
  const int r = 7 - rankOf(pawn);  // the pawn's rank from its own side
  const int winning = WIN_BONUS + PieceValues[QUEEN].eg - PieceValues[PAWN].eg - d;
  const int file = fileOf(pawn);
  // The pawn is one step from promotion, on a file where the queen may fail to win. The bitbase
  // holds only a and c pawns, so h and f are mirrored on to them.
  if (r == 6 && (file == 0 || file == 2 || file == 5 || file == 7)) {
    if (file >= 4) {
      pawn = Square(pawn ^ 7);
      strongKing = Square(strongKing ^ 7);
      queen = Square(queen ^ 7);
      weakKing = Square(weakKing ^ 7);
    }
    if (!probeKQKP(fileOf(pawn) == 0 ? 0 : 1, strongKing, queen, weakKing, pos.sideToMove == Strong))
      return drawValue(pos.sideToMove);
    // A win found in the bitbase adds 6, where the cases scored without a probe lose 1 to 6.
    return forSideToMove(pos, Strong, winning + 6);
  }
  return forSideToMove(pos, Strong, winning - r);
}

template <Color Strong>
Value evaluateKRKP(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const int rookValue = PieceValues[ROOK].eg, pawnValue = PieceValues[PAWN].eg;
  const Square pawn = relative(Strong, pieceSquare(pos, Weak, PAWN));
  const Square rook = relative(Strong, pieceSquare(pos, Strong, ROOK));
  const Square strongKing = relative(Strong, pos.kingSquare[Strong]);
  const Square weakKing = relative(Strong, pos.kingSquare[Weak]);
  const Square queening = makeSquare(fileOf(pawn), 0);
  const int weakToMove = pos.sideToMove == Weak;
  int v;
  if (fileOf(strongKing) == fileOf(pawn) && rankOf(strongKing) < rankOf(pawn)) {
    // The king stands in front of the pawn.
    v = WIN_BONUS + rookValue - pawnValue - distance(strongKing, pawn) + rankOf(pawn);
  } else {
    // Strong is seen as White, so the pawn runs down the board; one still on its first square is
    // treated as a step further on.
    const Square target = rankOf(pawn) == 6 ? Square(pawn - 8) : pawn;
    if (distance(weakKing, target) > 3 + weakToMove && distance(weakKing, rook) >= 3) {
      v = WIN_BONUS + rookValue - pawnValue - distance(strongKing, target) + rankOf(pawn);
    } else if (distance(target, weakKing) == 1 && distance(queening, weakKing) <= 2 &&
               distance(queening, strongKing) >= (weakToMove ? 3 : 4)) {
      // The pawn has its king beside it near promotion and the strong king is far off, so only a
      // small plus remains: at distance 6, 8 * 4 = 32.
      v = 8 * (10 - distance(strongKing, target));
    } else {
      const Square s = Square(target - 8);
      // With the pawn on rank index 3, the weak king 2 and the strong king 4 from the square
      // ahead, this is 8 * (25 + 3 + 2 - 4) = 208.
      v = 8 * (25 + rankOf(pawn) + distance(weakKing, s) - distance(strongKing, s));
    }
  }
  return forSideToMove(pos, Strong, v);
}

template <Color Strong>
Value evaluateKNKP(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const Square pawn = relative(Strong, pieceSquare(pos, Weak, PAWN));
  const int d = distance(pawn, makeSquare(fileOf(pawn), 0));
  // Below zero at every distance, as a lone knight cannot force mate: 36 - 37 = -1 with the pawn
  // six ranks from promotion, 1 - 37 = -36 with one to go.
  return forSideToMove(pos, Strong, d * d - 37);
}

template <Color Strong>
Value evaluateKBKP(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const Square pawn = pieceSquare(pos, Weak, PAWN);
  const Square queening = makeSquare(fileOf(pawn), Weak == WHITE ? 7 : 0);
  const Bitboard path = betweenBB[pawn][queening] | squareBB[queening];
  // One hold on the pawn's way is enough for a draw: the king standing on it or the bishop
  // attacking it. Real squares are used, not mirrored ones, to match attacksFrom.
  if ((squareBB[pos.kingSquare[Strong]] | pos.attacksFrom[pieceSquare(pos, Strong, BISHOP)]) & path)
    return drawValue(pos.sideToMove);
  const int d = distance(pawn, queening);
  return forSideToMove(pos, Strong, d * d - 38);
}

template <Color Strong>
Value evaluateKNKPs(const Position& pos) {
  return minorAgainstPawns(pos, Strong, KNIGHT);
}

template <Color Strong>
Value evaluateKBKPs(const Position& pos) {
  return minorAgainstPawns(pos, Strong, BISHOP);
}

template <Color Strong>
Value evaluateKQKRP(const Position& pos) {
  constexpr Color Weak = opponent(Strong);
  const Square pawn = pieceSquare(pos, Weak, PAWN), rook = pieceSquare(pos, Weak, ROOK);
  // All four must hold: pawn and rook on the fortress squares, the pawn guarding the rook and the
  // king beside the pawn. Otherwise the ordinary evaluation stands.
  if ((FORTRESS_PAWN[Strong] & squareBB[pawn]) && (FORTRESS_ROOK & squareBB[rook]) &&
      (pawnAttacks[Weak][pawn] & squareBB[rook]) && (kingAttacks[pos.kingSquare[Weak]] & squareBB[pawn]))
    return drawValue(pos.sideToMove);
  return evaluateStandard(pos);
}

// Both colour versions of every one-sided function.
template Value evaluateKXK<WHITE>(const Position&);
// The template bodies are visible only in this source file, so callers elsewhere can link only to
// the versions listed here; a new template needs its two lines too.
template Value evaluateKXK<BLACK>(const Position&);
template Value evaluateKBNK<WHITE>(const Position&);
template Value evaluateKBNK<BLACK>(const Position&);
template Value evaluateKPK<WHITE>(const Position&);
template Value evaluateKPK<BLACK>(const Position&);
template Value evaluateKBPK<WHITE>(const Position&);
template Value evaluateKBPK<BLACK>(const Position&);
template Value evaluateKBPX<WHITE>(const Position&);
template Value evaluateKBPX<BLACK>(const Position&);
template Value evaluateKQKP<WHITE>(const Position&);
template Value evaluateKQKP<BLACK>(const Position&);
template Value evaluateKRKP<WHITE>(const Position&);
template Value evaluateKRKP<BLACK>(const Position&);
template Value evaluateKNKP<WHITE>(const Position&);
template Value evaluateKNKP<BLACK>(const Position&);
template Value evaluateKBKP<WHITE>(const Position&);
template Value evaluateKBKP<BLACK>(const Position&);
template Value evaluateKNKPs<WHITE>(const Position&);
template Value evaluateKNKPs<BLACK>(const Position&);
template Value evaluateKBKPs<WHITE>(const Position&);
template Value evaluateKBKPs<BLACK>(const Position&);
template Value evaluateKQKRP<WHITE>(const Position&);
template Value evaluateKQKRP<BLACK>(const Position&);
