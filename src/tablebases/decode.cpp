// Reading a table file's header, and expanding one stored value.
//
// A file holds one or more sub-tables: one per stored side to move (WDL files may
// store both sides, DTZ files store one) and, in tables with pawns, possibly one per
// file of the leading pawn. Each sub-table is a list of small values, one per index
// (indexing.cpp turns a board into its index), compressed in blocks. The file is a
// sequence of sections, all read in place from the mapping:
//   1. a 4-byte magic number and a flags byte;
//   2. the piece headers: for every stored side, the men in the order the index
//      uses them (one nibble per side in each byte); pawn tables always have four;
//   3. one compression header per sub-table, which describes a canonical prefix code
//      over symbols that each expand to a run of values (a symbol is a leaf value or
//      a pair of two other symbols);
//   4. DTZ files only: small maps from stored numbers to distances;
//   5. the index tables of all sub-tables (every 2^idxBits values, the block and the
//      offset where a value lies), then their size tables (values per block), then
//      their data blocks.
// Sections 2 to 4 each end on an even offset, and each sub-table's data blocks start
// on a 64-byte boundary. Numbers are little-endian, except the bit stream of the blocks.
// Every section is checked against the file's size before it is used: a damaged file
// is refused here, never read past its end later.
#include "tablebases/decode.h"

#include "tablebases/indexing.h"

namespace tb {

namespace {

// Header and table fields are little-endian; the data blocks are read as big-endian
// 32-bit words, so that the first code of a block lies in its first byte's top bits.
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Used for the compressed stream, where the first byte must land in the top bits of the word.
uint32_t readBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A cursor over the file that refuses to step past its end.
struct Reader {
  const uint8_t* base;
  size_t size;
  size_t pos;
  // The first comparison matters because alignTo can move `pos` past the end, and `size - pos`
  // would then wrap to a huge number.
  bool has(size_t n) const { return pos <= size && size - pos >= n; }
  const uint8_t* at() const { return base + pos; }
  // Rounds the offset from the start of the file up, so with 64 an offset of 65 becomes 128 and 64
  // stays. It does not check the end; the next `has` does.
  void alignTo(size_t a) { pos = (pos + a - 1) / a * a; }
};

// The pair table: 3 bytes per symbol, read as a 24-bit little-endian word that holds
// two 12-bit symbol numbers, the left half in the low bits and the right half in the
// high bits. A right half of 0xFFF marks a leaf, whose value is the first byte; any
// other symbol stands for the run of its left half followed by the run of its right.
// computeSymLen finds, for every symbol, the number of values it expands to minus one
// (kept in 16 bits), walking the tree with a stack instead of recursion. A half
// numbered past the table, a symbol that contains itself or a run of more than 65536
// values marks a damaged file.
bool computeSymLen(const uint8_t* patterns, uint32_t numSyms, uint16_t* symLen) {
  // A symbol is pushed only when its state leaves 0, so it enters the stack at most once and 4096
  // places suffice for the 4095 symbols setupPairs admits.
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
      // Three bytes hold two 12-bit symbol numbers: 34 12 AB in hexadecimal gives left 0x234 and
      // right 0xAB1.
      const uint32_t left = w[0] | (w[1] & 0x0F) << 8;
      const uint32_t right = w[1] >> 4 | w[2] << 4;
      // 0xFFF marks a symbol that stands for a single value. This must be tested before the range
      // check, since such a symbol has no parts to look up.
      if (right == 0xFFF) {
        symLen[t] = 0;
        state[t] = 2;
        --sp;
        continue;
      }
      if (left >= numSyms || right >= numSyms) return false;
      // An unfinished part is pushed and its parent stays below it, to be looked at again once the
      // part is done. Meeting a part that is still on the walk means a cycle.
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
      // Lengths are stored minus one, so parts of 3 and 4 values, stored as 2 and 3, give 2 + 3 +
      // 1 = 6 for their 7 values.
      const uint32_t len = uint32_t(symLen[left]) + symLen[right] + 1;
      if (len > 0xFFFF) return false;
      symLen[t] = uint16_t(len);
      state[t] = 2;
      --sp;
    }
  }
  return true;
}

