/*
 * Fills the global lookup tables for board geometry and piece attacks. A plain square-by-square
 * ray walk yields the slider sets, relevant masks, full lines and x-ray entries, and the magic
 * tables store its results under a hashed index so that later lookups need no loop. Order matters
 * in the slider set-up: shifts give the offsets and ray walks the masks, and both must be ready
 * before the slots are filled and the per-square records packed.
 */
#include "board/attacks.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

Bitboard squareBB[64];
uint8_t squareDistance[64][64];
// Squares strictly between two aligned squares; empty when they touch, coincide or share no line.
Bitboard betweenBB[64][64];
Bitboard lineBB[64][64];
Bitboard kingAttacks[64];
Bitboard knightAttacks[64];
Bitboard pawnAttacks[2][64];
Bitboard rookPseudoAttacks[64];
Bitboard bishopPseudoAttacks[64];
Bitboard rookMask[64];
Bitboard bishopMask[64];
int32_t rookOffset[64];
int32_t bishopOffset[64];
// The size is the sum of 1 << (64 - shift) over the 64 rook shifts, so a changed shift needs a
// changed size here and in the header; the bishop table follows the same rule.
Bitboard rookTable[88576];
Bitboard bishopTable[4800];
// Indexed [t][s]: the squares behind s as seen from t, empty when no line joins them or s is the
// last square in that direction.
Bitboard xrayBeyond[64][64];
SliderMagic rookMagics[64];
SliderMagic bishopMagics[64];

// Magic multipliers and shifts, a1..h8. Several squares use fewer index bits than
// their relevant occupancy; the multipliers make colliding occupancies share attacks.
// clang-format off
const uint64_t rookMagic[64] = {
    0x8880004002208A10ULL, 0x0840100040042004ULL, 0x0180281000802000ULL, 0x0180048010000800ULL,
    0x060020A200100408ULL, 0x210002880C000100ULL, 0x0100420024008900ULL, 0x808001288014C100ULL,
    0x0004800040042480ULL, 0x0801002100804000ULL, 0x0003004500200010ULL, 0x0008800800809000ULL,
    0x0944801400080080ULL, 0x0960800600040081ULL, 0x201A00112C0A0008ULL, 0x0006000041811204ULL,
    0x0012208000804000ULL, 0x0001404008A01000ULL, 0x0000820040220150ULL, 0x00419B0010002100ULL,
    0x0184008080040800ULL, 0x3481010004000208ULL, 0x440844001850014AULL, 0x0005C200004A8401ULL,
    0x0080010100204084ULL, 0x0011610900400481ULL, 0x0001023100200040ULL, 0x10021001000B0020ULL,
    0x0000240080180082ULL, 0x8132400801100420ULL, 0x1051000300044600ULL, 0x2040008A00204904ULL,
    0x2080002000404000ULL, 0x0004806000804002ULL, 0xC009002005001040ULL, 0x2010020800801080ULL,
    0x2080880080800400ULL, 0x8080020080800400ULL, 0x0014020804000110ULL, 0x4C30004106001084ULL,
    0x0080014420004000ULL, 0x0403201003404001ULL, 0x1080408200720020ULL, 0xC210010148110020ULL,
    0x00C0080100910004ULL, 0x4001000400030008ULL, 0x0006880201940010ULL, 0x00190004B0430002ULL,
    0x48FFFE99FECFAA00ULL, 0x48FFFE99FECFAA00ULL, 0x497FFFADFF9C2E00ULL, 0x613FFFDDFFCE9200ULL,
    0xFFFFFFE9FFE7CE00ULL, 0xFFFFFFF5FFF3E600ULL, 0x01000A1008018400ULL, 0x510FFFF5F63C96A0ULL,
    0xEBFFFFB9FF9FC526ULL, 0x61FFFEDDFEEDAEAEULL, 0x53BFFFEDFFDEB1A2ULL, 0x127FFFB9FFDFB5F6ULL,
    0x411FFFDDFFDBF4D6ULL, 0x0042007008010402ULL, 0x0003FFEF27EEBE74ULL, 0x7645FFFECBFEA79EULL,
};

