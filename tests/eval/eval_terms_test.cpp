// The mobility, threat, king-safety and piece terms against plain square-by-square
// versions of their rules, on many positions: the evaluation computes them with merged
// tables, one pass for mobility and king attack, and file masks, and a slip there would
// change scores without breaking any symmetry.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/attacks.h"
#include "eval/eval_positions.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "support/board_test_util.h"
#include "support/perft_suite.h"

namespace {

// Indexed by the PieceType of the attacked piece.
constexpr Eval MINOR_ON_DEFENDED[6] = {{0, 0}, {0, 0}, {10, 18}, {12, 19}, {22, 49}, {18, 53}};
// Read for rook hits only; a queen attacking a pawn-defended man earns nothing.
constexpr Eval ROOK_ON_DEFENDED[6] = {{0, 0}, {0, 0}, {5, 7}, {5, 7}, {4, 7}, {12, 24}};
// The tables for men that no enemy pawn defends. Unlike the two above, they also reward attacks on
// pawns.
constexpr Eval MINOR[6] = {{0, 0}, {0, 16}, {17, 21}, {16, 25}, {21, 50}, {18, 52}};
constexpr Eval MAJOR[6] = {{0, 0}, {0, 14}, {13, 29}, {13, 29}, {0, 22}, {12, 26}};
// By the number of counted squares.
constexpr Eval MOBILITY_KNIGHT[9] = {{-29, -23}, {-19, -14}, {-4, -4}, {1, 0},  {7, 4},
                                     {12, 9},    {16, 12},   {19, 14}, {21, 15}};
// A bishop reaches at most 13 squares, so 14 entries cover every count without a clamp.
constexpr Eval MOBILITY_BISHOP[14] = {{-23, -22}, {-12, -11}, {2, 0},   {9, 7},   {15, 14}, {22, 19}, {28, 25},
                                      {32, 29},   {33, 32},   {36, 33}, {37, 35}, {37, 36}, {39, 36}, {40, 37}};
constexpr Eval MOBILITY_ROOK[15] = {{-22, -25}, {-14, -12}, {-2, 0},  {0, 7},   {2, 15},  {5, 22},  {8, 29}, {9, 37},
                                    {12, 44},   {14, 50},   {14, 53}, {15, 56}, {16, 57}, {16, 57}, {16, 58}};
// A queen can reach up to 27 squares; the lookup clamps the count, and the last entry stands for
// 13 or more.
constexpr Eval MOBILITY_QUEEN[14] = {{-19, -18}, {-12, -11}, {-2, -2}, {0, 0},  {2, 4},  {5, 8},  {5, 14},
                                     {8, 18},    {9, 18},    {9, 19},  {9, 19}, {9, 19}, {9, 19}, {11, 19}};
// Indexed by the moves left to queening, capped at 5. Entry 0 is never read, since a pawn cannot
// stand on its last rank.
constexpr Eval PASSED_BLOCKED[6] = {{0, 0}, {30, 30}, {20, 20}, {10, 10}, {5, 5}, {0, 0}};

// The BLANK test must come first, so that no colour is asked of an empty square.
bool isOf(const Position& pos, Square s, Color c) { return pos.board[s] != BLANK && colorOf(Piece(pos.board[s])) == c; }

// Calls f(square, type) for each of c's men, square by square.
template <class F>
void forEachMan(const Position& pos, Color c, F f) {
  for (int i = 0; i < 64; ++i)
    if (isOf(pos, Square(i), c)) f(Square(i), typeOf(Piece(pos.board[i])));
}

// Squares attacked by c's pieces of the given types, gathered piece by piece.
Bitboard attacksOfTypes(const Position& pos, Color c, std::initializer_list<PieceType> types) {
  // A union of attacks: it tells whether a square is hit, not how often. Rules that need a count
  // per piece read attacksFrom themselves.
  Bitboard attacks = 0;
  forEachMan(pos, c, [&](Square s, PieceType t) {
    if (std::find(types.begin(), types.end(), t) == types.end()) return;
    attacks |= t == PAWN ? pawnAttacks[c][s] : t == KING ? kingAttacks[s] : pos.attacksFrom[s];
  });
  return attacks;
}

// The conversion to bool makes any set bit count as exactly 1, so callers can add the result to a
// counter.
bool hits(Bitboard attacks, Square s) { return attacks & squareBB[s]; }

// Counts for each piece the attacked squares that hold neither its own king nor an own pawn and
// that no cheaper enemy man attacks. Squares with other own pieces do count. Pawns are scored
// apart, by free steps and captures.
Eval plainMobility(const Position& pos, Color c) {
  const Color them = opponent(c);
  const Bitboard byPawns = attacksOfTypes(pos, them, {PAWN});
  const Bitboard byMinors = attacksOfTypes(pos, them, {PAWN, KNIGHT, BISHOP});
  const Bitboard byRooks = attacksOfTypes(pos, them, {PAWN, KNIGHT, BISHOP, ROOK});
  Eval score;
  int pawnMoves = 0;
  forEachMan(pos, c, [&](Square s, PieceType t) {
    if (t == PAWN) {
      const Square front = Square(c == WHITE ? s + 8 : s - 8);
      // Only the single step counts, even from the starting rank. The square in front exists
      // because no pawn stands on its last rank.
      pawnMoves += pos.board[front] == BLANK;
      return;
    }
    if (t == KING) return;
    const Bitboard cheaper = t == QUEEN ? byRooks : t == ROOK ? byMinors : byPawns;
    int n = 0;
    for (int j = 0; j < 64; ++j) {
      const Square to = Square(j);
      const Piece p = Piece(pos.board[to]);
      n += hits(pos.attacksFrom[s], to) && p != makePiece(KING, c) && p != makePiece(PAWN, c) && !hits(cheaper, to);
    }
    score += t == QUEEN    ? MOBILITY_QUEEN[std::min(n, 13)]
             : t == ROOK   ? MOBILITY_ROOK[n]
             : t == BISHOP ? MOBILITY_BISHOP[n]
                           : MOBILITY_KNIGHT[n];
  });
  // Enemy men attacked by own pawns count once each, however many pawns hit them.
  const Bitboard byOwnPawns = attacksOfTypes(pos, c, {PAWN});
  // Steps and captures share one weight: three pawns free to advance and one enemy man attacked
  // make 4, or Eval(40, 40).
  for (int j = 0; j < 64; ++j) pawnMoves += hits(byOwnPawns, Square(j)) && isOf(pos, Square(j), them);
  return score + Eval(10 * pawnMoves, 10 * pawnMoves);
}

// Each enemy man falls into one of two cases, by whether an enemy pawn defends it. Defended pawns
// give nothing. Within a case the hits add up, so a man attacked by both a minor and a rook scores
// from both tables, but two minors on it score once.
Eval plainThreats(const Position& pos, Color c) {
  const Color them = opponent(c);
  const Bitboard byMinors = attacksOfTypes(pos, c, {KNIGHT, BISHOP});
  const Bitboard byRooks = attacksOfTypes(pos, c, {ROOK});
  const Bitboard byMajors = attacksOfTypes(pos, c, {ROOK, QUEEN});
  const Bitboard byKing = attacksOfTypes(pos, c, {KING});
  const Bitboard byAll = attacksOfTypes(pos, c, {QUEEN, ROOK, BISHOP, KNIGHT, PAWN, KING});
  const Bitboard enemyPawns = attacksOfTypes(pos, them, {PAWN});
  const Bitboard enemyAll = attacksOfTypes(pos, them, {QUEEN, ROOK, BISHOP, KNIGHT, PAWN, KING});
  Eval score;
  int kingHits = 0;
  forEachMan(pos, them, [&](Square s, PieceType t) {
    if (hits(enemyPawns, s)) {
      if (t == PAWN) return;
      if (hits(byMinors, s)) score += MINOR_ON_DEFENDED[t];
      if (hits(byRooks, s)) score += ROOK_ON_DEFENDED[t];
    } else if (hits(byAll, s)) {
      if (hits(byMinors, s)) score += MINOR[t];
      if (hits(byMajors, s)) score += MAJOR[t];
      if (!hits(enemyAll, s)) score += Eval(16, 13);
      // Only men without pawn cover reach this line. The king bonus is flat from the second man
      // on: three hits score the same (3, 63) as two.
      kingHits += hits(byKing, s);
    }
  });
  if (kingHits == 1) score += Eval(1, 29);
  if (kingHits > 1) score += Eval(3, 63);
  return score;
}

Eval plainPieces(const Position& pos, Color c) {
  const Color them = opponent(c);
  const Bitboard ownPawnAttacks = attacksOfTypes(pos, c, {PAWN});
  Eval score;
  forEachMan(pos, c, [&](Square s, PieceType t) {
    // Ranks count from 0 at c's back rank, so 4 and 5 are the fifth and sixth ranks; files 2 to 5
    // are c to f.
    const int r = relativeRank(c, rankOf(s));
    if (t == KNIGHT && (r == 4 || r == 5) && fileOf(s) >= 2 && fileOf(s) <= 5 && hits(ownPawnAttacks, s))
      score += Eval(5, 0);
    if (t == ROOK) {
      // The whole file is scanned, so an own pawn behind the rook spoils the bonus just as one in
      // front does.
      bool own = false, enemy = false;
      for (int rank = 0; rank < 8; ++rank) {
        const Piece p = Piece(pos.board[makeSquare(fileOf(s), rank)]);
        own |= p == makePiece(PAWN, c);
        enemy |= p == makePiece(PAWN, them);
      }
      if (!own && !enemy) score += Eval(20, 0);
      if (!own && enemy) score += Eval(10, 0);
    }
    // Which pawns are passed comes from the pawn entry itself, so this version checks the bonus
    // and not the detection.
    if (t == PAWN && (pawnEntryOf(pos)->passedPawns & squareBB[s])) {
      const int k = std::min(7 - r, 5);
      const Square stop = Square(c == WHITE ? s + 8 : s - 8);
      // The weight (6 - k)^2 runs from 25 one move from queening down to 1. With k = 1, the enemy
      // king 4 away and the own king 1 away, this gives (8 - 1) * 25 = 175. It turns negative when
      // the own king is more than twice as far from the stop square.
      score +=
          Eval(0, (2 * distance(pos.kingSquare[them], stop) - distance(pos.kingSquare[c], stop)) * (6 - k) * (6 - k));
      // Only an enemy man on the stop square costs; an own piece there does not.
      if (isOf(pos, stop, them)) score -= PASSED_BLOCKED[k];
    }
  });
  return score;
}

// c's attack on the enemy king: midgame danger, nothing with fewer than two attackers.
int plainKingAttack(const Position& pos, Color c) {
  const Square king = pos.kingSquare[opponent(c)];
  // The ring around the enemy king, and the zone: the ring and the squares one rank
  // nearer to c.
  const auto inRing = [&](Square s) { return distance(king, s) <= 1; };
  // Adds the rank in front of the ring as c sees it: for White against a king on e8, d6, e6 and f6
  // join the ring.
  const auto inZone = [&](Square s) {
    const int behind = c == WHITE ? int(s) + 8 : int(s) - 8;
    return inRing(s) || (behind >= 0 && behind < 64 && inRing(Square(behind)));
  };
  int units = 0, attackers = 0;
  forEachMan(pos, c, [&](Square s, PieceType t) {
    if (t == PAWN || t == KING) return;
    int n = 0;
    for (int j = 0; j < 64; ++j) n += hits(pos.attacksFrom[s], Square(j)) && inZone(Square(j));
    units += n * (t == QUEEN ? 5 : t == ROOK ? 3 : 2);
    // Counts pieces, not squares: a queen hitting six zone squares is still one attacker.
    attackers += n > 0;
  });
  // Ring squares a queen hits while another man covers them, each once.
  const Bitboard byQueens = attacksOfTypes(pos, c, {QUEEN});
  // Queens are left out, so two queens covering the same square do not support each other here.
  const Bitboard support = attacksOfTypes(pos, c, {KING, PAWN, KNIGHT, BISHOP, ROOK});
  for (int j = 0; j < 64; ++j)
    units += 5 * (hits(byQueens, Square(j)) && hits(support, Square(j)) && inRing(Square(j)));
  // A knight hitting two zone squares and a rook hitting three give 2 * 2 + 3 * 3 = 13 units and
  // two attackers, hence entry 13. The clamp keeps large sums at index 99.
  return attackers >= 2 ? KingSafetyTable[std::min(units, 99)] : 0;
}

// c's pawn shelter and the enemy pawns storming it.
Eval plainShelter(const Position& pos, Color c) {
  const Color them = opponent(c);
  const Square king = pos.kingSquare[c];
  const int kingFile = fileOf(king), kingRank = relativeRank(c, rankOf(king));
  // What remains is a king on the first rank off the d and e files, or on the second rank on a, b,
  // g or h.
  if (kingRank > 1 || kingFile == 3 || kingFile == 4 || (kingRank == 1 && (kingFile == 2 || kingFile == 5)))
    return Eval();
  const int forward = c == WHITE ? 8 : -8;
  // Takes an int because s - forward may leave the board; the range test has to precede the cast
  // to Square.
  const auto inRing = [&](int s) { return s >= 0 && s < 64 && distance(king, Square(s)) <= 1; };
  const auto inZone = [&](int s) { return inRing(s) || inRing(s - forward); };
  Eval score;
  int storm = 0;
  for (int i = 0; i < 64; ++i) {
    const Square s = Square(i);
    const int r = relativeRank(c, rankOf(s)), f = fileOf(s);
    if (pos.board[s] == makePiece(PAWN, c)) {
      if (r == 1 && f != 3 && f != 4 && inRing(s)) score += Eval(30, -10);
      if (r == 2 && f != 3 && f != 4 && inZone(s)) score += Eval(15, -8);
      // Tests the square behind the pawn, one rank more of reach. With the king on g1 the zone
      // ends on the third rank, so h4 counts and h5 does not; h5 needs the king on the second
      // rank.
      if ((f == 0 || f == 7) && (r == 3 || r == 4) && inZone(s - forward)) score += Eval(8, -4);
    }
    const bool onWing = kingFile <= 3 ? f <= 2 : f >= 5;
    if (pos.board[s] == makePiece(PAWN, them) && onWing && r >= 1 && r <= 4) {
      // The storming pawn moves towards c's back rank, so its stop square lies against c's forward
      // direction. Requiring r >= 1 above keeps that square on the board.
      const Square stop = Square(s - forward);
      const bool blocked = typeOf(Piece(pos.board[stop])) == PAWN || stop == king;
      bool hitsPiece = false;
      // The pawn's capture squares flank its stop square; the file test stops an edge pawn from
      // wrapping round to the other side. Any man of c counts as hit, pawns included.
      for (int side : {-1, 1})
        if (f + side >= 0 && f + side < 8) hitsPiece |= isOf(pos, Square(stop + side), c);
      if (!blocked || hitsPiece) storm += r == 1 ? 10 : r == 2 ? 25 : r == 3 ? 15 : 5;
    }
  }
  // The storm costs midgame score only, while shelter pawns also lower the endgame half.
  return score - Eval(storm, 0);
}

}  // namespace

