// Pawn structure and its cache. The structure (passed pawns, file masks and the
// pawn score) changes only with pawn moves, so it is computed once per pawn key and
// kept in a cache of 16384 slots.
//
// Each thread has its own cache. A position keeps a pointer to its entry, and the
// evaluation reads it later; with one shared table another thread could replace
// that slot in between. Per-thread caches make every write and read thread-local,
// and pawnEntryOf() re-validates the pointer (slot owned by the calling thread,
// still holding the position's key) before the evaluation trusts it, so an entry
// always describes the pawns of the position that reads it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

// 32 bytes and aligned to them, so an entry never straddles cache lines.
struct alignas(32) PawnEntry {
  uint64_t key;              // pawnKey of the structure stored here
  Bitboard passedPawns;      // both colours
  Eval score;                // White's point of view
  uint8_t openFiles;         // bit f: file f holds no pawn
  uint8_t halfOpenFiles[2];  // [c]: no pawn of c, at least one enemy pawn
  uint8_t filled;            // zero for an empty slot, whatever its key says
};

constexpr int PAWN_CACHE_SLOTS = 16384;

// The entry of the position's pawn key in the calling thread's cache, computed and
// stored on a miss. A new structure always replaces the slot's old one.
PawnEntry* probePawns(const Position& pos);

// The calling thread's slots, null before its first probe (owned by pawns.cpp).
// Constant-initialised, so reading it from other files needs no TLS wrapper call.
extern constinit thread_local PawnEntry* pawnCacheSlots;

// The position's own entry when it is still valid for the calling thread, else a
// fresh probe. Making a move and the evaluation go through this, several times per
// node, so the check that usually succeeds is inline.
inline PawnEntry* pawnEntryOf(const Position& pos) {
  PawnEntry* entry = pos.pawnEntry;
  const uintptr_t offset = uintptr_t(entry) - uintptr_t(pawnCacheSlots);
  if (pawnCacheSlots && offset < sizeof(PawnEntry) * PAWN_CACHE_SLOTS && entry->filled && entry->key == pos.pawnKey)
    return entry;
  return probePawns(pos);
}

// Gives the calling thread its cache now, if it has none yet; false when there is no
// memory for it. A probe without a cache allocates it and throws when it cannot.
bool reservePawnCache();

// Empties the calling thread's cache now and every other thread's at its next probe.
void clearPawnCache();

// A cache kept by an object that outlives the threads using it: a helper thread,
// started anew for each search, borrows its slot's cache, so that it allocates
// nothing and finds the structures of the searches before.
struct PawnCache {
  PawnEntry slots[PAWN_CACHE_SLOTS];
  uint32_t generation = 0;  // the clear generation its slots follow
  bool emptied = false;     // false until the slots were first emptied
};

// The calling thread probes into `cache` until it gives it back; a cache emptied by
// clearPawnCache in between is emptied at the next probe. The thread must have no
// cache of its own.
void borrowPawnCache(PawnCache& cache);
void returnPawnCache(PawnCache& cache);

// The structure of the given pawn sets, written into `entry` (all but key and filled).
void computePawnStructure(Bitboard whitePawns, Bitboard blackPawns, PawnEntry& entry);
