#include "eval/evaluate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "board/attacks.h"
#include "board/position.h"
#include "eval/material.h"
#include "eval/pawns.h"

int16_t KingSafetyTable[100];

namespace {

// Mobility by the number of counted squares.
// clang-format off
constexpr Eval MOBILITY_KNIGHT[9] = {
    {-29, -23}, {-19, -14}, {-4, -4}, {1, 0}, {7, 4}, {12, 9}, {16, 12}, {19, 14}, {21, 15}};
constexpr Eval MOBILITY_BISHOP[14] = {
    {-23, -22}, {-12, -11}, {2, 0}, {9, 7}, {15, 14}, {22, 19}, {28, 25}, {32, 29}, {33, 32}, {36, 33},
    {37, 35}, {37, 36}, {39, 36}, {40, 37}};
constexpr Eval MOBILITY_ROOK[15] = {
    {-22, -25}, {-14, -12}, {-2, 0}, {0, 7}, {2, 15}, {5, 22}, {8, 29}, {9, 37}, {12, 44}, {14, 50},
    {14, 53}, {15, 56}, {16, 57}, {16, 57}, {16, 58}};
constexpr Eval MOBILITY_QUEEN[28] = {
    {-19, -18}, {-12, -11}, {-2, -2}, {0, 0}, {2, 4}, {5, 8}, {5, 14}, {8, 18}, {9, 18}, {9, 19},
    {9, 19}, {9, 19}, {9, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19},
    {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}, {11, 19}};
// clang-format on
// The four tables by PieceType (QUEEN ... KNIGHT), for one lookup per piece.
constexpr auto MOBILITY = [] {
  std::array<std::array<Eval, 28>, 4> table{};
  for (int n = 0; n < 28; ++n) {
    table[QUEEN][n] = MOBILITY_QUEEN[n];
    if (n < 15) table[ROOK][n] = MOBILITY_ROOK[n];
    if (n < 14) table[BISHOP][n] = MOBILITY_BISHOP[n];
    if (n < 9) table[KNIGHT][n] = MOBILITY_KNIGHT[n];
  }
  return table;
}();
constexpr int PAWN_MOBILITY = 10;  // per free push square and per attacked enemy piece, both halves

// King safety.
constexpr int KING_DANGER_MAX = 500;
constexpr int KING_DANGER_SCALE = 61;
constexpr double KING_DANGER_LINEAR = 0.5;
constexpr int QUEEN_CONTACT_WEIGHT = 5;
constexpr int ATTACK_WEIGHT[6] = {5, 3, 2, 2, 0, 0};  // per attacked zone square, by PieceType
constexpr Eval SHELTER_NEAR = {30, -10};
constexpr Eval SHELTER_FAR = {15, -8};
constexpr Eval SHELTER_ROOK_PAWN = {8, -4};
// Midgame penalty by the storming pawn's rank counted from the defender (1 = 2nd rank).
constexpr int STORM_PENALTY[8] = {0, 10, 25, 15, 5, 0, 0, 0};

// Threats, indexed by the PieceType of the attacked piece.
constexpr Eval THREAT_MINOR_ON_DEFENDED[6] = {{0, 0}, {0, 0}, {10, 18}, {12, 19}, {22, 49}, {18, 53}};
constexpr Eval THREAT_ROOK_ON_DEFENDED[6] = {{0, 0}, {0, 0}, {5, 7}, {5, 7}, {4, 7}, {12, 24}};
constexpr Eval THREAT_MINOR[6] = {{0, 0}, {0, 16}, {17, 21}, {16, 25}, {21, 50}, {18, 52}};
constexpr Eval THREAT_MAJOR[6] = {{0, 0}, {0, 14}, {13, 29}, {13, 29}, {0, 22}, {12, 26}};
// The four tables above by what hits the piece, so that one pass over the targets
// scores them: [4 if an enemy pawn defends it + 2 if a major that counts hits it + 1
// if a minor hits it][type]. A defended piece counts rook hits, an undefended one rook
// and queen hits.
constexpr auto THREAT_BY_HITS = [] {
  std::array<std::array<Eval, 6>, 8> table{};
  for (int type = 0; type < 6; ++type) {
    table[1][type] = THREAT_MINOR[type];
    table[2][type] = THREAT_MAJOR[type];
    table[3][type] = THREAT_MINOR[type] + THREAT_MAJOR[type];
    table[5][type] = THREAT_MINOR_ON_DEFENDED[type];
    table[6][type] = THREAT_ROOK_ON_DEFENDED[type];
    table[7][type] = THREAT_MINOR_ON_DEFENDED[type] + THREAT_ROOK_ON_DEFENDED[type];
  }
  return table;
}();
constexpr Eval HANGING_PIECE = {16, 13};
constexpr Eval KING_THREAT_ONE = {1, 29};
constexpr Eval KING_THREAT_MANY = {3, 63};

// Piece terms.
constexpr Eval KNIGHT_OUTPOST = {5, 0};
constexpr Eval ROOK_OPEN_FILE = {10, 0};  // counted twice
constexpr Eval ROOK_HALF_OPEN_FILE = {10, 0};
constexpr Eval PASSED_BLOCKED[6] = {{0, 0}, {30, 30}, {20, 20}, {10, 10}, {5, 5}, {0, 0}};  // by moves to promote

// Opposite-coloured bishops: endgame scale out of 128.
constexpr int SCALE_OCB_WITH_ROOKS = 92;
constexpr int SCALE_OCB_PAWNS = 62;
constexpr int SCALE_OCB_AT_MOST_ONE_PAWN = 18;

// a1, b1, c1, f1, g1, h1, a2, b2, g2, h2 and the mirror squares for Black.
constexpr Bitboard SHELTERED_KING[2] = {0x000000000000C3E7ULL, 0xE7C3000000000000ULL};
constexpr Bitboard SHELTER_FILES = 0xE7E7E7E7E7E7E7E7ULL;                               // files a, b, c, f, g, h
constexpr Bitboard ROOK_PAWN_ZONE[2] = {0x0000000081810000ULL, 0x0000818100000000ULL};  // a3 h3 a4 h4 / a6 h6 a5 h5
constexpr Bitboard STORM_RANKS[2] = {0x000000FFFFFFFF00ULL, 0x00FFFFFFFF000000ULL};  // 2nd ... 5th rank of the defender
constexpr Bitboard QUEEN_WING = 0x0707070707070707ULL;                               // files a-c
constexpr Bitboard KING_WING = 0xE0E0E0E0E0E0E0E0ULL;                                // files f-h
constexpr Bitboard OUTPOSTS[2] = {0x00003C3C00000000ULL, 0x000000003C3C0000ULL};     // c5-f6 / c4-f3

Bitboard pieces(const Position& pos, Color c, PieceType t) { return pos.byColor[c] & pos.byType[t]; }
Bitboard attacksBy(const Position& pos, Color c, PieceType t) { return pos.attacksByPiece[makePiece(t, c)]; }
Bitboard attacksOf(const Position& pos, Color c) { return c == pos.sideToMove ? pos.attackedByUs : pos.attackedByThem; }
Bitboard ringOf(const Position& pos, Color c) { return kingAttacks[pos.kingSquare[c]] | squareBB[pos.kingSquare[c]]; }
Bitboard kingZone(const Position& pos, Color c) {
  Bitboard ring = ringOf(pos, c);
  return ring | (c == WHITE ? ring << 8 : ring >> 8);
}

// What one side's knights, bishops, rooks and queens do: their mobility and their
// attack on the enemy king.
struct PieceActivity {
  Eval mobility;       // pawn mobility included
  int kingAttack = 0;  // midgame danger to the enemy king, 0 with fewer than two attackers
};

PieceActivity activityOf(const Position& pos, Color c) {
  const Color them = opponent(c);
  const Bitboard own = pieces(pos, c, KING) | pieces(pos, c, PAWN);
  const Bitboard byPawns = attacksBy(pos, them, PAWN);
  const Bitboard byMinors = byPawns | attacksBy(pos, them, KNIGHT) | attacksBy(pos, them, BISHOP);
  const Bitboard byRooks = byMinors | attacksBy(pos, them, ROOK);
  // Squares that count for the mobility of each type, by PieceType.
  const Bitboard counted[4] = {~(own | byRooks), ~(own | byMinors), ~(own | byPawns), ~(own | byPawns)};
  const Bitboard zone = kingZone(pos, them);

  // One pass over the pieces, without branches in the body: the tables come from the
  // piece's type, and a piece counts as an attacker when it hits the zone.
  PieceActivity activity;
  int units = 0, attackers = 0;
  for (Bitboard b = pos.byColor[c] & ~pos.byType[PAWN] & ~pos.byType[KING]; b;) {
    const Square s = popLsb(b);
    const PieceType type = typeOf(pos.board[s]);
    const Bitboard attacks = pos.attacksFrom[s];
    activity.mobility += MOBILITY[type][popcount(attacks & counted[type])];
    const int n = popcount(attacks & zone);
    units += ATTACK_WEIGHT[type] * n;
    attackers += n > 0;
  }

  const Bitboard pawns = pieces(pos, c, PAWN);
  const Bitboard empty = ~(pos.byColor[WHITE] | pos.byColor[BLACK]);
  const int n =
      popcount((c == WHITE ? pawns << 8 : pawns >> 8) & empty) + popcount(attacksBy(pos, c, PAWN) & pos.byColor[them]);
  activity.mobility += Eval(PAWN_MOBILITY * n, PAWN_MOBILITY * n);

  // With fewer than two attacking pieces the units do not matter.
  if (attackers >= 2) {
    // Squares next to the king that the queen hits while another piece covers them.
    const Bitboard support = attacksBy(pos, c, KING) | attacksBy(pos, c, PAWN) | attacksBy(pos, c, KNIGHT) |
                             attacksBy(pos, c, BISHOP) | attacksBy(pos, c, ROOK);
    units += QUEEN_CONTACT_WEIGHT * popcount(attacksBy(pos, c, QUEEN) & support & ringOf(pos, them));
    activity.kingAttack = KingSafetyTable[std::min(units, 99)];
  }
  return activity;
}

// Pawn shield in front of a king castled on either wing, and enemy pawns storming it.
Eval shelterAndStorm(const Position& pos, Color c) {
  const Color them = opponent(c);
  const Square king = pos.kingSquare[c];
  if (!(SHELTERED_KING[c] & squareBB[king])) return Eval();
  const Bitboard own = pieces(pos, c, PAWN);
  const Bitboard ring = ringOf(pos, c), zone = kingZone(pos, c);
  const Bitboard rookPawnSquares = zone & ROOK_PAWN_ZONE[c];
  Eval score = SHELTER_NEAR * popcount(own & rankBB(relativeRank(c, 1)) & SHELTER_FILES & ring) +
               SHELTER_FAR * popcount(own & rankBB(relativeRank(c, 2)) & SHELTER_FILES & zone) +
               SHELTER_ROOK_PAWN * popcount(own & (c == WHITE ? rookPawnSquares << 8 : rookPawnSquares >> 8));

  const Bitboard wing = fileOf(king) <= 3 ? QUEEN_WING : KING_WING;
  int storm = 0;
  for (Bitboard b = pieces(pos, them, PAWN) & wing & STORM_RANKS[c]; b;) {
    const Square s = popLsb(b);
    const Square stop = Square(c == WHITE ? s - 8 : s + 8);
    const bool blocked = (pos.byType[PAWN] | squareBB[king]) & squareBB[stop];
    if (!blocked || (pawnAttacks[them][s] & pos.byColor[c])) storm += STORM_PENALTY[relativeRank(c, rankOf(s))];
  }
  return score - Eval(storm, 0);
}

// c's threats; `ours` and `theirs` are the squares c and its opponent attack.
Eval threatsOf(const Position& pos, Color c, Bitboard ours, Bitboard theirs) {
  const Color them = opponent(c);
  const Bitboard enemyPawnAttacks = attacksBy(pos, them, PAWN);
  const Bitboard byMinors = attacksBy(pos, c, KNIGHT) | attacksBy(pos, c, BISHOP);
  const Bitboard byRooks = attacksBy(pos, c, ROOK);
  const Bitboard byMajors = byRooks | attacksBy(pos, c, QUEEN);
  Eval score;

  // Pieces the enemy defends with a pawn, and attacked men (pawns too) it does not.
  const Bitboard defended = pos.byColor[them] & ~pos.byType[PAWN] & enemyPawnAttacks;
  const Bitboard weak = pos.byColor[them] & ours & ~enemyPawnAttacks;
  const Bitboard byCountingMajors = (byRooks & enemyPawnAttacks) | (byMajors & ~enemyPawnAttacks);
  for (Bitboard b = (defended | weak) & (byMinors | byCountingMajors); b;) {
    const Square s = popLsb(b);
    const int hits =
        4 * int((enemyPawnAttacks >> s) & 1) + 2 * int((byCountingMajors >> s) & 1) + int((byMinors >> s) & 1);
    score += THREAT_BY_HITS[hits][typeOf(pos.board[s])];
  }
  score += HANGING_PIECE * popcount(weak & ~theirs);

  const Bitboard kingHits = attacksBy(pos, c, KING) & weak;
  if (kingHits) score += moreThanOne(kingHits) ? KING_THREAT_MANY : KING_THREAT_ONE;
  return score;
}

// The squares of the files whose bits are set in `files`.
constexpr Bitboard filesBB(uint8_t files) { return files * FILE_A; }

Eval piecesOf(const Position& pos, Color c, const PawnEntry& pawns) {
  const Color them = opponent(c);
  Eval score = KNIGHT_OUTPOST * popcount(pieces(pos, c, KNIGHT) & OUTPOSTS[c] & attacksBy(pos, c, PAWN));

  // A file cannot be open and half-open at once.
  const Bitboard rooks = pieces(pos, c, ROOK);
  score += ROOK_OPEN_FILE * 2 * popcount(rooks & filesBB(pawns.openFiles));
  score += ROOK_HALF_OPEN_FILE * popcount(rooks & filesBB(pawns.halfOpenFiles[c]));

  for (Bitboard b = pawns.passedPawns & pos.byColor[c]; b;) {
    const Square s = popLsb(b);
    const int k = std::min(7 - relativeRank(c, rankOf(s)), 5);  // moves to promote, at most 5
    const Square stop = Square(c == WHITE ? s + 8 : s - 8);
    const int weight = (6 - k) * (6 - k);
    score += Eval(0, (2 * distance(pos.kingSquare[them], stop) - distance(pos.kingSquare[c], stop)) * weight);
    if (pos.byColor[them] & squareBB[stop]) score -= PASSED_BLOCKED[k];
  }
  return score;
}

// The attack part only touches the midgame half.
Eval kingSafety(const Position& pos, const PieceActivity& white, const PieceActivity& black) {
  return Eval(white.kingAttack - black.kingAttack, 0) + shelterAndStorm(pos, WHITE) - shelterAndStorm(pos, BLACK);
}

}  // namespace

