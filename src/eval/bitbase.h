// The two endgame bitbases, king and pawn against king and king and queen against
// king and a pawn on its seventh rank. Their contents are solved from the rules of
// chess at build time (src/eval/generator) and compiled in, so nothing is computed
// at start-up.
#pragma once

#include "board/types.h"

// Bit b of word w is entry 32w + b; entry = (6 - r) * 32768 + f * 8192 + t * 4096 +
// weakKing * 64 + strongKing, with the pawn side as White, its pawn on file f <= 3 and
// rank r (1 ... 6), and t = 0 when the pawn side is to move. Set: the pawn side wins.
extern const uint32_t BitbaseKPK[6144];

// Table 0: Black pawn on a2, table 1: on c2, queen side White. Entry = strongKing * 128
// + queen * 2 + t (t = 0 when the queen side is to move), bit = the weak king's
// square. Set: the queen side wins.
extern const uint64_t BitbaseKQKP[2][8192];

// Arguments already normalised as described above.
inline bool probeKPK(Square strongKing, Square pawn, Square weakKing, bool strongToMove) {
  int entry = (6 - rankOf(pawn)) * 32768 + fileOf(pawn) * 8192 + (strongToMove ? 0 : 4096) + weakKing * 64 + strongKing;
  return (BitbaseKPK[entry >> 5] >> (entry & 31)) & 1;
}

inline bool probeKQKP(int table, Square strongKing, Square queen, Square weakKing, bool strongToMove) {
  return (BitbaseKQKP[table][strongKing * 128 + queen * 2 + (strongToMove ? 0 : 1)] >> weakKing) & 1;
}
