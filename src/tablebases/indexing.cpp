/*
 * Turns the squares of a position into its number within a sub-table. initIndexTables has to fill
 * the lookup tables before the encoders or pawnFactor are used. An encoder mirrors the board into
 * a standard orientation, numbers the leading men together and adds the other groups, each
 * weighted by the factor setupSide computed. With pawns, pawnFile must run first, since encodePawn
 * expects the leading pawn it puts in p[0]. The square list is changed in place.
 */
#include "tablebases/indexing.h"

#include <algorithm>
#include <utility>

namespace tb {

namespace {

constexpr int fileOfSq(int s) { return s & 7; }
constexpr int rankOfSq(int s) { return s >> 3; }

int8_t offdiag[64];
uint8_t flipdiag[64], triangle[64], lower[64], diag[64], flap[64], ptwist[64], invflap[24];
int16_t kkIdx[10][64];
uint64_t binomial[5][64];
uint64_t pawnidx[5][24];
uint64_t pfactor[5][4];

// a1-d1-d4 triangle, indexed by its own numbering: b1 c1 d1 c2 d2 d3 a1 b2 c3 d4.
constexpr uint8_t TRIANGLE_SQUARES[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

int foldToTriangle(int s) {
  int f = fileOfSq(s), r = rankOfSq(s);
  if (f > 3) f = 7 - f;
  if (r > 3) r = 7 - r;
  if (r > f) std::swap(f, r);
  return r * 8 + f;
}

bool adjacentOrSame(int a, int b) {
  return std::abs(fileOfSq(a) - fileOfSq(b)) <= 1 && std::abs(rankOfSq(a) - rankOfSq(b)) <= 1;
}

}  // namespace

uint64_t binomialOf(int n, int k) {
  if (k < 0 || n < 0 || k > n) return 0;
  uint64_t r = 1;
  // Each division is exact because `r` is itself a binomial after every step: C(5, 2) goes 4, then
  // 4 * 5 / 2 = 10.
  for (int i = 1; i <= k; ++i) r = r * uint64_t(n - k + i) / uint64_t(i);
  return r;
}

void initIndexTables() {
  for (int s = 0; s < 64; ++s) {
    const int f = fileOfSq(s), r = rankOfSq(s);
    flipdiag[s] = uint8_t(f * 8 + r);
    offdiag[s] = int8_t(r > f ? 1 : f > r ? -1 : 0);
    const bool pawnSquare = r >= 1 && r <= 6;
    const int edge = std::min(f, 7 - f);
    flap[s] = pawnSquare ? uint8_t(6 * edge + (r - 1)) : 0;
    // Ranks the pawn squares from 47 on a2 down to 0, mirrored files side by side: a2 is 47 and h2
    // is 46.
    ptwist[s] = pawnSquare ? uint8_t(47 - 2 * (r - 1) - 12 * edge - (f >= 4 ? 1 : 0)) : 0;
    diag[s] = 0;
  }
  for (int i = 0; i < 8; ++i) {
    diag[i * 9] = uint8_t(i);
    diag[7 + i * 7] = uint8_t(8 + i);
  }
  uint8_t triangleOf[64];
  std::fill(std::begin(triangleOf), std::end(triangleOf), 0);
  for (int i = 0; i < 10; ++i) triangleOf[TRIANGLE_SQUARES[i]] = uint8_t(i);
  for (int s = 0; s < 64; ++s) triangle[s] = triangleOf[foldToTriangle(s)];

  int below = 0;
  for (int s = 0; s < 64; ++s)
    if (offdiag[s] < 0) lower[s] = uint8_t(below++);
  // Needs the squares below the diagonal numbered already, since those above copy the number of
  // their mirror square.
  for (int s = 0; s < 64; ++s) {
    if (offdiag[s] > 0)
      lower[s] = lower[flipdiag[s]];
    else if (offdiag[s] == 0)
      lower[s] = uint8_t(28 + rankOfSq(s));
  }
  for (int k = 0; k < 24; ++k) invflap[k] = uint8_t(8 * (k % 6 + 1) + k / 6);

  // Pairs with a king off the diagonal take 0 to 440, and those with both kings on it take 441 to
  // 461. With the first king on the diagonal, squares above it get no number, because encodePiece
  // flips them below.
  int c = 0, d = 441;
  for (int i = 0; i < 10; ++i) {
    const int first = TRIANGLE_SQUARES[i];
    for (int j = 0; j < 64; ++j) {
      if (adjacentOrSame(first, j))
        kkIdx[i][j] = -1;
      else if (i <= 5 || offdiag[j] < 0)
        kkIdx[i][j] = int16_t(c++);
      else if (offdiag[j] == 0)
        kkIdx[i][j] = int16_t(d++);
      else
        kkIdx[i][j] = -1;
    }
  }

  for (int k = 0; k < 5; ++k)
    for (int n = 0; n < 64; ++n) binomial[k][n] = binomialOf(n, k + 1);

  for (int k = 0; k < 5; ++k) {
    for (int f = 0; f < 4; ++f) {
      uint64_t sum = 0;
      for (int j = 6 * f; j < 6 * f + 6; ++j) {
        pawnidx[k][j] = sum;
        // Counts the ways to place the other `k` pawns on squares ranked below the leader. For one
        // other pawn, a leader on a2 accounts for 47, so a3 starts at 47; the sum restarts for
        // each file.
        sum += k == 0 ? 1 : binomial[k - 1][ptwist[invflap[j]]];
      }
      pfactor[k][f] = sum;
    }
  }
}

// `k` is the number of leading pawns minus one.
uint64_t pawnFactor(int k, int file) { return pfactor[k][file]; }

int pawnFile(uint8_t* p, int leadPawns) {
  for (int i = 1; i < leadPawns; ++i)
    if (flap[p[0]] > flap[p[i]]) std::swap(p[0], p[i]);
  return std::min(fileOfSq(p[0]), 7 - fileOfSq(p[0]));
}

namespace {

// The remaining groups of like men, each weighted by its factor; `skip` is 8 for the
// second pawn group, whose men cannot stand on the first rank.
uint64_t encodeGroup(const SideData& d, uint8_t* p, int i, int t, int skip) {
  std::sort(p + i, p + i + t);
  uint64_t s = 0;
  for (int m = i; m < i + t; ++m) {
    int smaller = 0;
    for (int l = 0; l < i; ++l) smaller += p[m] > p[l];
    // Squares taken by earlier groups are closed up before counting. Men on 10 and 20 with earlier
    // ones on 5 and 15 become 9 and 18, giving C(9, 1) + C(18, 2) = 162.
    s += binomial[m - i][p[m] - smaller - skip];
  }
  return s * d.factor[i];
}

uint64_t encodeRest(const SideData& d, uint8_t* p, int i, int num) {
  uint64_t idx = 0;
  while (i < num) {
    const int t = std::max<int>(d.norm[i], 1);
    idx += encodeGroup(d, p, i, t, 0);
    i += t;
  }
  return idx;
}

}  // namespace

uint64_t encodePiece(const SideData& d, uint8_t* p, int num, int encType) {
  num = std::min(num, TB_PIECES);
  if (p[0] & 4)
    for (int i = 0; i < num; ++i) p[i] ^= 7;
  if (p[0] & 32)
    for (int i = 0; i < num; ++i) p[i] ^= 56;
  const int leading = encType == 0 ? 3 : 2;
  int i = 0;
  while (i < num && !offdiag[p[i]]) ++i;
  // The first leading man off the diagonal decides the flip. If all leading men stand on it, the
  // board is left as it is.
  if (i < leading && i < num && offdiag[p[i]] > 0)
    for (int k = 0; k < num; ++k) p[k] = flipdiag[p[k]];

  uint64_t idx;
  if (encType == 0) {
    // `a` and `b` close the gaps left by men already placed, so the second has 63 squares and the
    // third 62. The starting numbers add up the cases before: 6 * 63 * 62 = 23436, then 4 * 28 *
    // 62 more is 30380, then 4 * 7 * 28 more is 31164.
    const int a = p[1] > p[0];
    const int b = (p[2] > p[0]) + (p[2] > p[1]);
    if (offdiag[p[0]])
      idx = uint64_t(triangle[p[0]]) * 63 * 62 + uint64_t(p[1] - a) * 62 + uint64_t(p[2] - b);
    else if (offdiag[p[1]])
      idx = 23436 + uint64_t(diag[p[0]]) * 1736 + uint64_t(lower[p[1]]) * 62 + uint64_t(p[2] - b);
    else if (offdiag[p[2]])
      idx = 30380 + uint64_t(diag[p[0]]) * 196 + uint64_t(diag[p[1]] - a) * 28 + uint64_t(lower[p[2]]);
    else
      idx = 31164 + uint64_t(diag[p[0]]) * 42 + uint64_t(diag[p[1]] - a) * 6 + uint64_t(diag[p[2]] - b);
    i = 3;
  } else {
    // Adjacent kings have no index: such a board cannot be a position.
    idx = uint64_t(int64_t(kkIdx[triangle[p[0]]][p[1]]));
    i = 2;
  }
  idx *= d.factor[0];
  return idx + encodeRest(d, p, i, num);
}

uint64_t encodePawn(const SideData& d, uint8_t* p, int num, const uint8_t pawns[2]) {
  num = std::min(num, TB_PIECES);
  if (p[0] & 4)
    for (int i = 0; i < num; ++i) p[i] ^= 7;
  const int lead = pawns[0];
  // Descending order gives the lowest-ranked pawn the smallest binomial: ranks 30 and 20 add C(20,
  // 1) + C(30, 2) = 455.
  std::sort(p + 1, p + lead, [](uint8_t a, uint8_t b) { return ptwist[a] > ptwist[b]; });
  const int t = lead - 1;
  uint64_t idx = pawnidx[t][flap[p[0]]];
  for (int i = t; i > 0; --i) idx += binomial[t - i][ptwist[p[i]]];
  idx *= d.factor[0];
  int i = lead;
  if (pawns[1]) {
    idx += encodeGroup(d, p, i, pawns[1], 8);
    i += pawns[1];
  }
  return idx + encodeRest(d, p, i, num);
}

}  // namespace tb
