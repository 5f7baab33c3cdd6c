// Reading a table file's header, and expanding one stored value.
//
// A file is a sequence of sections, all read in place from the mapping:
//   1. a 4-byte magic number and a flags byte (bit 0: WDL values for both sides to
//      move; bit 1: pawn tables split by the file of the leading pawn);
//   2. the piece headers: for every stored side, the order in which the men are
//      indexed (one nibble per side in each byte); pawn tables always have four;
//   3. one compression header per sub-table (side, and file for pawn tables), which
//      describes a canonical prefix code over symbols that each expand to a run of
//      values (a symbol is a leaf value or a pair of two other symbols);
//   4. DTZ files only: small maps from stored numbers to distances;
//   5. per sub-table an index table (every 2^idxBits values, the block and the offset
//      where that value lies), a size table (values per block) and the data blocks.
// Every section is checked against the file's size before it is used: a damaged file
// is refused here, never read past its end later.
#include "tablebases/decode.h"

#include "tablebases/indexing.h"

namespace tb {

namespace {

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t readBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A cursor over the file that refuses to step past its end.
struct Reader {
  const uint8_t* base;
  size_t size;
  size_t pos;
  bool has(size_t n) const { return pos <= size && size - pos >= n; }
  const uint8_t* at() const { return base + pos; }
  void alignTo(size_t a) { pos = (pos + a - 1) / a * a; }
};

// The run length of every symbol. A pattern is 3 bytes: two 12-bit symbol numbers,
// left then right; a right half of all ones marks a leaf whose value is the low byte.
// Values a symbol expands to (minus one), for every symbol, walking the pair tree
// without recursion; a pattern that refers to itself through its parts is a damaged file.
bool computeSymLen(const uint8_t* patterns, uint32_t numSyms, uint16_t* symLen) {
  uint8_t state[4096] = {};  // 0 not seen, 1 on the walk, 2 done
  uint16_t stack[4096];
  for (uint32_t s = 0; s < numSyms; ++s) {
    if (state[s]) continue;
    int sp = 0;
    stack[sp++] = uint16_t(s);
    state[s] = 1;
    while (sp) {
      const uint32_t t = stack[sp - 1];
      const uint8_t* w = patterns + 3 * t;
      const uint32_t left = w[0] | (w[1] & 0x0F) << 8;
      const uint32_t right = w[1] >> 4 | w[2] << 4;
      if (right == 0xFFF) {
        symLen[t] = 0;
        state[t] = 2;
        --sp;
        continue;
      }
      if (left >= numSyms || right >= numSyms) return false;
      if (state[left] != 2) {
        if (state[left] == 1) return false;
        stack[sp++] = uint16_t(left);
        state[left] = 1;
        continue;
      }
      if (state[right] != 2) {
        if (state[right] == 1) return false;
        stack[sp++] = uint16_t(right);
        state[right] = 1;
        continue;
      }
      const uint32_t len = uint32_t(symLen[left]) + symLen[right] + 1;
      if (len > 0xFFFF) return false;
      symLen[t] = uint16_t(len);
      state[t] = 2;
      --sp;
    }
  }
  return true;
}

// One pair-coding header at the reader's position; `positions` is the sub-table's size.
// Layout: flags; then, unless flag bit 7 says the whole sub-table is one value (the
// next byte), the block size and index spacing as powers of two, the extra and real
// block counts, the longest and shortest code lengths, for each length the number of
// its first symbol, the symbol count and the 3-byte symbol patterns (padded to even).
bool setupPairs(Reader& r, uint64_t positions, PairsData& d, std::vector<uint16_t>& symLenStorage) {
  if (!r.has(1)) return false;
  const uint8_t* h = r.at();
  d.flags = h[0];
  if (h[0] & 0x80) {
    if (!r.has(2)) return false;
    d.idxBits = 0;
    d.constValue = h[1];
    r.pos += 2;
    return true;
  }
  if (!r.has(12)) return false;
  d.blockSize = h[1];
  d.idxBits = h[2];
  d.realBlocks = readU32(h + 4);
  d.sizeEntries = d.realBlocks + h[3];
  d.maxLen = h[8];
  d.minLen = h[9];
  if (d.idxBits == 0 || d.idxBits > 40 || d.blockSize > 24 || d.minLen < 1 || d.maxLen > 32 || d.minLen > d.maxLen)
    return false;
  if (d.sizeEntries < d.realBlocks) return false;  // the extra count overflowed
  const int lengths = d.maxLen - d.minLen + 1;
  if (!r.has(12 + 2 * size_t(lengths))) return false;
  d.offsets = h + 10;
  d.numSyms = readU16(h + 10 + 2 * lengths);
  if (d.numSyms == 0 || d.numSyms > 4095) return false;
  const size_t headerSize = 12 + 2 * size_t(lengths) + 3 * size_t(d.numSyms) + (d.numSyms & 1);
  if (!r.has(headerSize)) return false;
  d.symPatterns = h + 12 + 2 * lengths;

  d.symLenOffset = symLenStorage.size();
  symLenStorage.resize(symLenStorage.size() + d.numSyms);
  if (!computeSymLen(d.symPatterns, d.numSyms, symLenStorage.data() + d.symLenOffset)) return false;

  // The code is canonical: longer codes are numerically smaller. For each length the
  // smallest code, left-justified in 32 bits, lets the decoder find a code's length by
  // comparing the next 32 bits against these bounds (the longest length's bound is 0).
  int64_t base[33];
  base[lengths - 1] = 0;
  for (int i = lengths - 2; i >= 0; --i) {
    base[i] = (base[i + 1] + readU16(d.offsets + 2 * i) - readU16(d.offsets + 2 * (i + 1))) / 2;
    if (base[i] < 0 || base[i] > 0xFFFFFFFFLL) return false;
  }
  for (int i = 0; i < lengths; ++i) {
    const int shift = 32 - (d.minLen + i);
    if (base[i] > (int64_t(0xFFFFFFFF) >> shift)) return false;
    d.base[i] = uint32_t(base[i]) << shift;
  }
  d.indexEntries = (positions + (uint64_t(1) << d.idxBits) - 1) >> d.idxBits;
  r.pos += headerSize;
  return true;
}

// Piece header of one stored side: order nibble, piece list, group sizes and factors.
// The men of one kind and colour form a group indexed as a set (a binomial number);
// the leading group (three or two men without pawns, the leading pawns with them) has
// its own encoding. `order` (and `order2` for the second pawn colour) says where in
// the mixed-radix index the leading group's digit goes; the factors are the weights.
bool setupSide(const TableInfo& info, const uint8_t* pieceBytes, int shift, int order, int order2, int file,
               SideData& s) {
  const int num = info.num;
  uint8_t seen[16] = {};
  for (int i = 0; i < num; ++i) {
    const uint8_t code = (pieceBytes[i] >> shift) & 0x0F;
    const int kind = code & 7;
    if (kind < TB_PAWN || kind > TB_KING) return false;
    s.pieces[i] = code;
    ++seen[code];
  }
  for (int c = 0; c < 16; ++c)
    if (seen[c] != info.counts[c]) return false;

  int i;
  if (!info.hasPawns) {
    s.norm[0] = uint8_t(info.encType == 0 ? 3 : 2);
    i = s.norm[0];
  } else {
    for (int k = 0; k < info.pawns[0]; ++k)
      if (s.pieces[k] != s.pieces[0] || (s.pieces[0] & 7) != TB_PAWN) return false;
    s.norm[0] = info.pawns[0];
    i = info.pawns[0];
    if (info.pawns[1]) {
      for (int k = i; k < i + info.pawns[1]; ++k)
        if (s.pieces[k] != (s.pieces[0] ^ TB_BLACK)) return false;
      s.norm[i] = info.pawns[1];
      i += info.pawns[1];
    }
  }
  for (int k = 1; k < s.norm[0]; ++k) s.norm[k] = 0;
  while (i < num) {
    int t = 1;
    while (i + t < num && s.pieces[i + t] == s.pieces[i]) ++t;
    if (t > 5) return false;
    s.norm[i] = uint8_t(t);
    for (int k = 1; k < t; ++k) s.norm[i + k] = 0;
    i += t;
  }

  // Index weights: the groups in the stored order, the leading men (and the second
  // pawn group) at the places their order numbers give.
  uint64_t f = 1;
  const int lead = s.norm[0];
  i = lead + (info.hasPawns && order2 < 15 ? s.norm[lead] : 0);
  int n = 64 - i;
  bool orderDone = false, order2Done = !info.hasPawns || order2 >= 15;
  for (int k = 0; i < num || k == order || k == order2; ++k) {
    if (k > TB_PIECES + 1) return false;
    if (k == order) {
      s.factor[0] = f;
      f *= info.hasPawns ? pawnFactor(lead - 1, file) : firstFactorSize(info.encType);
      orderDone = true;
    } else if (info.hasPawns && k == order2) {
      s.factor[lead] = f;
      f *= binomialOf(48 - lead, s.norm[lead]);
      order2Done = true;
    } else {
      if (i >= num) return false;
      s.factor[i] = f;
      f *= binomialOf(n, s.norm[i]);
      n -= s.norm[i];
      i += s.norm[i];
    }
  }
  if (!orderDone || !order2Done || f == 0) return false;
  s.size = f;
  return true;
}

// Index table, size table and data of one sub-table, at their places in the file.
bool placeIndex(Reader& r, PairsData& d) {
  if (d.idxBits == 0) return true;
  if (d.indexEntries > r.size / 6 || !r.has(6 * d.indexEntries)) return false;
  d.indexTable = r.at();
  r.pos += 6 * d.indexEntries;
  return true;
}
bool placeSizes(Reader& r, PairsData& d) {
  if (d.idxBits == 0) return true;
  if (!r.has(2 * size_t(d.sizeEntries))) return false;
  d.sizeTable = r.at();
  r.pos += 2 * size_t(d.sizeEntries);
  return true;
}
bool placeData(Reader& r, PairsData& d) {
  if (d.idxBits == 0) return true;
  r.alignTo(64);
  const uint64_t bytes = uint64_t(d.realBlocks) << d.blockSize;
  if (!r.has(bytes)) return false;
  d.data = r.at();
  r.pos += bytes;
  return true;
}

// DTZ value maps of one sub-table: four maps of a length byte and that many values,
// one per class of result; a stored number is an index into its class's map.
bool readMaps(Reader& r, const uint8_t* mapStart, DecodedTable& t, int file) {
  for (int k = 0; k < 4; ++k) {
    if (!r.has(1)) return false;
    const uint8_t len = *r.at();
    t.mapIdx[file][k] = uint32_t(r.pos + 1 - size_t(mapStart - r.base));
    t.mapLen[file][k] = len;
    if (!r.has(1 + size_t(len))) return false;
    r.pos += 1 + len;
  }
  return true;
}

}  // namespace

// The sections in file order (see the top of this file). Only pointers into the
// mapping and the symbol lengths are kept; values are expanded at probe time.
bool decodeHeader(const Mapping& file, const TableInfo& info, bool dtz, DecodedTable& t) {
  Reader r{file.data, file.size, 0};
  if (!file.data || !r.has(5) || readU32(file.data) != (dtz ? DTZ_MAGIC : WDL_MAGIC)) return false;
  const uint8_t flags = file.data[4];
  const bool split = !dtz && (flags & 1);
  const int num = info.num;
  t.sides = split ? 2 : 1;
  t.files = info.hasPawns && (flags & 2) ? 4 : 1;
  t.symLenStorage.clear();
  t.maps = nullptr;
  r.pos = 5;

  if (!info.hasPawns) {
    if (!r.has(1 + size_t(num))) return false;
    const uint8_t order = r.at()[0];
    for (int s = 0; s < t.sides; ++s)
      if (!setupSide(info, r.at() + 1, 4 * s, (order >> (4 * s)) & 0x0F, 15, 0, t.side[0][s])) return false;
    r.pos += 1 + num;
  } else {
    // Four headers, one per leading-pawn file, whatever the number of sub-tables.
    const int headerSize = num + 1 + (info.pawns[1] > 0);
    for (int f = 0; f < 4; ++f) {
      if (!r.has(size_t(headerSize))) return false;
      const uint8_t* h = r.at();
      const uint8_t order2Byte = info.pawns[1] ? h[1] : 0xFF;
      const uint8_t* pieceBytes = h + 1 + (info.pawns[1] > 0);
      for (int s = 0; s < t.sides; ++s) {
        const int sh = 4 * s;
        if (!setupSide(info, pieceBytes, sh, (h[0] >> sh) & 0x0F, (order2Byte >> sh) & 0x0F, f, t.side[f][s]))
          return false;
      }
      r.pos += headerSize;
    }
  }
  r.alignTo(2);

  // Compression headers, in sub-table order (file, then side).
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!setupPairs(r, t.side[f][s].size, t.pairs[f][s], t.symLenStorage)) return false;