void initKingSafetyTable() {
  const int d = KING_DANGER_SCALE * KING_DANGER_SCALE / KING_DANGER_MAX;
  for (int i = 0; i < 100; ++i)
    KingSafetyTable[i] = int16_t(std::min(double(KING_DANGER_MAX), std::trunc(i * i / d + i * KING_DANGER_LINEAR)));
}

Eval evaluateMobility(const Position& pos) { return activityOf(pos, WHITE).mobility - activityOf(pos, BLACK).mobility; }

Eval evaluateKingSafety(const Position& pos) { return kingSafety(pos, activityOf(pos, WHITE), activityOf(pos, BLACK)); }

Eval evaluateThreats(const Position& pos, Color c) {
  return threatsOf(pos, c, attacksOf(pos, c), attacksOf(pos, opponent(c)));
}

Eval evaluatePieces(const Position& pos, Color c) { return piecesOf(pos, c, *pawnEntryOf(pos)); }

Value evaluateStandard(const Position& pos) {
  const MaterialEntry* material = pos.material;
  // Mobility and the king attacks come from one pass over each side's pieces.
  const PieceActivity white = activityOf(pos, WHITE), black = activityOf(pos, BLACK);
  const Bitboard byWhite = attacksOf(pos, WHITE), byBlack = attacksOf(pos, BLACK);
  const PawnEntry& pawns = *pawnEntryOf(pos);
  const Eval sum = materialScore(pos) + (white.mobility - black.mobility) +
                   (threatsOf(pos, WHITE, byWhite, byBlack) - threatsOf(pos, BLACK, byBlack, byWhite)) +
                   kingSafety(pos, white, black) + (piecesOf(pos, WHITE, pawns) - piecesOf(pos, BLACK, pawns)) +
                   pos.psq + pawns.score;

  // Bishops on opposite colours make the ending drawish.
  int scale = 128;
  if (material->flags & MAT_OCB_CANDIDATE) {
    const Bitboard whiteBishops = pieces(pos, WHITE, BISHOP), blackBishops = pieces(pos, BLACK, BISHOP);
    if (popcount(whiteBishops) == 1 && popcount(blackBishops) == 1 &&
        popcount((whiteBishops | blackBishops) & DARK_SQUARES) == 1)
      scale = pos.byType[ROOK]                  ? SCALE_OCB_WITH_ROOKS
              : popcount(pos.byType[PAWN]) <= 1 ? SCALE_OCB_AT_MOST_ONE_PAWN
                                                : SCALE_OCB_PAWNS;
  }
  const int eg = int16_t(scale * sum.eg / 128);
  const int phase = material->phase;
  const Value v = Value((eg * phase + sum.mg * (256 - phase)) / 256);
  return pos.sideToMove == WHITE ? v : Value(-v);
}

std::string formatEval(Eval e) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6d : %6d", e.mg, e.eg);
  return buf;
}

std::string printEvaluation(const Position& pos) {
  if (pos.material->evaluationFunction != evaluateStandard) return "Special Evaluation Function used!";
  const Eval pawnScore = pawnEntryOf(pos)->score;
  const std::pair<const char*, Eval> lines[] = {
      {"       Material: ", materialScore(pos)},
      {"       Mobility: ", evaluateMobility(pos)},
      {"    King Safety: ", evaluateKingSafety(pos)},
      {" Pawn Structure: ", pawnScore},
      {"Threats (White): ", evaluateThreats(pos, WHITE)},
      {"Threats (Black): ", evaluateThreats(pos, BLACK)},
      {" Pieces (White): ", evaluatePieces(pos, WHITE)},
      {" Pieces (Black): ", evaluatePieces(pos, BLACK)},
      {"           PSQT: ", pos.psq},
  };
  std::string text;
  for (const auto& [label, term] : lines) text += label + formatEval(term) + "\n";
  return text;
}
