// The data model of the Syzygy prober: a mapped file, the decoding data of its
// sub-tables, and the registered tables. Shared by the registry, the header decoder
// and the table probes; everything here describes files that are only ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tb {

// Piece codes of the files: pawn 1 ... king 6 for White, the same plus 8 for Black.
constexpr int TB_PAWN = 1, TB_KNIGHT = 2, TB_BISHOP = 3, TB_ROOK = 4, TB_QUEEN = 5, TB_KING = 6;
constexpr int TB_BLACK = 8;
// Men of the largest material the registry enumerates, kings included.
constexpr int TB_PIECES = 7;

// A whole file, read-only; `data` is null when nothing is mapped.
struct Mapping {
  const uint8_t* data = nullptr;
  size_t size = 0;
  enum Kind : uint8_t { NONE, MAPPED, COPIED, EMPTY } kind = NONE;
};

// Decoding data of one compressed sub-table (one side to move, one leading-pawn file).
// Pointers point into the mapping; every section was checked to lie inside it.
struct PairsData {
  const uint8_t* indexTable = nullptr;   // 6-byte entries: u32 block, u16 offset
  const uint8_t* sizeTable = nullptr;    // u16 per block: values in the block - 1
  const uint8_t* data = nullptr;         // blocks of 2^blockSize bytes
  const uint8_t* offsets = nullptr;      // u16 per code length: first symbol of that length
  const uint8_t* symPatterns = nullptr;  // 3 bytes per symbol
  const uint16_t* symLen = nullptr;      // values a symbol expands to, minus one
  uint64_t indexEntries = 0;
  uint32_t base[32] = {};
  uint32_t realBlocks = 0, sizeEntries = 0, numSyms = 0;
  uint8_t idxBits = 0, blockSize = 0, minLen = 0, maxLen = 0;
  uint8_t constValue = 0;   // the single value when idxBits is 0
  uint8_t flags = 0;        // DTZ: bit 0 stored side, 1 value maps, 2 wins exact, 3 losses exact
  size_t symLenOffset = 0;  // into the table's symLen storage, until the pointer is set
};

// Piece order, group sizes and index weights of one stored side (of one file).
struct SideData {
  uint8_t pieces[TB_PIECES] = {};
  uint8_t norm[TB_PIECES] = {};
  uint64_t factor[TB_PIECES] = {};
  uint64_t size = 0;  // positions in the sub-table
};

// Everything decoded from a file's header. Tables without pawns use file 0 only.
struct DecodedTable {
  int files = 1;
  int sides = 1;
  SideData side[4][2];
  PairsData pairs[4][2];
  // DTZ value maps: offsets from `maps` of map k's first value byte, and its length.
  const uint8_t* maps = nullptr;
  uint32_t mapIdx[4][4] = {};
  uint8_t mapLen[4][4] = {};
  std::vector<uint16_t> symLenStorage;
};

// One registered material (the WDL file); a DTZ table copies its description.
struct TableInfo {
  uint64_t key = 0;        // of the signature, its left side first
  uint64_t mirrorKey = 0;  // the same material with the sides swapped
  uint8_t num = 0;         // men, kings included
  uint8_t symmetric = 0;
  uint8_t hasPawns = 0;
  uint8_t encType = 0;      // without pawns: 0 three or more unique men, 2 only the kings
  uint8_t pawns[2] = {};    // with pawns: [0] of the side that leads the encoding
  uint8_t counts[16] = {};  // men per piece code, left side White
  char signature[16] = {};
};

struct TablebaseEntry {
  Mapping mapping;
  TableInfo info;
  std::unique_ptr<DecodedTable> table;  // filled by the first probe
  uint8_t ready = 0;
};

struct DtzTable {
  Mapping mapping;
  TableInfo info;
  DecodedTable table;
};

}  // namespace tb