const uint64_t bishopMagic[64] = {
    0xFFEDF9FD7CFCFFFFULL, 0xFC0962854A77F576ULL, 0x0004080200501010ULL, 0x0084140181222400ULL,
    0x0214104404000006ULL, 0x0108822021880802ULL, 0xFC0A66C64A7EF576ULL, 0x7FFDFDFCBD79FFFFULL,
    0xFC0846A64A34FFF6ULL, 0xFC087A874A3CF7F6ULL, 0x0208424A00450000ULL, 0x00022404018C0440ULL,
    0x0100520210C00014ULL, 0x0000019010280501ULL, 0xFC0864AE59B4FF76ULL, 0x3C0860AF4B35FF76ULL,
    0x73C01AF56CF4CFFBULL, 0x41A01CFAD64AAFFCULL, 0x2002200108010100ULL, 0x4C88000401202000ULL,
    0x0001800400A00820ULL, 0x0A60805840504024ULL, 0x7C0C028F5B34FF76ULL, 0xFC0A028E5AB4DF76ULL,
    0x4150041830200A40ULL, 0x0041100020620A42ULL, 0x9004208424010400ULL, 0x0000808008020006ULL,
    0x00018400A0812001ULL, 0x0108044102044200ULL, 0x4116020501B80100ULL, 0x082A620401028200ULL,
    0x0001201041200444ULL, 0x00011410100A1006ULL, 0x2444020800430045ULL, 0x00000A0080080180ULL,
    0x0802008024020200ULL, 0x0004D00100408080ULL, 0x0A0C24044C240110ULL, 0x020609A064410400ULL,
    0xDCEFD9B54BFCC09FULL, 0xF95FFA765AFD602BULL, 0x8041002090008848ULL, 0x404004A018003300ULL,
    0x0000080504020A42ULL, 0x8010A01800408020ULL, 0x43FF9A5CF4CA0C01ULL, 0x4BFFCD8E7C587601ULL,
    0xFC0FF2865334F576ULL, 0xFC0BF6CE5924F576ULL, 0x00080854040400C0ULL, 0x0020204142020045ULL,
    0x10C800300A088008ULL, 0x1322082108008000ULL, 0xC3FFB7DC36CA8C89ULL, 0xC3FF8A54F4CA2C89ULL,
    0xFFFFFCFCFD79EDFFULL, 0xFC0863FCCB147576ULL, 0x100D203E83480802ULL, 0x0108142048420200ULL,
    0x4040000110420200ULL, 0x1480001020010104ULL, 0xFC087E8E4BB2F736ULL, 0x43FF9E4EF4CA2C89ULL,
};

// The index has 64 - shift bits: a rook on a1 has shift 52, so 12 bits and 4096 slots.
const int32_t rookShift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    54, 55, 55, 55, 55, 55, 54, 54,
    53, 54, 54, 54, 54, 53, 54, 53,
};

// A bishop on a1 has six relevant squares but shift 59, so its 64 occupancies share 32 slots.
const int32_t bishopShift[64] = {
    59, 60, 59, 59, 59, 59, 60, 59,
    60, 60, 59, 59, 59, 59, 60, 60,
    60, 60, 57, 57, 57, 57, 60, 60,
    59, 59, 57, 55, 55, 57, 59, 59,
    59, 59, 57, 55, 55, 57, 59, 59,
    60, 60, 57, 57, 57, 57, 60, 60,
    60, 60, 59, 59, 59, 59, 60, 60,
    59, 60, 59, 59, 59, 59, 60, 59,
};
// clang-format on

