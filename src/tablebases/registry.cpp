#include "tablebases/registry.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <vector>

#include "board/bitboard.h"
#include "eval/material.h"
#include "tablebases/decode.h"
#include "tablebases/indexing.h"
#include "tablebases/tablebases.h"
#include "util/output.h"

namespace tb {

namespace {

// These limits match the loops of registerAll, which make 510 materials: 254 without pawns and 256
// with at least one. Adding a loop there means raising them, since registerTable ends the program
// rather than write past the arrays.
constexpr int TBMAX_PIECE = 254;
constexpr int TBMAX_PAWN = 256;
constexpr int HSHMAX = 5;
constexpr int HASH_BUCKETS = 1024;
constexpr int DTZ_SLOTS = 64;
constexpr size_t MAX_PATH_LENGTH = 255;

// Key constants per kind (queen, rook, bishop, knight, pawn) for the first side and the second.
constexpr uint64_t FIRST_SIDE[5] = {0xA3EC1ABC71E90863ULL, 0x985DEB9FC49333F9ULL, 0xAADC1A2BE446234DULL,
                                    0xD2FB81862830191FULL, 0xEC0ADE190C0F6003ULL};
constexpr uint64_t SECOND_SIDE[5] = {0xD6E4E47D24962951ULL, 0xFD7866B439B94495ULL, 0xD5A4C95928F2FBE3ULL,
                                     0xBAEB854CD3259441ULL, 0xA24F0F571BB202E7ULL};
// The index of a letter here also selects its key constants, its piece code and its bitboard in
// tbKey, so those lists must keep the same order. registerTable further relies on the pawn being
// index 4.
constexpr char LETTERS[] = "QRBNP";
// Piece code of each letter of LETTERS.
constexpr int LETTER_CODES[5] = {TB_QUEEN, TB_ROOK, TB_BISHOP, TB_KNIGHT, TB_PAWN};

// A free slot has a null entry. A disabled one keeps its entry but has key 0, so insertKey still
// counts it as taken.
struct HashSlot {
  uint64_t key;
  TablebaseEntry* entry;
};

// One place in the recency order of the DTZ cache. A null table remembers that the file was
// missing or damaged, which spares later probes another try at opening it.
struct DtzSlot {
  uint64_t key1, key2;
  DtzTable* table;
};

struct Registry {
  std::vector<std::string> directories;
  std::array<TablebaseEntry, TBMAX_PIECE> pieceTables;
  std::array<TablebaseEntry, TBMAX_PAWN> pawnTables;
  int pieceCount = 0, pawnCount = 0;
  HashSlot hash[HASH_BUCKETS][HSHMAX] = {};
  DtzSlot dtzSlots[DTZ_SLOTS] = {};
  int dtzUsed = 0;
  // Slots are reordered on use but records stay where they are, so a DtzTable pointer holds until
  // its slot is evicted or the registry is released.
  DtzTable dtzRecords[DTZ_SLOTS];
  bool dtzRecordUsed[DTZ_SLOTS] = {};
};

// Created on first use and never deleted, so no destructor takes the tables away while the program
// exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

bool indexTablesBuilt = false;
// Men of the largest registered table, kings included; 0 without tables.
int largestTable = 0;

// Messages of the prober go out whole, as every other line of the program.
void report(const std::string& text) { std::cout << OutputSync::Lock << text << std::endl << OutputSync::Unlock; }

[[noreturn]] void fatal(const std::string& text) {
  report(text);
  std::exit(1);
}

// A weighted sum modulo 2^64: the order of the men does not matter, and swapping the arguments
// gives the mirrored key. Kings are left out because both sides have exactly one. KQQvKR gives 2 *
// FIRST_SIDE[0] + SECOND_SIDE[1].
uint64_t keyOfCounts(const int first[5], const int second[5]) {
  uint64_t key = 0;
  for (int k = 0; k < 5; ++k) key += uint64_t(first[k]) * FIRST_SIDE[k] + uint64_t(second[k]) * SECOND_SIDE[k];
  return key;
}

// Empty parts are dropped, so "a;;b:" gives just a and b.
std::vector<std::string> splitPath(const std::string& list) {
  std::vector<std::string> dirs;
  std::string current;
  for (char c : list) {
    if (c == ';' || c == ':') {
      if (!current.empty()) dirs.push_back(current);
      current.clear();
    } else
      current += c;
  }
  if (!current.empty()) dirs.push_back(current);
  return dirs;
}

// directory + "/" + signature + extension, or false when that is too long to name a file.
bool filePath(const std::string& dir, const char* signature, const char* extension, char (&out)[MAX_PATH_LENGTH + 1]) {
  // The length without the terminating zero, for which the buffer has one extra byte.
  const size_t n = dir.size() + 1 + std::strlen(signature) + std::strlen(extension);
  if (n > MAX_PATH_LENGTH) return false;
  std::snprintf(out, sizeof out, "%s/%s%s", dir.c_str(), signature, extension);
  return true;
}

// The first directory's regular file of that name, open for reading. Anything else
// of the name (a FIFO, a directory, a device) counts as absent: a FIFO would block
// the open, and neither can be mapped. The open itself never waits (O_NONBLOCK).
int openFirst(const char* signature, const char* extension) {
  for (const std::string& dir : registry().directories) {
    char path[MAX_PATH_LENGTH + 1];
    if (!filePath(dir, signature, extension, path)) continue;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    ::close(fd);
  }
  return -1;
}

// Walks the whole hash because an entry can sit in two buckets, one for its key and one for the
// mirrored key.
void disableEntry(TablebaseEntry* entry) {
  for (auto& bucket : registry().hash)
    for (HashSlot& slot : bucket)
      if (slot.entry == entry) slot.key = 0;
}

void releaseEntry(TablebaseEntry& e) {
  unmapFile(e.mapping);
  e.table.reset();
  e.ready = 0;
  e.info = TableInfo{};
}

void releaseAll() {
  Registry& r = registry();
  for (int i = 0; i < r.pieceCount; ++i) releaseEntry(r.pieceTables[i]);
  for (int i = 0; i < r.pawnCount; ++i) releaseEntry(r.pawnTables[i]);
  for (int i = 0; i < DTZ_SLOTS; ++i) {
    unmapFile(r.dtzRecords[i].mapping);
    r.dtzRecordUsed[i] = false;
  }
  r.pieceCount = r.pawnCount = 0;
  r.dtzUsed = 0;
  for (auto& bucket : r.hash)
    for (HashSlot& slot : bucket) slot = HashSlot{0, nullptr};
  for (DtzSlot& slot : r.dtzSlots) slot = DtzSlot{0, 0, nullptr};
  r.directories.clear();
  largestTable = 0;
}

void insertKey(uint64_t key, TablebaseEntry* entry) {
  // The top ten bits of the key pick one of the 1024 buckets; findEntry must use the same shift.
  HashSlot* bucket = registry().hash[key >> 54];
  for (int i = 0; i < HSHMAX; ++i) {
    if (!bucket[i].entry) {
      bucket[i] = HashSlot{key, entry};
      return;
    }
  }
  fatal("HSHMAX too low!");
}

// Registers the material first side `left` against `right` (letter indices into
// LETTERS) when its WDL file exists in one of the directories.
void registerTable(const std::vector<int>& left, const std::vector<int>& right) {
  std::string signature = "K";
  for (int l : left) signature += LETTERS[l];
  signature += "vK";
  for (int l : right) signature += LETTERS[l];

  int fd = openFirst(signature.c_str(), ".rtbw");
  if (fd < 0) return;
  ::close(fd);

  TableInfo info;
  int first[5] = {}, second[5] = {};
  for (int l : left) ++first[l], ++info.counts[LETTER_CODES[l]];
  for (int l : right) ++second[l], ++info.counts[LETTER_CODES[l] | TB_BLACK];
  info.counts[TB_KING] = info.counts[TB_KING | TB_BLACK] = 1;
  info.key = keyOfCounts(first, second);
  info.mirrorKey = keyOfCounts(second, first);
  info.num = uint8_t(2 + left.size() + right.size());
  info.symmetric = info.key == info.mirrorKey;
  info.hasPawns = first[4] + second[4] > 0;
  std::snprintf(info.signature, sizeof info.signature, "%s", signature.c_str());
  if (info.hasPawns) {
    int p0 = first[4], p1 = second[4];
    if (p1 > 0 && (p0 == 0 || p1 < p0)) std::swap(p0, p1);
    info.pawns[0] = uint8_t(p0);
    info.pawns[1] = uint8_t(p1);
  } else {
    int unique = 0;
    for (int c = 0; c < 16; ++c) unique += info.counts[c] == 1;
    info.encType = unique >= 3 ? 0 : 2;
  }

  Registry& r = registry();
  TablebaseEntry* entry;
  if (info.hasPawns) {
    if (r.pawnCount == TBMAX_PAWN) fatal("TBMAX_PAWN limit too low!");
    entry = &r.pawnTables[r.pawnCount++];
  } else {
    if (r.pieceCount == TBMAX_PIECE) fatal("TBMAX_PIECE limit too low!");
    entry = &r.pieceTables[r.pieceCount++];
  }
  entry->info = info;
  entry->ready = 0;
  largestTable = std::max<int>(largestTable, info.num);
  insertKey(info.key, entry);
  if (!info.symmetric) insertKey(info.mirrorKey, entry);
}

// Every material of up to six men, in a fixed order: letters of a side in QRBNP order.
void registerAll() {
  for (int i = 0; i < 5; ++i) registerTable({i}, {});
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j) registerTable({i}, {j});
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j) registerTable({i, j}, {});
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j)
      for (int k = 0; k < 5; ++k) registerTable({i, j}, {k});
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j)
      for (int k = j; k < 5; ++k) registerTable({i, j, k}, {});
  // The right pair never sorts before the left one, which keeps a material from being registered
  // again with its sides swapped: with left Q and B, a right side starting with Q continues from
  // B, so KQBvKQR is left to KQRvKQB.
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j)
      for (int k = i; k < 5; ++k)
        for (int l = (i == k) ? j : k; l < 5; ++l) registerTable({i, j}, {k, l});
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j)
      for (int k = j; k < 5; ++k)
        for (int l = 0; l < 5; ++l) registerTable({i, j, k}, {l});
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j)
      for (int k = j; k < 5; ++k)
        for (int l = k; l < 5; ++l) registerTable({i, j, k, l}, {});
}

}  // namespace