// The compression header of one sub-table, at the reader's position; `positions` is
// the number of values the sub-table holds. Byte 0 is the flags byte (its DTZ bits are
// listed at PairsData::flags). With bit 7 set the whole sub-table is one value, byte 1,
// and the header ends there. Otherwise:
//   byte 1       blockSize: log2 of the bytes of a data block
//   byte 2       idxBits: log2 of the values between two index-table entries
//   byte 3       size-table entries beyond the real blocks
//   bytes 4-7    realBlocks: the number of data blocks stored
//   bytes 8, 9   the longest and the shortest code length, in bits
//   bytes 10...  a u16 per code length, shortest first: the symbol of the first
//                (numerically smallest) code of that length
//   then         a u16 symbol count and the pair table (see computeSymLen), plus a pad
//                byte when the count is odd, which keeps the header's length even.
// The sections that follow depend on these numbers, so a header whose numbers are out
// of range is refused.
bool setupPairs(Reader& r, uint64_t positions, PairsData& d, std::vector<uint16_t>& symLenStorage) {
  if (!r.has(1)) return false;
  const uint8_t* h = r.at();
  d.flags = h[0];
  // A sub-table with one value throughout has just these two bytes. Setting idxBits to 0 is the
  // mark by which the place functions and decompressPairs recognise it.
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
  // These limits keep the later shifts within their types and the code lengths within the 33
  // entries of `base`. An idxBits of 0 is refused here because it would be taken for a constant
  // sub-table.
  if (d.idxBits == 0 || d.idxBits > 40 || d.blockSize > 24 || d.minLen < 1 || d.maxLen > 32 || d.minLen > d.maxLen)
    return false;
  if (d.sizeEntries < d.realBlocks) return false;  // the extra count overflowed
  const int lengths = d.maxLen - d.minLen + 1;
  // The ten fixed bytes, the offsets and the two bytes of the symbol count must be present before
  // that count can be read.
  if (!r.has(12 + 2 * size_t(lengths))) return false;
  d.offsets = h + 10;
  d.numSyms = readU16(h + 10 + 2 * lengths);
  if (d.numSyms == 0 || d.numSyms > 4095) return false;
  // An odd number of three-byte patterns is followed by one padding byte: 5 symbols take 15 + 1
  // bytes.
  const size_t headerSize = 12 + 2 * size_t(lengths) + 3 * size_t(d.numSyms) + (d.numSyms & 1);
  if (!r.has(headerSize)) return false;
  d.symPatterns = h + 12 + 2 * lengths;

  // An offset is kept instead of a pointer, because later sub-tables enlarge the same vector and
  // may move it. decodeHeader sets the pointers once it has stopped growing.
  d.symLenOffset = symLenStorage.size();
  symLenStorage.resize(symLenStorage.size() + d.numSyms);
  if (!computeSymLen(d.symPatterns, d.numSyms, symLenStorage.data() + d.symLenOffset)) return false;

  // The code is canonical: longer codes are numerically smaller, and take the lower
  // symbol numbers, so the codes of length minLen + i + 1 number offsets[i] minus
  // offsets[i + 1]. The smallest code of a length follows from the next longer one:
  // (its smallest code + its number of codes) / 2. Each, left-justified in 32 bits,
  // lets the decoder find a code's length by comparing the next 32 bits against these
  // bounds, shortest length first (the longest length's bound is 0).
  int64_t base[33];
  base[lengths - 1] = 0;
  for (int i = lengths - 2; i >= 0; --i) {
    // The codes one bit longer end at their base plus their count, and half of that is the first
    // free shorter code. With lengths 1 and 2 and offsets 2 and 0, the shorter base is (0 + 2 - 0)
    // / 2 = 1: codes 00 and 01 are followed by 1.
    base[i] = (base[i + 1] + readU16(d.offsets + 2 * i) - readU16(d.offsets + 2 * (i + 1))) / 2;
    if (base[i] < 0 || base[i] > 0xFFFFFFFFLL) return false;
  }
  for (int i = 0; i < lengths; ++i) {
    const int shift = 32 - (d.minLen + i);
    // A base that does not fit in its own code length would lose its top bits in the shift.
    if (base[i] > (int64_t(0xFFFFFFFF) >> shift)) return false;
    d.base[i] = uint32_t(base[i]) << shift;
  }
  // One index entry per stretch of 2^idxBits values, the last stretch perhaps short.
  d.indexEntries = (positions + (uint64_t(1) << d.idxBits) - 1) >> d.idxBits;
  r.pos += headerSize;
  return true;
}

