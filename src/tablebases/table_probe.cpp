// Reading one value of a table for a board: the table's orientation, the squares in
// the table's piece order, the index and the decompressed value.
#include "board/bitboard.h"
#include "tablebases/decode.h"
#include "tablebases/indexing.h"
#include "tablebases/probe.h"
#include "tablebases/registry.h"

namespace tb {

namespace {

Bitboard piecesOfCode(const TbBoard& b, int code) {
  const Bitboard colour = (code & TB_BLACK) ? b.black : b.white;
  switch (code & 7) {
    case TB_PAWN: return colour & b.pawns;
    case TB_KNIGHT: return colour & b.knights;
    case TB_BISHOP: return colour & b.bishops;
    case TB_ROOK: return colour & b.rooks;
    case TB_QUEEN: return colour & b.queens;
    case TB_KING: return colour & b.kings;
    default: return 0;
  }
}

// Which colours the table's sides are and which stored side to read.
struct Orientation {
  int colourSwap;  // XORed into the table's piece codes
  int squareFlip;  // XORed into the squares of tables with pawns
  int side;
};

Orientation orient(const TableInfo& info, uint64_t key, bool whiteToMove) {
  if (info.symmetric) return {whiteToMove ? 0 : TB_BLACK, whiteToMove ? 0 : 56, 0};
  if (key == info.key) return {0, 0, whiteToMove ? 0 : 1};
  return {TB_BLACK, 56, whiteToMove ? 1 : 0};
}

// The index of the board in the sub-table of (file, side); false when the board does
// not hold the men the table lists.
bool indexOf(const TbBoard& b, const TableInfo& info, const DecodedTable& t, const Orientation& o, int side, int& sub,
             uint64_t& idx) {
  Bitboard remaining[16];
  for (int c = 0; c < 16; ++c) remaining[c] = piecesOfCode(b, c);
  uint8_t p[TB_PIECES];
  const int num = info.num;
  if (!info.hasPawns) {
    const SideData& d = t.side[0][side];
    for (int i = 0; i < num; ++i) {
      Bitboard& bb = remaining[(d.pieces[i] ^ o.colourSwap) & 15];
      if (!bb) return false;
      p[i] = popLsb(bb);
    }
    sub = 0;
    idx = encodePiece(d, p, num, info.encType);
    return true;
  }
  const int leadCode = (t.side[0][side].pieces[0] ^ o.colourSwap) & 15;
  for (int i = 0; i < info.pawns[0]; ++i) {
    Bitboard& bb = remaining[leadCode];
    if (!bb) return false;
    p[i] = uint8_t(popLsb(bb) ^ o.squareFlip);
  }
  const int file = pawnFile(p, info.pawns[0]);
  sub = t.files == 4 ? file : 0;
  const SideData& d = t.side[sub][side];
  for (int i = info.pawns[0]; i < num; ++i) {
    Bitboard& bb = remaining[(d.pieces[i] ^ o.colourSwap) & 15];
    if (!bb) return false;
    p[i] = uint8_t(popLsb(bb) ^ o.squareFlip);
  }
  idx = encodePawn(d, p, num, info.pawns);
  return true;
}

}  // namespace

int probeWdlTable(const TbBoard& b, int& success) {
  const uint64_t key = tbKey(b, false);
  if (key == 0) {  // bare kings
    success = 1;
    return 0;
  }
  TablebaseEntry* entry = readyEntry(key);
  if (!entry) return success = 0;
  const DecodedTable& t = *entry->table;
  const Orientation o = orient(entry->info, key, b.turn);
  const int side = o.side < t.sides ? o.side : 0;
  int sub;
  uint64_t idx;
  int value;
  if (!indexOf(b, entry->info, t, o, side, sub, idx) || !decompressPairs(t.pairs[sub][side], idx, value) || value > 4)
    return success = 0;
  success = 1;
  return value - 2;
}

int probeDtzTable(const TbBoard& b, int wdl, int& success) {
  static constexpr int WDL_TO_MAP[5] = {1, 3, 0, 2, 0};
  static constexpr uint8_t PA_FLAGS[5] = {8, 0, 0, 0, 4};
  const uint64_t key = tbKey(b, false);
  DtzTable* dtz = dtzTableFor(key);
  if (!dtz) return success = 0;
  const DecodedTable& t = dtz->table;
  const Orientation o = orient(dtz->info, key, b.turn);
  int sub;
  uint64_t idx;
  if (!indexOf(b, dtz->info, t, o, 0, sub, idx)) return success = 0;
  const PairsData& d = t.pairs[sub][0];
  if ((d.flags & 1) != o.side && (dtz->info.hasPawns || !dtz->info.symmetric)) {
    success = -1;
    return 0;
  }
  int res;
  if (!decompressPairs(d, idx, res)) return success = 0;
  if ((d.flags & 2) && d.idxBits) {
    const int m = WDL_TO_MAP[wdl + 2];
    if (res >= t.mapLen[sub][m]) return success = 0;
    res = t.maps[t.mapIdx[sub][m] + res];
  }
  if (!(d.flags & PA_FLAGS[wdl + 2]) || (wdl & 1)) res *= 2;
  success = 1;
  return res;
}

}  // namespace tb
