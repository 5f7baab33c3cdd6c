/*
 * Checks the pawn structure cache by comparing what probing returns with a structure computed
 * outside it. A position's pawn key picks the slot by its low bits, so two structures can compete
 * for one slot, and an entry pointer stays valid while its contents change. The tests go through
 * hits, replacement, clearing, separate threads and a cache lent from thread to thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "eval/eval_positions.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"

namespace {

// Works from the two pawn bitboards alone and never touches the cache, so a stale or misplaced
// entry cannot also spoil the expected value.
Eval structureScore(const Position& pos) {
  PawnEntry e{};
  computePawnStructure(pos.byType[PAWN] & pos.byColor[WHITE], pos.byType[PAWN] & pos.byColor[BLACK], e);
  return e.score;
}

}  // namespace

TEST(PawnCache, HitReturnsTheStoredStructure) {
  auto pos = makePosition("4k3/pp3ppp/8/3p4/3P4/8/PP3PPP/4K3 w - - 0 1");
  PawnEntry* first = probePawns(*pos);
  EXPECT_EQ(first->key, pos->pawnKey);
  EXPECT_EQ(first->score, structureScore(*pos));
  EXPECT_EQ(probePawns(*pos), first);
  EXPECT_EQ(pawnEntryOf(*pos), first);
}

TEST(PawnCache, PawnlessPositionsGetAComputedEntry) {
  clearPawnCache();
  auto pos = makePosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  ASSERT_EQ(pos->pawnKey, 0u);
  const PawnEntry* e = pawnEntryOf(*pos);
  EXPECT_EQ(e->key, 0u);
  // With key 0 a key match proves nothing, since a zeroed entry has it too. The open files do:
  // 0xFF for eight open files, against 0 in a zeroed entry.
  EXPECT_EQ(e->openFiles, 0xFF);
  EXPECT_EQ(e->score, Eval(0, 0));
}

TEST(PawnCache, APositionsEntryStillDescribesItsPawnsAfterItsSlotIsReplaced) {
  auto a = makePosition("4k3/p7/8/8/8/8/PP6/4K3 w - - 0 1");
  auto b = makePosition("4k3/8/8/3P4/8/8/8/4K3 w - - 0 1");
  // Give both the same slot.
  b->pawnKey = (a->pawnKey & (PAWN_CACHE_SLOTS - 1)) | 0xABC00000ULL << 20;
  // Equal keys would make the second probe a hit, and nothing would be replaced.
  ASSERT_NE(a->pawnKey, b->pawnKey);
  a->pawnEntry = probePawns(*a);
  b->pawnEntry = probePawns(*b);
  ASSERT_EQ(a->pawnEntry, b->pawnEntry);  // b replaced a's structure
  // a->pawnEntry now points at b's structure, so the key has to be compared before that pointer is
  // used.
  const PawnEntry* e = pawnEntryOf(*a);
  EXPECT_EQ(e->key, a->pawnKey);
  EXPECT_EQ(e->score, structureScore(*a));
  EXPECT_EQ(evaluatePieces(*a, WHITE), evaluatePieces(*makePosition("4k3/p7/8/8/8/8/PP6/4K3 w - - 0 1"), WHITE));
}

TEST(PawnCache, ClearingEmptiesTheCache) {
  auto pos = makePosition("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
  PawnEntry* e = probePawns(*pos);
  ASSERT_TRUE(e->filled);
  clearPawnCache();
  EXPECT_FALSE(e->filled);
  EXPECT_EQ(pawnEntryOf(*pos)->score, structureScore(*pos));
}

TEST(PawnCache, EachThreadReadsOnlyItsOwnCache) {
  auto pos = makePosition("4k3/pp3ppp/8/3p4/3P4/8/PP3PPP/4K3 w - - 0 1");
  const PawnEntry* mine = pawnEntryOf(*pos);
  const PawnEntry* theirs = nullptr;
  Eval theirScore;
  std::thread([&] {
    theirs = pawnEntryOf(*pos);
    // Copied inside the thread, because the entry may not outlive it; afterwards only the
    // pointer's value is compared.
    theirScore = theirs->score;
  }).join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(theirScore, mine->score);
}

// Several threads evaluate the same positions at once and agree with one thread; in
// the thread-sanitizer build this also shows that nothing is shared unsafely.
TEST(PawnCache, ConcurrentEvaluationsAgree) {
  std::vector<std::unique_ptr<Position>> positions;
  std::vector<Value> expected;
  for (const std::string& fen : randomGamePositions(5, 5, 60)) {
    positions.push_back(makePosition(fen));
    expected.push_back(evaluateStandard(*positions.back()));
  }
  std::vector<int> mismatches(3, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < positions.size(); ++i)
          if (evaluateStandard(*positions[(i * (t + 1) + round) % positions.size()]) !=
              expected[(i * (t + 1) + round) % positions.size()])
            ++mismatches[t];
    });
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// A cache lent to one thread after another (a helper slot's, one thread per search):
// the next thread finds what the one before stored, and a clear in between empties it.
TEST(PawnCache, ABorrowedCacheOutlivesItsThreads) {
  auto pos = makePosition("4k3/pp3ppp/8/3p4/3P4/8/PP3PPP/4K3 w - - 0 1");
  auto cache = std::make_unique<PawnCache>();
  const PawnEntry* stored = nullptr;
  auto inThread = [&](auto body) {
    std::thread([&] {
      borrowPawnCache(*cache);
      body();
      returnPawnCache(*cache);
      EXPECT_EQ(pawnCacheSlots, nullptr);
    }).join();
  };
  inThread([&] { stored = probePawns(*pos); });
  ASSERT_GE(stored, cache->slots);
  ASSERT_LT(stored, cache->slots + PAWN_CACHE_SLOTS);
  inThread([&] {
    // Checked before probing, as the probe would fill an empty slot itself.
    EXPECT_TRUE(stored->filled);
    EXPECT_EQ(probePawns(*pos), stored);
  });
  // A clear in between empties the cache at the next thread's first probe.
  auto other = makePosition("4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
  // In a shared slot, probing the other position would refill the entry that must be seen empty.
  ASSERT_NE(other->pawnKey & (PAWN_CACHE_SLOTS - 1), pos->pawnKey & (PAWN_CACHE_SLOTS - 1));
  clearPawnCache();
  inThread([&] {
    probePawns(*other);
    EXPECT_FALSE(stored->filled);
    EXPECT_EQ(probePawns(*pos), stored);
    EXPECT_EQ(stored->score, structureScore(*pos));
  });
}