// Piece header of one stored side. `pieceBytes` holds one byte per man, in the order
// the index takes them; the nibble at `shift` (0 for the first stored side, 4 for the
// second) is its piece code, and the codes must match the table's material. From them
// come the group sizes and the index weights.
// The men of one kind and colour form a group indexed as a set (a binomial number);
// the leading group (three or two men without pawns, the leading pawns with them) has
// its own encoding. `order` (and `order2` for the second pawn colour, 15 when there is
// none) says where in the mixed-radix index the leading group's digit goes; the
// factors are the weights.
bool setupSide(const TableInfo& info, const uint8_t* pieceBytes, int shift, int order, int order2, int file,
               SideData& s) {
  const int num = info.num;
  uint8_t seen[16] = {};
  for (int i = 0; i < num; ++i) {
    // One byte describes a man for both stored sides, the low half for the first and the high half
    // for the second.
    const uint8_t code = (pieceBytes[i] >> shift) & 0x0F;
    const int kind = code & 7;
    if (kind < TB_PAWN || kind > TB_KING) return false;
    s.pieces[i] = code;
    ++seen[code];
  }
  // The pieces must be exactly the material of the table, or the group sizes below would describe
  // another position.
  for (int c = 0; c < 16; ++c)
    if (seen[c] != info.counts[c]) return false;

  // Group sizes: norm[i] is the size of the group that starts with man i, 0 for the
  // other men of a group. The leading group comes first, the rest are runs of equal
  // codes (at most five men each).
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
  // A group's size stands at its first man and the rest are 0: three leading men and a pair give 3
  // 0 0 2 0.
  for (int k = 1; k < s.norm[0]; ++k) s.norm[k] = 0;
  while (i < num) {
    int t = 1;
    while (i + t < num && s.pieces[i + t] == s.pieces[i]) ++t;
    // encodeGroup has binomials for at most five like men.
    if (t > 5) return false;
    s.norm[i] = uint8_t(t);
    for (int k = 1; k < t; ++k) s.norm[i + k] = 0;
    i += t;
  }

  // Index weights, the lowest first: the groups in the stored order, the leading men
  // (and the second pawn group) at the places their order numbers give. Each further
  // group chooses its squares among those the groups before it (in the man order)
  // leave free, and the product of all the ranges is the size of the sub-table.
  uint64_t f = 1;
  const int lead = s.norm[0];
  i = lead + (info.hasPawns && order2 < 15 ? s.norm[lead] : 0);
  // `n` counts the squares left for the next group. Two leading men and a pair with order 1 give
  // the pair factor 1 and the leading men factor C(62, 2) = 1891.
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
      // Pawns have 48 squares, less those taken by the leading pawns.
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
  // An order number beyond the last place is never reached, which leaves its flag false and
  // refuses the header.
  if (!orderDone || !order2Done || f == 0) return false;
  s.size = f;
  return true;
}

