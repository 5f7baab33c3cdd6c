// The transposition table: one process-wide hash table of search results, shared by
// every search thread. Four 16-byte entries make one 64-byte cluster (one cache line);
// the low bits of the position key select the cluster.
//
// Two access modes. The single-thread functions (probe, store, findMove) compare the
// stored key directly and keep the probe, hit and fill counters. The shared functions
// (probeShared, storeShared, findMoveShared) run without locks while several threads
// search: the key word holds key XOR data word, so an entry torn by two writers fails
// the check and reads as another position. The two words are accessed as relaxed
// atomics, which costs nothing on x86 and keeps the sharing well defined.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "board/types.h"

static_assert(std::endian::native == std::endian::little, "the entry layout and the dump file are little-endian");

// What a stored value is to the true score: the low two bits of genBound.
enum Bound : uint8_t {
  BOUND_NONE = 0,   // only in empty slots
  BOUND_UPPER = 1,  // the true score is at most the value (no move reached alpha)
  BOUND_LOWER = 2,  // at least the value (a move reached beta)
  BOUND_EXACT = 3,
};

// Depth stored for tablebase results.
constexpr int DEPTH_TABLEBASE = 127;

// The size the table gets at start-up, in megabytes.
constexpr int DEFAULT_HASH_MB = 32;

inline constexpr const char* DEFAULT_DUMP_FILE = "dumpTT.dat";

// One slot, 16 bytes, exactly as it lies in memory and in the dump file:
//   bytes 0-7   keyWord: the position key (single-thread) or key XOR data (shared); 0 = empty
//   bytes 8-9   move
//   bytes 10-11 value (signed, mate scores relative to the node)
//   bytes 12-13 staticEval (signed, VALUE_NOTYETDETERMINED when there is none)
//   byte  14    genBound: generation in the upper six bits, bound code in the lower two
//   byte  15    depth (signed)
// Bytes 8-15 are the data word.
struct TTEntry {
  uint64_t keyWord;
  uint64_t data;

  Move move() const { return Move(data); }
  Value value() const { return Value(uint16_t(data >> 16)); }
  Value staticEval() const { return Value(uint16_t(data >> 32)); }
  uint8_t genBound() const { return uint8_t(data >> 48); }
  uint8_t generation() const { return genBound() & 0xFC; }
  Bound bound() const { return Bound(genBound() & 3); }
  int depth() const { return int8_t(data >> 56); }
};
static_assert(sizeof(TTEntry) == 16);

struct alignas(64) TTCluster {
  TTEntry entry[4];
};
static_assert(sizeof(TTCluster) == 64);

constexpr uint64_t packEntryData(Move move, Value value, Value staticEval, uint8_t genBound, int depth) {
  return uint64_t(move) | uint64_t(uint16_t(value)) << 16 | uint64_t(uint16_t(staticEval)) << 32 |
         uint64_t(genBound) << 48 | uint64_t(uint8_t(int8_t(depth))) << 56;
}

// Mate scores are stored as distance from the node and used as distance from the root.
// The not-yet-determined marker passes unchanged in both directions.
constexpr Value valueToTT(Value v, int ply) {
  if (v == VALUE_NOTYETDETERMINED) return v;
  return v > VALUE_MATE_THRESHOLD ? Value(v + ply) : v < -VALUE_MATE_THRESHOLD ? Value(v - ply) : v;
}
constexpr Value valueFromTT(Value v, int ply) {
  if (v == VALUE_NOTYETDETERMINED) return v;
  return v > VALUE_MATE_THRESHOLD ? Value(v - ply) : v < -VALUE_MATE_THRESHOLD ? Value(v + ply) : v;
}

class TranspositionTable {
 public:
  // A table never has fewer clusters than this (64 KB).
  static constexpr uint64_t MIN_CLUSTERS = 1024;

  TranspositionTable();
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Cluster count for a size in megabytes: the largest power of two that fits, at least MIN_CLUSTERS.
  static uint64_t clusterCountFor(int mb);

  // Rebuilds the table, empty, for a size in megabytes; nothing happens when the size is the
  // current one. When the memory cannot be had, the current table stays as it is and the
  // result is false (the caller tells the user).
  bool resize(int mb);
  // Empties every slot and the fill count.
  void clear();

  // Finds the slot for a key. On a hit (true) the slot's age is refreshed and `copy` receives
  // it; on a miss `slot` is the empty or replaceable slot to store into, and `copy` receives
  // the slot only when it is empty. Read results from `copy`, never from `slot`.
  bool probe(uint64_t key, TTEntry& copy, TTEntry*& slot);
  bool probeShared(uint64_t key, TTEntry& copy, TTEntry*& slot);

  // Writes a result into the slot a probe of the same mode returned. A result without a
  // move keeps the stored move when the slot already holds this position.
  void store(TTEntry* slot, uint64_t key, Value value, Bound bound, int depth, Move move, Value staticEval);
  void storeShared(TTEntry* slot, uint64_t key, Value value, Bound bound, int depth, Move move, Value staticEval);

  // The move stored for a key, 0 if none; neither counts nor refreshes.
  Move findMove(uint64_t key) const;
  Move findMoveShared(uint64_t key) const;

  // Per mille of the first 1000 slots (all of a smaller table) that hold an entry
  // written or refreshed in this search's generation: how full the table is for the
  // current search, older entries being free to replace. Any thread mode.
  int hashfull() const;

  uint8_t generation() const { return generation_; }
  // Called once at the start of every search.
  void advanceGeneration() { generation_ = uint8_t(generation_ + 4); }

  // Writes the dump file: a 96-byte header (the FEN, zero-terminated and zero-padded, with
  // the number of index bits in byte 95), then every entry of the current generation in
  // cluster and slot order. Returns whether the whole file was written.
  bool dump(const std::string& fileName, const std::string& fen) const;

  uint64_t clusterCount() const { return mask_ + 1; }
  // The memory of the current table for a person: "64 KB", "32 MB".
  std::string sizeText() const;
  int sizeMb() const { return sizeMb_; }
  uint64_t probeCount() const { return probeCount_; }
  uint64_t hitCount() const { return hitCount_; }
  uint64_t fillCount() const { return fillCount_; }
  const TTCluster* clusters() const { return clusters_; }

 private:
  TTEntry* replacementSlot(TTEntry* entries, bool shared) const;
  void release();

  TTCluster* clusters_;
  uint64_t mask_;
  int sizeMb_ = 0;
  uint8_t generation_ = 0;
  uint64_t probeCount_ = 0;
  uint64_t hitCount_ = 0;
  uint64_t fillCount_ = 0;
  void* allocation_ = nullptr;  // mapping behind clusters_, null while the built-in minimum is used
  size_t allocationBytes_ = 0;
  TTCluster minimum_[MIN_CLUSTERS] = {};
};

// The engine's one table.
extern TranspositionTable transpositionTable;