TEST(EvaluationTerms, MobilityThreatsKingSafetyAndPiecesFollowTheirRulesSquareBySquare) {
  CastlingStateGuard guard;
  std::vector<std::string> fens;
  for (const PerftRecord& r : readPerftSuite("random100.perft")) fens.push_back(r.fen());
  // The fixed seed yields the same games on every run, so a failing FEN can be reproduced.
  for (const std::string& f : randomGamePositions(29, 20, 80)) fens.push_back(f);
  // Castled kings with a blocked pawn storming them (h4, b5), which counts only while
  // it hits a piece (the knight on g3, the bishop on c6).
  for (const char* f : {"6k1/8/8/8/7p/6NP/5PP1/6K1 w - - 0 1", "6k1/8/8/8/7p/7P/5PP1/6K1 w - - 0 1",
                        "1k6/p1p5/1pb5/1P6/8/6p1/5PPP/6K1 b - - 0 1", "1k6/p1p5/1p6/1P6/8/6p1/5PPP/6K1 b - - 0 1"})
    fens.push_back(f);
  for (const std::string& fen : fens) {
    SCOPED_TRACE(fen);
    auto pos = makePosition(fen);
    // Mobility and king safety come as White minus Black, so an error equal for both colours would
    // cancel here. Threats and pieces are compared per colour below.
    ASSERT_EQ(evaluateMobility(*pos), plainMobility(*pos, WHITE) - plainMobility(*pos, BLACK));
    const Eval kingSafety = Eval(plainKingAttack(*pos, WHITE) - plainKingAttack(*pos, BLACK), 0) +
                            plainShelter(*pos, WHITE) - plainShelter(*pos, BLACK);
    ASSERT_EQ(evaluateKingSafety(*pos), kingSafety);
    for (Color c : {WHITE, BLACK}) {
      ASSERT_EQ(evaluateThreats(*pos, c), plainThreats(*pos, c));
      ASSERT_EQ(evaluatePieces(*pos, c), plainPieces(*pos, c));
    }
  }
}