  if (dtz) {
    const uint8_t* mapStart = r.at();
    t.maps = mapStart;
    for (int f = 0; f < t.files; ++f)
      if ((t.pairs[f][0].flags & 2) && !readMaps(r, mapStart, t, f)) return false;
    r.alignTo(2);
  }

  // All index tables, then all size tables, then all data (each on a 64-byte boundary).
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!placeIndex(r, t.pairs[f][s])) return false;
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!placeSizes(r, t.pairs[f][s])) return false;
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!placeData(r, t.pairs[f][s])) return false;

  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s) t.pairs[f][s].symLen = t.symLenStorage.data() + t.pairs[f][s].symLenOffset;
  return true;
}

// Value number idx of a sub-table: the index table points near it (block and offset
// of the value at the middle of each stretch of 2^idxBits), the size table walks to
// the block that holds it, and the block's codes are read until the symbol whose run
// covers it; that symbol's pair tree is then descended to the one leaf.
bool decompressPairs(const PairsData& d, uint64_t idx, int& value) {
  if (d.idxBits == 0) {
    value = d.constValue;
    return true;
  }
  const uint64_t main = idx >> d.idxBits;
  if (main >= d.indexEntries) return false;
  const uint8_t* entry = d.indexTable + 6 * main;
  // The entry holds the block and offset of the stretch's middle value; lit is how far
  // the wanted value lies from the start of that block (negative: in an earlier one).
  int64_t block = readU32(entry);
  int64_t lit = int64_t(idx & ((uint64_t(1) << d.idxBits) - 1)) - (int64_t(1) << (d.idxBits - 1)) + readU16(entry + 4);
  if (block >= d.sizeEntries) return false;
  if (lit < 0) {
    do {
      if (--block < 0) return false;
      lit += readU16(d.sizeTable + 2 * block) + 1;
    } while (lit < 0);
  } else {
    while (lit > readU16(d.sizeTable + 2 * block)) {
      lit -= readU16(d.sizeTable + 2 * block) + 1;
      if (++block >= d.sizeEntries) return false;
    }
  }
  if (block >= d.realBlocks) return false;

  // The block as a bit stream of big-endian words; past its end only zero bits, which
  // never decide a code that lies inside the block.
  const uint8_t* ptr = d.data + (uint64_t(block) << d.blockSize);
  const uint8_t* end = ptr + (size_t(1) << d.blockSize);
  auto nextWord = [&]() -> uint64_t {
    if (end - ptr < 4) return 0;
    uint32_t w = readBE32(ptr);
    ptr += 4;
    return w;
  };
  uint64_t buf = nextWord() << 32;
  buf |= nextWord();
  int avail = 64;
  uint32_t sym;
  for (;;) {
    const uint32_t code = uint32_t(buf >> 32);
    int l = 0;
    while (code < d.base[l]) ++l;  // the last base is 0
    const int len = d.minLen + l;
    sym = readU16(d.offsets + 2 * l) + ((code - d.base[l]) >> (32 - len));
    if (sym >= d.numSyms) return false;
    if (lit < int64_t(d.symLen[sym]) + 1) break;
    lit -= int64_t(d.symLen[sym]) + 1;
    buf <<= len;
    avail -= len;
    if (avail <= 32) {
      buf |= nextWord() << (32 - avail);
      avail += 32;
    }
  }
  // Down the symbol's pair tree to the leaf that holds value number lit of its run.
  while (d.symLen[sym] != 0) {
    const uint8_t* w = d.symPatterns + 3 * sym;
    const uint32_t left = w[0] | (w[1] & 0x0F) << 8;
    if (lit < int64_t(d.symLen[left]) + 1)
      sym = left;
    else {
      lit -= int64_t(d.symLen[left]) + 1;
      sym = w[1] >> 4 | w[2] << 4;
    }
  }
  value = d.symPatterns[3 * sym];
  return true;
}

}  // namespace tb