namespace {

// The file tests stop a shift from wrapping to another rank: square 24 yields only 25, and square
// 31 only 30.
constexpr Bitboard adjacentFiles(int sq) {
  Bitboard b = 0;
  if ((sq & 7) > 0) b |= 1ULL << (sq - 1);
  if ((sq & 7) < 7) b |= 1ULL << (sq + 1);
  return b;
}

constexpr int ROOK_DIRS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
// Opposite directions are neighbours: lines are built from pairs.
constexpr int BISHOP_DIRS[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
using Directions = int[4][2];
constexpr const Directions* SLIDER_DIRS[2] = {&ROOK_DIRS, &BISHOP_DIRS};

// File and rank are tested apart because a bare square index would let a step right from h1 land
// on a2.
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Walks one ray from s, adding squares up to and including the first blocker.
Bitboard rayAttacks(int s, int df, int dr, Bitboard blockers) {
  Bitboard b = 0;
  for (int f = (s & 7) + df, r = (s >> 3) + dr; onBoard(f, r); f += df, r += dr) {
    Bitboard sq = 1ULL << (8 * r + f);
    b |= sq;
    // The blocker's own square stays in the set, whatever its colour, so callers must remove their
    // own pieces. From a1 along the rank with a blocker on d1 the result is b1, c1 and d1.
    if (blockers & sq) break;
  }
  return b;
}

Bitboard slidingAttacks(int s, const int (&dirs)[4][2], Bitboard blockers) {
  Bitboard b = 0;
  for (const auto& d : dirs) b |= rayAttacks(s, d[0], d[1], blockers);
  return b;
}

// The empty-board ray without its last square (relevant occupancy).
Bitboard relevantMask(int s, const int (&dirs)[4][2]) {
  Bitboard b = 0;
  for (const auto& d : dirs) {
    Bitboard ray = rayAttacks(s, d[0], d[1], 0);
    if (ray) {
      // The ray's far end is its last square in walking order.
      int f = s & 7, r = s >> 3;
      while (onBoard(f + d[0], r + d[1])) f += d[0], r += d[1];
      // A piece on the last square hides nothing behind it, so it cannot change the attacks.
      // Dropping it leaves a rook on a1 with 12 relevant squares instead of 14.
      ray &= ~(1ULL << (8 * r + f));
    }
    b |= ray;
  }
  return b;
}

void buildSliderTable(const Bitboard* mask, const uint64_t* magic, const int32_t* shift, const int32_t* offset,
                      Bitboard* table, const int (&dirs)[4][2]) {
  for (int s = 0; s < 64; ++s) {
    Bitboard sub = 0;
    do {
      // Subsets that hash to one slot overwrite each other, which works only while they have equal
      // attack sets; a new multiplier or shift must keep that property.
      table[offset[s] + ((sub * magic[s]) >> shift[s])] = slidingAttacks(s, dirs, sub);
      // Steps through all subsets of the mask in rising order. With mask 101 in binary it goes
      // 000, 001, 100, 101 and back to 000, which ends the loop.
      sub = (sub - mask[s]) & mask[s];
    } while (sub);
  }
}

}  // namespace

// clang-format off
const Bitboard adjacentOnRank[16] = {
    adjacentFiles(24), adjacentFiles(25), adjacentFiles(26), adjacentFiles(27),
    adjacentFiles(28), adjacentFiles(29), adjacentFiles(30), adjacentFiles(31),
    adjacentFiles(32), adjacentFiles(33), adjacentFiles(34), adjacentFiles(35),
    adjacentFiles(36), adjacentFiles(37), adjacentFiles(38), adjacentFiles(39),
};
// clang-format on

void initSliderTables() {
  for (int s = 0; s < 64; ++s) squareBB[s] = 1ULL << s;

  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b)
      squareDistance[a][b] = uint8_t(std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3))));

  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) betweenBB[a][b] = 0;
  for (int a = 0; a < 64; ++a) {
    for (int b = a + 1; b < 64; ++b) {
      int step = 0;
      // With b above a every step is positive. The file comparisons reject false diagonals: c1 (2)
      // and a8 (56) differ by 54, a multiple of 9, but the file falls instead of rising.
      if ((a & 7) == (b & 7))
        step = 8;
      else if ((a >> 3) == (b >> 3))
        step = 1;
      else if ((b - a) % 9 == 0 && (b & 7) > (a & 7))
        step = 9;
      else if ((b - a) % 7 == 0 && (b & 7) < (a & 7))
        step = 7;
      Bitboard between = 0;
      // Step 0 marks an unaligned pair and would make the loop endless. For a1 and d4 the step is
      // 9 and the loop sets b2 and c3.
      if (step)
        for (int s = a + step; s < b; s += step) between |= 1ULL << s;
      betweenBB[a][b] = betweenBB[b][a] = between;
    }
  }

  constexpr int KING_STEPS[8] = {-9, -8, -7, -1, 1, 7, 8, 9};
  constexpr int KNIGHT_STEPS[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
  for (int s = 0; s < 64; ++s) {
    kingAttacks[s] = knightAttacks[s] = 0;
    for (int i = 0; i < 8; ++i) {
      int t = s + KING_STEPS[i];
      // The range test keeps the shift valid, and the file test catches wrapping: h1 (7) plus 1 is
      // a2 (8), seven files away.
      if (t >= 0 && t < 64 && std::abs((s & 7) - (t & 7)) <= 1) kingAttacks[s] |= 1ULL << t;
      t = s + KNIGHT_STEPS[i];
      // A wrapped knight step lands six or seven files away, so a limit of two is enough.
      if (t >= 0 && t < 64 && std::abs((s & 7) - (t & 7)) <= 2) knightAttacks[s] |= 1ULL << t;
    }
  }

  for (int s = 0; s < 64; ++s) {
    bool inner = s >= 8 && s < 56;
    pawnAttacks[WHITE][s] = inner ? whitePawnAttacks(1ULL << s) : 0;
    pawnAttacks[BLACK][s] = inner ? blackPawnAttacks(1ULL << s) : 0;
  }

  for (int s = 0; s < 64; ++s) {
    rookPseudoAttacks[s] = (rankBB(s >> 3) | fileBB(s & 7)) & ~(1ULL << s);
    bishopPseudoAttacks[s] = slidingAttacks(s, BISHOP_DIRS, 0);
  }

  // Every rank, file and diagonal of two or more squares, as the full line.
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) lineBB[a][b] = 0;
  for (int a = 0; a < 64; ++a) {
    for (const Directions* dp : SLIDER_DIRS) {
      const Directions& dirs = *dp;
      for (int d = 0; d < 4; d += 2) {
        Bitboard line =
            rayAttacks(a, dirs[d][0], dirs[d][1], 0) | rayAttacks(a, dirs[d + 1][0], dirs[d + 1][1], 0) | (1ULL << a);
        // Every other square of the line gets the same full set; where the line is just a itself,
        // as one diagonal is in a corner, nothing is written.
        for (Bitboard others = line & ~(1ULL << a); others; others &= others - 1)
          lineBB[a][std::countr_zero(others)] = line;
      }
    }
  }

  rookOffset[0] = bishopOffset[0] = 0;
  for (int s = 1; s < 64; ++s) {
    // Each slice starts where the one before ends: a1 takes 4096 slots and b1 2048, so c1 starts
    // at 6144.
    rookOffset[s] = rookOffset[s - 1] + (1 << (64 - rookShift[s - 1]));
    bishopOffset[s] = bishopOffset[s - 1] + (1 << (64 - bishopShift[s - 1]));
  }

  for (int s = 0; s < 64; ++s) {
    rookMask[s] = relevantMask(s, ROOK_DIRS);
    bishopMask[s] = relevantMask(s, BISHOP_DIRS);
  }

  buildSliderTable(bishopMask, bishopMagic, bishopShift, bishopOffset, bishopTable, BISHOP_DIRS);
  buildSliderTable(rookMask, rookMagic, rookShift, rookOffset, rookTable, ROOK_DIRS);

  for (int s = 0; s < 64; ++s) {
    rookMagics[s] = {rookMask[s], rookMagic[s], rookTable + rookOffset[s], uint64_t(rookShift[s])};
    bishopMagics[s] = {bishopMask[s], bishopMagic[s], bishopTable + bishopOffset[s], uint64_t(bishopShift[s])};
  }
}

void initXrayTable() {
  for (int t = 0; t < 64; ++t) {
    for (int s = 0; s < 64; ++s) xrayBeyond[t][s] = 0;
    for (const Directions* dirs : SLIDER_DIRS) {
      for (const auto& d : *dirs) {
        Bitboard ray = rayAttacks(t, d[0], d[1], 0);
        for (Bitboard r = ray; r; r &= r - 1) {
          int s = std::countr_zero(r);
          // Continues from s in the same direction: for t on a1 and s on d1 the entry is e1 to h1.
          xrayBeyond[t][s] = rayAttacks(s, d[0], d[1], 0);
        }
      }
    }
  }
}

void initAttackTables() {
  initSliderTables();
  initXrayTable();
}