// Index table, size table and data of one sub-table, at their places in the file; a
// sub-table of one value (idxBits 0) has none of them.
// The index table: an entry per stretch of 2^idxBits values, 6 bytes, a u32 block
// number and a u16 offset, that locate the value at the middle of the stretch.
bool placeIndex(Reader& r, PairsData& d) {
  if (d.idxBits == 0) return true;
  // Dividing the file size first keeps 6 * indexEntries from overflowing.
  if (d.indexEntries > r.size / 6 || !r.has(6 * d.indexEntries)) return false;
  d.indexTable = r.at();
  r.pos += 6 * d.indexEntries;
  return true;
}
// The size table: a u16 per block, the number of values the block holds minus one.
// It has entries beyond the real blocks; the lookup may walk onto them but never reads
// a block past realBlocks.
bool placeSizes(Reader& r, PairsData& d) {
  if (d.idxBits == 0) return true;
  if (!r.has(2 * size_t(d.sizeEntries))) return false;
  d.sizeTable = r.at();
  r.pos += 2 * size_t(d.sizeEntries);
  return true;
}
// The data: realBlocks blocks of 2^blockSize bytes each. The writer starts them on a
// 64-byte boundary of the file, so the padding before them is skipped. As a mapping
// begins on a page boundary, every block of 64 bytes or more then begins on a cache
// line, and decoding one touches no more lines than its length needs.
bool placeData(Reader& r, PairsData& d) {
  if (d.idxBits == 0) return true;
  r.alignTo(64);
  const uint64_t bytes = uint64_t(d.realBlocks) << d.blockSize;
  if (!r.has(bytes)) return false;
  d.data = r.at();
  r.pos += bytes;
  return true;
}

// DTZ value maps of one sub-table, read when bit 1 of its flags says its values are
// mapped: four maps in turn, each a length byte and that many one-byte values, for
// wins, losses, cursed wins and blessed losses (as probeDtzTable indexes them). A
// stored number is an index into the map of the position's result. Kept: each map's
// length and where its first value lies, counted from the start of the maps.
bool readMaps(Reader& r, const uint8_t* mapStart, DecodedTable& t, int file) {
  for (int k = 0; k < 4; ++k) {
    if (!r.has(1)) return false;
    const uint8_t len = *r.at();
    // Counts from `mapStart` to the first value behind the length byte: if the first map holds 3
    // values it gets 1 and the second gets 5.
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
  // Magic number and flags. Bit 0 (WDL only): both sides to move are stored, two
  // sub-tables where one side would need one; a DTZ file stores one side, named by
  // bit 0 of its compression header's flags. Bit 1 (tables with pawns): sub-tables
  // for each leading-pawn file a to d, otherwise one set for all files.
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

  // Piece headers. Without pawns: one order byte, then a byte per man; each byte holds
  // the first stored side in its low nibble and the second in its high nibble.
  if (!info.hasPawns) {
    if (!r.has(1 + size_t(num))) return false;
    const uint8_t order = r.at()[0];
    for (int s = 0; s < t.sides; ++s)
      if (!setupSide(info, r.at() + 1, 4 * s, (order >> (4 * s)) & 0x0F, 15, 0, t.side[0][s])) return false;
    r.pos += 1 + num;
  } else {
    // With pawns: four headers, one per leading-pawn file, whatever the number of
    // sub-tables. Each is an order byte, a second one for the other colour's pawns
    // when both colours have pawns, and a byte per man, nibbles as above.
    const int headerSize = num + 1 + (info.pawns[1] > 0);
    for (int f = 0; f < 4; ++f) {
      if (!r.has(size_t(headerSize))) return false;
      const uint8_t* h = r.at();
      // With 0xFF both halves read 15, which setupSide takes as having no second pawn group to
      // place.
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
  // The piece headers end on an even offset, as every header section does.
  r.alignTo(2);

  // Compression headers, in sub-table order (file, then side). Each sub-table's size,
  // known from its piece header, says how many index entries it has.
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!setupPairs(r, t.side[f][s].size, t.pairs[f][s], t.symLenStorage)) return false;

  // DTZ value maps, for the files whose sub-table maps its values; padded to even.
  if (dtz) {
    const uint8_t* mapStart = r.at();
    t.maps = mapStart;
    for (int f = 0; f < t.files; ++f)
      if ((t.pairs[f][0].flags & 2) && !readMaps(r, mapStart, t, f)) return false;
    r.alignTo(2);
  }

  // All index tables, then all size tables, then all data (each sub-table's blocks on
  // a 64-byte boundary).
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!placeIndex(r, t.pairs[f][s])) return false;
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!placeSizes(r, t.pairs[f][s])) return false;
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s)
      if (!placeData(r, t.pairs[f][s])) return false;

  // The run lengths of all sub-tables share one vector, which grew while the headers
  // were read; only now are its elements where they stay.
  for (int f = 0; f < t.files; ++f)
    for (int s = 0; s < t.sides; ++s) t.pairs[f][s].symLen = t.symLenStorage.data() + t.pairs[f][s].symLenOffset;
  return true;
}

