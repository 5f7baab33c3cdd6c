/*
 * Scores pawn structures with whole-board bit operations and keeps the results in a per-thread,
 * direct-mapped cache. A probe picks a slot from the pawn key, returns it on a match and otherwise
 * recomputes it in place, evaluating each side with the same template and subtracting. Clearing
 * works through a shared generation counter: a thread compares it with its own copy at each probe
 * and wipes its slots when they differ, so no thread touches another's memory. The slots are
 * either allocated by the thread or borrowed from an object that outlives it.
 */
#include "eval/pawns.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/position.h"

constinit thread_local PawnEntry* pawnCacheSlots = nullptr;

namespace {

// Pawn score parameters by relative rank (0 = the pawn's own first rank).
constexpr Eval PASSED_BONUS[8] = {{0, 0}, {0, 0}, {0, 0}, {23, 23}, {39, 39}, {81, 81}, {101, 101}, {0, 0}};
constexpr Eval PROTECTED_PASSED_BONUS[8] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {30, 30}, {30, 30}, {30, 30}, {0, 0}};
constexpr Eval CANDIDATE_BONUS = {5, 5};  // times the relative rank
constexpr Eval LEVER_BONUS = {5, 5};      // times (relative rank - 3), on relative ranks 4 and 5
constexpr Eval ISOLATED_FILE_PENALTY = {5, 5};
constexpr Eval ISLAND_PENALTY = {5, 5};
constexpr Eval BACKWARD_PENALTY = {20, 20};
constexpr Eval DOUBLED_PENALTY = {0, 20};

// The reach doubles with each shift (1, 2, then 4 ranks), which covers the board in three steps;
// the starting squares stay included.
constexpr Bitboard fillUp(Bitboard b) {
  b |= b << 8;
  b |= b << 16;
  return b | b << 32;
}
constexpr Bitboard fillDown(Bitboard b) {
  b |= b >> 8;
  b |= b >> 16;
  return b | b >> 32;
}
// Towards the colour's promotion rank, and back towards its first rank.
template <Color Us>
constexpr Bitboard fillForward(Bitboard b) {
  return Us == WHITE ? fillUp(b) : fillDown(b);
}
template <Color Us>
constexpr Bitboard fillBackward(Bitboard b) {
  return Us == WHITE ? fillDown(b) : fillUp(b);
}
template <Color Us>
constexpr Bitboard stepForward(Bitboard b) {
  return Us == WHITE ? b << 8 : b >> 8;
}
template <Color Us>
constexpr Bitboard stepBackward(Bitboard b) {
  return Us == WHITE ? b >> 8 : b << 8;
}

// Filling down collects each file on the first rank, whose byte then has bit f set for file f:
// pawns on a2 and c7 give 0b101.
constexpr uint8_t filesOf(Bitboard b) { return uint8_t(fillDown(b)); }

Bitboard adjacentFilesOf(Square s) {
  int f = fileOf(s);
  return (f > 0 ? fileBB(f - 1) : 0) | (f < 7 ? fileBB(f + 1) : 0);
}

// Squares at least `distance` ranks ahead of (White: above) rank r for colour Us.
template <Color Us>
Bitboard ranksAhead(int r, int distance) {
  // The range check avoids a shift by 64 or more, which is undefined. For White, r = 3 and
  // distance 2 shift by 40 and leave the top three ranks.
  if (Us == WHITE) return r + distance <= 7 ? ALL_SQUARES << (8 * (r + distance)) : 0;
  return r - distance >= 0 ? ALL_SQUARES >> (8 * (7 - r + distance)) : 0;
}

template <Color Us>
Eval evaluateSide(Bitboard own, Bitboard enemy, Bitboard& passed) {
  constexpr Color Them = opponent(Us);
  const Bitboard ownAttacks = pawnAttackSet(Us, own);
  const Bitboard enemyAttacks = pawnAttackSet(Them, enemy);
  const Bitboard enemyFront = fillBackward<Us>(enemy);  // own pawns here have an enemy pawn ahead
  // Squares from which a pawn would stand on or have to cross a square attacked by an enemy pawn.
  const Bitboard enemySpan = fillBackward<Us>(enemyAttacks);
  const Bitboard ownSpan = fillForward<Us>(ownAttacks);
  Eval score;

  // Own pawns ahead don't matter, so both of two doubled pawns can be passed.
  passed = own & ~(enemyFront | enemySpan);
  for (Bitboard b = passed; b;) {
    Square s = popLsb(b);
    int r = relativeRank(Us, rankOf(s));
    score += PASSED_BONUS[r];
    if (r > 1 && (ownAttacks & squareBB[s])) score += PROTECTED_PASSED_BONUS[r];
  }

  // Candidates: the file ahead is free and nothing attacks the pawn yet, but enemy
  // pawns on the neighbouring files still guard its path.
  for (Bitboard b = own & ~enemyFront & ~enemyAttacks & enemySpan; b;) {
    Square s = popLsb(b);
    int r = relativeRank(Us, rankOf(s));
    Bitboard sentries = enemy & adjacentFilesOf(s) & ranksAhead<Us>(rankOf(s), 2);
    Bitboard helpers = 0;
    for (Bitboard t = sentries; t;) {
      Square sentry = popLsb(t);
      helpers |= own & fileBB(fileOf(sentry)) & ranksAhead<Them>(rankOf(sentry), 2);
    }
    // Helpers are own pawns on a sentry's file, at least two ranks short of it. White pawns on d4
    // and e4 against d6: e4 has one sentry and one helper, and its relative rank 3 earns 15.
    if (popcount(helpers) >= popcount(sentries)) score += CANDIDATE_BONUS * r;
  }

  for (Bitboard b = own & enemyAttacks & (rankBB(relativeRank(Us, 4)) | rankBB(relativeRank(Us, 5))); b;)
    score += LEVER_BONUS * (relativeRank(Us, rankOf(popLsb(b))) - 3);

  const uint8_t files = filesOf(own);
  // With pawns on files a, b and d (0b1011), only d has no neighbour, while a and d each start an
  // island: one isolated file and two islands. An isolated file therefore pays both penalties.
  const uint8_t isolated = files & ~uint8_t(files << 1) & ~uint8_t(files >> 1);
  const uint8_t islandStarts = files & ~uint8_t(files << 1);
  score -= ISOLATED_FILE_PENALTY * popcount(isolated);
  score -= ISLAND_PENALTY * popcount(islandStarts);

  // Backward: a square ahead on the pawn's file is attacked by an enemy pawn and no
  // own pawn can ever cover it.
  const Bitboard neverCovered = enemyAttacks & ~ownSpan;
  // Stepping back before filling leaves only squares strictly behind the uncovered one. White
  // pawns on d4 and e3 against d5: e4 is attacked and can't be covered, so e3 is backward.
  score -= BACKWARD_PENALTY * popcount(own & ~enemyFront & fillBackward<Us>(stepBackward<Us>(neverCovered)));

  // Counts every pawn with an own pawn behind it on the file, so three on one file cost two
  // penalties.
  score -= DOUBLED_PENALTY * popcount(own & fillForward<Us>(stepForward<Us>(own)));
  return score;
}

