#include "search/transposition_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <fstream>

TranspositionTable transpositionTable;

namespace {

// Relaxed atomic access to one word of a shared slot: a plain load or store on x86, but
// defined behaviour when another thread writes the same word.
uint64_t loadShared(const uint64_t& word) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
void storeSharedWord(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

constexpr uint64_t GEN_BOUND_SHIFT = 48;
constexpr uint64_t GENERATION_BITS = uint64_t(0xFC) << GEN_BOUND_SHIFT;
constexpr uint64_t MOVE_BITS = 0xFFFF;

// The data word with its age set to the given generation, bound kept.
uint64_t refreshed(uint64_t data, uint8_t generation) {
  return (data & ~GENERATION_BITS) | uint64_t(generation) << GEN_BOUND_SHIFT;
}

// Large tables are mapped on huge-page boundaries and marked for huge pages where the
// system offers them: every probe lands on a random cluster, and with small pages
// nearly every probe (and the prefetch before it) would also miss the address cache.
constexpr size_t HUGE_PAGE = size_t(2) << 20;

// Fresh anonymous pages read as zero and cost nothing until they are touched. Null
// when the memory cannot be had.
void* mapZeroed(size_t bytes, size_t& mappedBytes) {
  mappedBytes = bytes + HUGE_PAGE;
  void* block = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  auto aligned = (reinterpret_cast<uintptr_t>(block) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

TranspositionTable::TranspositionTable() : clusters_(minimum_), mask_(MIN_CLUSTERS - 1) {}

TranspositionTable::~TranspositionTable() { release(); }

uint64_t TranspositionTable::clusterCountFor(int mb) {
  if (mb <= 0) return MIN_CLUSTERS;
  uint64_t clusters = (uint64_t(mb) << 20) / sizeof(TTCluster);
  return std::max(MIN_CLUSTERS, std::bit_floor(clusters));
}

void TranspositionTable::release() {
  if (allocation_) munmap(allocation_, allocationBytes_);
  allocation_ = nullptr;
  allocationBytes_ = 0;
  clusters_ = minimum_;
  mask_ = MIN_CLUSTERS - 1;
}

bool TranspositionTable::resize(int mb) {
  if (mb == sizeMb_) return true;
  uint64_t count = clusterCountFor(mb);
  void* block = nullptr;
  size_t blockBytes = 0;
  TTCluster* fresh = minimum_;
  if (count > MIN_CLUSTERS) {
    block =
        count <= SIZE_MAX / sizeof(TTCluster) - HUGE_PAGE ? mapZeroed(count * sizeof(TTCluster), blockBytes) : nullptr;
    if (!block) return false;
    auto address = (reinterpret_cast<uintptr_t>(block) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
    fresh = reinterpret_cast<TTCluster*>(address);
  }
  release();
  if (fresh == minimum_) std::memset(static_cast<void*>(minimum_), 0, sizeof(minimum_));
  allocation_ = block;
  allocationBytes_ = blockBytes;
  clusters_ = fresh;
  mask_ = count - 1;
  probeCount_ = hitCount_ = fillCount_ = 0;
  sizeMb_ = mb;
  return true;
}

// A mapped table is handed back to the system and reads as zero again, page by page as
// the search touches it, as after a resize: writing zeros instead would fault in every
// page of a table never used, about 2 s per GB on one thread.
void TranspositionTable::clear() {
  if (!allocation_ || madvise(allocation_, allocationBytes_, MADV_DONTNEED) != 0)
    std::memset(static_cast<void*>(clusters_), 0, clusterCount() * sizeof(TTCluster));
  fillCount_ = 0;
}

// Slots of the current search and exact entries are protected; among the others a
// shallower slot wins, and any slot beats a candidate of the current search. A protected
// slot wins only when it is shallower than a candidate of the current search.
TTEntry* TranspositionTable::replacementSlot(TTEntry* entries, bool shared) const {
  auto dataOf = [shared](const TTEntry& e) { return shared ? loadShared(e.data) : e.data; };
  TTEntry candidate{0, dataOf(entries[0])};
  TTEntry* chosen = &entries[0];
  for (int i = 1; i < 4; ++i) {
    TTEntry slot{0, dataOf(entries[i])};
    int a = slot.generation() == generation_ || slot.bound() == BOUND_EXACT;
    int b = slot.depth() < candidate.depth();
    int c = candidate.generation() == generation_;
    if (a - b - c < 0) {
      candidate = slot;
      chosen = &entries[i];
    }
  }
  return chosen;
}

bool TranspositionTable::probe(uint64_t key, TTEntry& copy, TTEntry*& slot) {
  ++probeCount_;
  TTEntry* entries = clusters_[key & mask_].entry;
  for (int i = 0; i < 4; ++i) {
    TTEntry& e = entries[i];
    if (e.keyWord == 0) {
      copy = e;
      slot = &e;
      return false;
    }
    if (e.keyWord == key) {
      e.data = refreshed(e.data, generation_);
      copy = e;
      slot = &e;
      ++hitCount_;
      return true;
    }
  }
  slot = replacementSlot(entries, false);
  return false;
}

bool TranspositionTable::probeShared(uint64_t key, TTEntry& copy, TTEntry*& slot) {
  TTEntry* entries = clusters_[key & mask_].entry;
  for (int i = 0; i < 4; ++i) {
    TTEntry& e = entries[i];
    uint64_t keyWord = loadShared(e.keyWord);
    uint64_t data = loadShared(e.data);
    if (keyWord == 0) {
      copy = {keyWord, data};
      slot = &e;
      return false;
    }
    if ((keyWord ^ data) == key) {
      // The refreshed age changes the data word, so the key word is rewritten to match;
      // otherwise the entry would fail its own check from now on.
      uint64_t fresh = refreshed(data, generation_);
      if (fresh != data) {
        storeSharedWord(e.data, fresh);
        storeSharedWord(e.keyWord, key ^ fresh);
      }
      copy = {key ^ fresh, fresh};
      slot = &e;
      return true;
    }
  }
  slot = replacementSlot(entries, true);
  return false;
}

void TranspositionTable::store(TTEntry* slot, uint64_t key, Value value, Bound bound, int depth, Move move,
                               Value staticEval) {
  // The depth byte is signed: quiescence depths are negative, tablebase results 127.
  assert(depth >= -128 && depth <= DEPTH_TABLEBASE && bound <= BOUND_EXACT);
  if (slot->keyWord == 0) ++fillCount_;
  if (move == MOVE_NONE && slot->keyWord == key) move = slot->move();
  slot->data = packEntryData(move, value, staticEval, uint8_t(generation_ | bound), depth);
  slot->keyWord = key;
}

void TranspositionTable::storeShared(TTEntry* slot, uint64_t key, Value value, Bound bound, int depth, Move move,
                                     Value staticEval) {
  assert(depth >= -128 && depth <= DEPTH_TABLEBASE && bound <= BOUND_EXACT);
  uint64_t oldData = loadShared(slot->data);
  if (move == MOVE_NONE && (loadShared(slot->keyWord) ^ oldData) == key) move = Move(oldData & MOVE_BITS);
  uint64_t data = packEntryData(move, value, staticEval, uint8_t(generation_ | bound), depth);
  storeSharedWord(slot->data, data);
  storeSharedWord(slot->keyWord, key ^ data);
}

Move TranspositionTable::findMove(uint64_t key) const {
  const TTEntry* entries = clusters_[key & mask_].entry;
  for (int i = 0; i < 4; ++i)
    if (entries[i].keyWord == key) return entries[i].move();
  return MOVE_NONE;
}

Move TranspositionTable::findMoveShared(uint64_t key) const {
  const TTEntry* entries = clusters_[key & mask_].entry;
  for (int i = 0; i < 4; ++i) {
    uint64_t data = loadShared(entries[i].data);
    if ((loadShared(entries[i].keyWord) ^ data) == key) return Move(data & MOVE_BITS);
  }
  return MOVE_NONE;
}

std::string TranspositionTable::sizeText() const {
  const uint64_t bytes = clusterCount() * sizeof(TTCluster);
  return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

int TranspositionTable::hashfull() const {
  const uint64_t sample = std::min<uint64_t>(1000, 4 * (mask_ + 1));
  uint64_t used = 0;
  for (uint64_t i = 0; i < sample; ++i) {
    const TTEntry e{0, loadShared(clusters_[i / 4].entry[i % 4].data)};
    used += e.bound() != BOUND_NONE && e.generation() == generation_;
  }
  return int(used * 1000 / sample);
}

bool TranspositionTable::dump(const std::string& fileName, const std::string& fen) const {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  char header[96] = {};
  std::memcpy(header, fen.data(), std::min<size_t>(fen.size(), 94));
  header[95] = char(std::popcount(mask_));
  out.write(header, sizeof(header));
  for (uint64_t c = 0; c <= mask_; ++c)
    for (const TTEntry& e : clusters_[c].entry)
      if (e.generation() == generation_) out.write(reinterpret_cast<const char*>(&e), sizeof(e));
  return bool(out.flush());
}