// The index tables do not depend on the path and are built only once. Later calls release the old
// tables first, so an empty path leaves nothing registered and tbMaxMen at 0.
void initTablebases(const std::string& pathList) {
  if (indexTablesBuilt)
    releaseAll();
  else {
    initIndexTables();
    indexTablesBuilt = true;
  }
  if (pathList.empty() || pathList == "<empty>") return;
  registry().directories = splitPath(pathList);
  registerAll();
}

// Tables of more men than the limit are loaded but not probed.
int probeLimit = 7;
bool fiftyMoveRule = true;

int maxMen() { return std::min(largestTable, probeLimit); }

int tableCount() { return registry().pieceCount + registry().pawnCount; }

void setProbeLimit(int men) {
  {
    std::lock_guard<std::mutex> lock(probeMutex());
    probeLimit = std::clamp(men, 0, 7);
  }
  buildMaterialTable(maxMen());
}

void setFiftyMoveRule(bool on) { fiftyMoveRule = on; }

bool fiftyMoveRuleApplies() { return fiftyMoveRule; }

std::mutex& probeMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

uint64_t tbKey(const TbBoard& b, bool mirror) {
  const Bitboard sets[5] = {b.queens, b.rooks, b.bishops, b.knights, b.pawns};
  int white[5], black[5];
  for (int k = 0; k < 5; ++k) {
    white[k] = popcount(sets[k] & b.white);
    black[k] = popcount(sets[k] & b.black);
  }
  return mirror ? keyOfCounts(black, white) : keyOfCounts(white, black);
}