// Value number idx of a sub-table, in three steps: the block lookup (the index table
// points near the value, the size table walks to the block that holds it), the code
// decoding (the block's codes are read in turn until the symbol whose run covers the
// value), and the symbol expansion (that symbol's pair tree is descended to the one
// leaf). Only one block is read, and only up to the wanted value.
bool decompressPairs(const PairsData& d, uint64_t idx, int& value) {
  // A sub-table of one value has no index and no data.
  if (d.idxBits == 0) {
    value = d.constValue;
    return true;
  }
  const uint64_t main = idx >> d.idxBits;
  if (main >= d.indexEntries) return false;
  const uint8_t* entry = d.indexTable + 6 * main;
  // Block lookup. The entry holds the block and offset of the stretch's middle value;
  // lit is how far the wanted value lies from the start of that block (negative: in an
  // earlier one). The size table then steps back or forward a block at a time until
  // lit lies inside the block.
  int64_t block = readU32(entry);
  // An index entry describes the middle of its span, so the distance can be negative. With idxBits
  // 8, idx 1000 falls in entry 3 at 232, which is 104 past the middle, and the entry's own offset
  // is added to that.
  int64_t lit = int64_t(idx & ((uint64_t(1) << d.idxBits) - 1)) - (int64_t(1) << (d.idxBits - 1)) + readU16(entry + 4);
  if (block >= d.sizeEntries) return false;
  // Walks to the block that holds the value. The size table stores each count minus one, so
  // stepping back from -5 over a stored 300 gives 296.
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
  // The size table may have more entries than there are blocks with data.
  if (block >= d.realBlocks) return false;

  // Code decoding. The block is a bit stream of big-endian words, codes from the top
  // bit down; past its end only zero bits, which never decide a code that lies inside
  // the block. buf holds the stream from the current code on, its top avail bits
  // loaded; a word is added whenever 32 or fewer remain, so the next code (at most 32
  // bits) is always whole.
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
  // Each step: the code's length is the first whose bound the next 32 bits reach, its
  // symbol the first symbol of that length plus the code's distance from the bound.
  // Symbols whose runs end before the wanted value are skipped.
  for (;;) {
    const uint32_t code = uint32_t(buf >> 32);
    int l = 0;
    while (code < d.base[l]) ++l;  // the last base is 0
    const int len = d.minLen + l;
    // Shorter codes compare higher once left-justified, so the first base not above the code gives
    // its length. With bases 0x80000000 and 0, a stream starting with 01 skips the first, has
    // length 2 and yields the second symbol of that length.
    sym = readU16(d.offsets + 2 * l) + ((code - d.base[l]) >> (32 - len));
    if (sym >= d.numSyms) return false;
    if (lit < int64_t(d.symLen[sym]) + 1) break;
    lit -= int64_t(d.symLen[sym]) + 1;
    buf <<= len;
    avail -= len;
    // The top 32 bits must hold real stream bits before each code is read. With 40 bits left, a
    // 12-bit code leaves 28, so the next word goes in shifted by 4 and makes 60.
    if (avail <= 32) {
      buf |= nextWord() << (32 - avail);
      avail += 32;
    }
  }
  // Symbol expansion: down the symbol's pair tree to the leaf that holds value number
  // lit of its run; the left half covers the first symLen[left] + 1 values.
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