// Each thread's cache (pawnCacheSlots), allocated on its first probe and freed when the thread ends.
thread_local uint32_t threadGeneration = 0;
std::atomic<uint32_t> clearGeneration{0};

struct SlotsOwner {
  ~SlotsOwner() {
    delete[] pawnCacheSlots;
    pawnCacheSlots = nullptr;
  }
};

PawnEntry* prepareSlots() {
  const uint32_t generation = clearGeneration.load(std::memory_order_relaxed);
  if (!pawnCacheSlots) {
    if (!reservePawnCache()) throw std::bad_alloc();
  } else if (threadGeneration != generation) {
    std::memset(static_cast<void*>(pawnCacheSlots), 0, sizeof(PawnEntry) * PAWN_CACHE_SLOTS);
  }
  // The generation was read before the wipe, so a clear arriving during it still shows up as a
  // difference at the next probe.
  threadGeneration = generation;
  return pawnCacheSlots;
}

}  // namespace

bool reservePawnCache() {
  // Returning here with a borrowed cache keeps SlotsOwner from being constructed, so the thread's
  // end doesn't free memory it doesn't own.
  if (pawnCacheSlots) return true;
  thread_local SlotsOwner owner;
  pawnCacheSlots = new (std::nothrow) PawnEntry[PAWN_CACHE_SLOTS]();
  threadGeneration = clearGeneration.load(std::memory_order_relaxed);
  return pawnCacheSlots != nullptr;
}

void computePawnStructure(Bitboard whitePawns, Bitboard blackPawns, PawnEntry& entry) {
  Bitboard whitePassed, blackPassed;
  entry.score = evaluateSide<WHITE>(whitePawns, blackPawns, whitePassed) -
                evaluateSide<BLACK>(blackPawns, whitePawns, blackPassed);
  entry.passedPawns = whitePassed | blackPassed;
  const uint8_t whiteFiles = filesOf(whitePawns), blackFiles = filesOf(blackPawns);
  entry.openFiles = uint8_t(~(whiteFiles | blackFiles));
  entry.halfOpenFiles[WHITE] = uint8_t(~whiteFiles & blackFiles);
  entry.halfOpenFiles[BLACK] = uint8_t(~blackFiles & whiteFiles);
}

PawnEntry* probePawns(const Position& pos) {
  PawnEntry* slots = pawnCacheSlots;
  if (!slots || threadGeneration != clearGeneration.load(std::memory_order_relaxed)) slots = prepareSlots();
  PawnEntry& entry = slots[pos.pawnKey & (PAWN_CACHE_SLOTS - 1)];
  // The filled test is needed because a zeroed slot would otherwise match a pawn key of 0.
  if (entry.filled && entry.key == pos.pawnKey) return &entry;
  const Bitboard pawns = pos.byType[PAWN];
  computePawnStructure(pawns & pos.byColor[WHITE], pawns & pos.byColor[BLACK], entry);
  entry.key = pos.pawnKey;
  entry.filled = 1;
  return &entry;
}

void borrowPawnCache(PawnCache& cache) {
  // The slots have no initialisers, so they must be zeroed before the first use. Later loans keep
  // their contents, and the stored generation reveals clears missed in between.
  if (!cache.emptied) {
    std::memset(static_cast<void*>(cache.slots), 0, sizeof(cache.slots));
    cache.generation = clearGeneration.load(std::memory_order_relaxed);
    cache.emptied = true;
  }
  pawnCacheSlots = cache.slots;
  threadGeneration = cache.generation;
}

void returnPawnCache(PawnCache& cache) {
  cache.generation = threadGeneration;
  pawnCacheSlots = nullptr;
}

void clearPawnCache() {
  // The counter must advance first, since prepareSlots wipes only when it sees a difference.
  clearGeneration.fetch_add(1, std::memory_order_relaxed);
  if (pawnCacheSlots) prepareSlots();
}