TablebaseEntry* findEntry(uint64_t key) {
  for (HashSlot& slot : registry().hash[key >> 54])
    if (slot.entry && slot.key == key) return slot.entry;
  return nullptr;
}

// The entry is filled in only after decoding succeeds, so ready implies both a mapping and a
// table. On failure the entry is disabled, and the message therefore appears once instead of at
// each probe.
TablebaseEntry* readyEntry(uint64_t key) {
  TablebaseEntry* entry = findEntry(key);
  if (!entry || entry->ready) return entry;
  Mapping m = mapFile(entry->info.signature, ".rtbw");
  if (m.kind == Mapping::NONE) {
    report(std::string("Could not find ") + entry->info.signature + ".rtbw");
    disableEntry(entry);
    return nullptr;
  }
  // Allocated once per table, when it is first probed.
  auto table = std::make_unique<DecodedTable>();
  if (!decodeHeader(m, entry->info, false, *table)) {
    report("Corrupted table.");
    unmapFile(m);
    disableEntry(entry);
    return nullptr;
  }
  entry->mapping = m;
  entry->table = std::move(table);
  entry->ready = 1;
  return entry;
}

DtzTable* dtzTableFor(uint64_t key) {
  Registry& r = registry();
  // Either key matches, so both colourings of a material share one slot. A hit moves to the front
  // and the slots before it shift down by one, which leaves the least recently used slot last.
  for (int i = 0; i < r.dtzUsed; ++i) {
    DtzSlot& slot = r.dtzSlots[i];
    if (slot.key1 != key && slot.key2 != key) continue;
    const DtzSlot hit = slot;
    for (int j = i; j > 0; --j) r.dtzSlots[j] = r.dtzSlots[j - 1];
    r.dtzSlots[0] = hit;
    return hit.table;
  }

  TablebaseEntry* entry = findEntry(key);
  if (!entry) return nullptr;
  // When the cache is full the last slot is given up: its file is unmapped and its record freed
  // before the shift below overwrites it. A slot with a null table holds no record.
  if (r.dtzUsed == DTZ_SLOTS) {
    if (DtzTable* old = r.dtzSlots[DTZ_SLOTS - 1].table) {
      unmapFile(old->mapping);
      r.dtzRecordUsed[old - r.dtzRecords] = false;
    }
  } else
    ++r.dtzUsed;
  for (int j = r.dtzUsed - 1; j > 0; --j) r.dtzSlots[j] = r.dtzSlots[j - 1];
  // The slot is entered before the file is opened, so a failure below leaves it in place with a
  // null table.
  r.dtzSlots[0] = DtzSlot{entry->info.key, entry->info.mirrorKey, nullptr};

  int free = 0;
  while (r.dtzRecordUsed[free]) ++free;  // at most 63 records are held by the other slots
  DtzTable& t = r.dtzRecords[free];
  t.info = entry->info;
  t.mapping = mapFile(t.info.signature, ".rtbz");
  if (t.mapping.kind == Mapping::NONE) return nullptr;
  if (!decodeHeader(t.mapping, t.info, true, t.table)) {
    report("Corrupted table.");
    unmapFile(t.mapping);
    return nullptr;
  }
  // Marked only on success; after a failure the record stays free for the next load.
  r.dtzRecordUsed[free] = true;
  r.dtzSlots[0].table = &t;
  return &t;
}

Mapping mapFile(const char* signature, const char* extension) {
  Mapping m;
  int fd = openFirst(signature, extension);
  if (fd < 0) return m;
  // A file that cannot be mapped is handed on empty: the header decoder refuses it as
  // damaged and the table is disabled, so the engine keeps running without it.
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size < 0) {
    ::close(fd);
    report("CreateFileMapping() failed.");
    m.kind = Mapping::EMPTY;
    return m;
  }
  m.size = size_t(st.st_size);
  if (m.size == 0) {
    // Nothing to map; the header decoder refuses it as damaged.
    ::close(fd);
    m.kind = Mapping::EMPTY;
    return m;
  }
#if defined(__SANITIZE_ADDRESS__)
  // Sanitizer builds read the file into a block of exactly its size, so that any read
  // past the end of a damaged file is caught instead of landing in the mapped page.
  uint8_t* copy = new uint8_t[m.size];
  size_t done = 0;
  while (done < m.size) {
    ssize_t n = ::read(fd, copy + done, m.size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  m.size = done;
  m.data = copy;
  m.kind = Mapping::COPIED;
#else
  void* view = ::mmap(nullptr, m.size, PROT_READ, MAP_SHARED, fd, 0);
  const int error = errno;
  ::close(fd);
  if (view == MAP_FAILED) {
    char text[MAX_PATH_LENGTH + 80];
    std::snprintf(text, sizeof text, "MapViewOfFile() failed, name = %s%s, error = %lu.", signature, extension,
                  static_cast<unsigned long>(error));
    report(text);
    m.size = 0;
    m.kind = Mapping::EMPTY;
    return m;
  }
  m.data = static_cast<const uint8_t*>(view);
  m.kind = Mapping::MAPPED;
#endif
  return m;
}

void unmapFile(Mapping& m) {
  if (m.kind == Mapping::MAPPED)
    ::munmap(const_cast<uint8_t*>(m.data), m.size);
  else if (m.kind == Mapping::COPIED)
    delete[] m.data;
  // Resetting makes a second call harmless.
  m = Mapping{};
}

// Counts records, not slots, so remembered failures are not included.
int loadedDtzTables() {
  int n = 0;
  for (bool used : registry().dtzRecordUsed) n += used;
  return n;
}

}  // namespace tb
