/*
 * Checks the transposition table from its sizing down to concurrent use. A probe looks a key up
 * and hands out a slot, the matching one on a hit or the one to fill on a miss, and a store then
 * writes into that slot; most cases here are built from that pair. Tests work on tables of their
 * own, mostly the smallest size, where the low ten bits of a key choose the cluster, so collisions
 * can be arranged by hand. The generation ties the parts together: it is stamped on stored
 * entries, refreshed by hits, and steers replacement, the fill estimate and the dump. The shared
 * variants follow the same path but encode the key word, so that a half-written entry is not taken
 * for a hit.
 */
#include "search/transposition_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "support/capture_cout.h"

// The failed-allocation test asks for petabytes; under a sanitizer the allocator must
// answer with a null pointer, as the system allocator does, instead of aborting.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using Table = std::unique_ptr<TranspositionTable>;
// With the default of 0 the table has its minimum of 1024 clusters of four entries, indexed by key
// & 1023. The hand-made keys below count on that index width.
Table makeTable(int mb = 0) {
  auto table = std::make_unique<TranspositionTable>();
  table->resize(mb);
  return table;
}

// Keys that all fall into one cluster of the minimum table.
uint64_t keyInCluster(uint64_t cluster, uint64_t n) { return (n + 1) << 20 | cluster; }

// The generation moves in steps of 4, since the low two bits of its byte hold the bound, and wraps
// at 256. The target must therefore be a multiple of 4, or the loop would not end. Going "back"
// from 40 to 36 takes 63 steps through 252 and 0.
void setGeneration(TranspositionTable& tt, uint8_t generation) {
  while (tt.generation() != generation) tt.advanceGeneration();
}

// Probes and stores in one go, as the search does at the end of a node.
TTEntry* put(TranspositionTable& tt, uint64_t key, Value value, Bound bound, int depth, Move move, Value eval = 0) {
  TTEntry copy{};
  TTEntry* slot = nullptr;
  // The result is ignored on purpose: hit or miss, the probe sets the slot to write. Returning
  // that slot lets a test check where the entry landed.
  tt.probe(key, copy, slot);
  tt.store(slot, key, value, bound, depth, move, eval);
  return slot;
}

}  // namespace

TEST(TranspositionTable, ClusterCountsArePowersOfTwoWithAMinimum) {
  struct Case {
    int mb;
    uint64_t clusters;
  };
  // A cluster takes 64 bytes, so 1 MB gives 2^20 / 64 = 16384. Sizes in between round down to a
  // power of two: 100 and 127 MB get the 2^20 clusters of 64 MB. INT_MAX rounds down to 2^30 MB,
  // which is 2^50 bytes or 2^44 clusters.
  const Case cases[] = {{1, 16384},
                        {0, 1024},
                        {-3, 1024},
                        {100, 1 << 20},
                        {64, 1 << 20},
                        {127, 1 << 20},
                        {128, 1 << 21},
                        {16384, uint64_t(1) << 28},
                        {INT_MAX, uint64_t(1) << 44}};
  for (const auto& c : cases) EXPECT_EQ(TranspositionTable::clusterCountFor(c.mb), c.clusters) << c.mb << " MB";

  for (int mb : {1, 0, 3}) {
    Table tt = makeTable(mb);
    EXPECT_EQ(tt->clusterCount(), TranspositionTable::clusterCountFor(mb));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tt->clusters()) % 64, 0u) << "clusters must start on a cache line";
    EXPECT_EQ(tt->hashfull(), 0);
  }
  // This reads the global table, so it holds only as long as nothing run earlier in the process
  // has resized it.
  EXPECT_EQ(transpositionTable.clusterCount(), TranspositionTable::clusterCountFor(DEFAULT_HASH_MB));
}

TEST(TranspositionTable, ResizeToTheSameSizeKeepsContentsAnotherSizeEmptiesIt) {
  Table tt = makeTable(1);
  put(*tt, 0x1234567890ULL, 50, BOUND_EXACT, 6, 0x0123);
  const TTCluster* before = tt->clusters();

  // Asking for the present size must not reallocate: the cluster address, the entry and the fill
  // count all stay.
  EXPECT_TRUE(tt->resize(1));
  EXPECT_EQ(tt->clusters(), before);
  EXPECT_EQ(tt->findMove(0x1234567890ULL), 0x0123);
  EXPECT_EQ(tt->fillCount(), 1u);

  EXPECT_TRUE(tt->resize(2));
  EXPECT_EQ(tt->clusterCount(), 32768u);
  EXPECT_EQ(tt->findMove(0x1234567890ULL), MOVE_NONE);
  EXPECT_EQ(tt->fillCount(), 0u);
  // The earlier put made a probe and a fill, so zeros here show that the counters start afresh
  // with the new table.
  EXPECT_EQ(tt->probeCount(), 0u);

  // Back to the built-in minimum, which must come back empty too.
  put(*tt, 77, 1, BOUND_LOWER, 1, 0x0042);
  EXPECT_TRUE(tt->resize(0));
  // This entry is left behind in the minimum table when the next call moves to 1 MB. If coming
  // back reused that storage without emptying it, findMove(99) would return 0x0043.
  put(*tt, 99, 1, BOUND_LOWER, 1, 0x0043);
  EXPECT_TRUE(tt->resize(1));
  EXPECT_TRUE(tt->resize(0));
  EXPECT_EQ(tt->findMove(99), MOVE_NONE);
}

TEST(TranspositionTable, FailedAllocationKeepsTheCurrentTable) {
  // Both kinds of current table have to survive the failure: an allocated one (1 MB) and the
  // built-in minimum (0).
  for (int startMb : {1, 0}) {
    Table tt = makeTable(startMb);
    put(*tt, 0xABCDEFULL, -20, BOUND_UPPER, 3, 0x0777);
    uint64_t clusters = tt->clusterCount();
    CaptureCout capture;
    EXPECT_FALSE(tt->resize(INT_MAX));  // a petabyte
    EXPECT_EQ(tt->clusterCount(), clusters);
    EXPECT_EQ(tt->sizeMb(), startMb);
    // The old entry can still be found only if the current table is not given up before the new
    // memory has been obtained.
    EXPECT_EQ(tt->findMove(0xABCDEFULL), 0x0777);
    EXPECT_EQ(capture.text(), "");  // telling the user is the caller's business
    // Still fully usable.
    put(*tt, 0x55ULL, 1, BOUND_EXACT, 1, 0x0101);
    EXPECT_EQ(tt->findMove(0x55ULL), 0x0101);
  }
}

TEST(TranspositionTable, ProbeAndStoreRoundTripWithCounters) {
  Table tt = makeTable();
  setGeneration(*tt, 8);
  const uint64_t key = 0xFEDCBA9876543210ULL;
  TTEntry copy{};
  TTEntry* slot = nullptr;

  EXPECT_FALSE(tt->probe(key, copy, slot));
  // The low ten bits of the key are 0x210, so it belongs to cluster 528. In an empty cluster the
  // first slot is offered, and the copy comes back zeroed.
  EXPECT_EQ(slot, &tt->clusters()[key & 1023].entry[0]);
  EXPECT_EQ(copy.keyWord, 0u);
  tt->store(slot, key, -31500, BOUND_LOWER, 12, 0x1A2B, -45);

  TTEntry* again = nullptr;
  ASSERT_TRUE(tt->probe(key, copy, again));
  EXPECT_EQ(again, slot);
  EXPECT_EQ(copy.keyWord, key);
  EXPECT_EQ(copy.move(), 0x1A2B);
  EXPECT_EQ(copy.value(), -31500);
  EXPECT_EQ(copy.staticEval(), -45);
  EXPECT_EQ(copy.bound(), BOUND_LOWER);
  EXPECT_EQ(copy.generation(), 8);
  EXPECT_EQ(copy.depth(), 12);
  // Two probes so far, a miss and then a hit; the store in between counts as neither.
  EXPECT_EQ(tt->probeCount(), 2u);
  EXPECT_EQ(tt->hitCount(), 1u);

  // Overwriting an occupied slot does not count as a new fill; quiescence depths are negative.
  tt->store(slot, key, 10, BOUND_UPPER, -2, 0x0001, VALUE_NOTYETDETERMINED);
  EXPECT_EQ(tt->fillCount(), 1u);
  ASSERT_TRUE(tt->probe(key, copy, again));
  EXPECT_EQ(copy.depth(), -2);
  EXPECT_EQ(copy.staticEval(), VALUE_NOTYETDETERMINED);

  // 41 more entries in distinct slots of clusters 1 to 41, inside the sample of the
  // first 1000 slots (the first entry, in cluster 528, is not): 41 per mille. Entries
  // of an older search do not count.
  for (uint64_t k = 1; k <= 41; ++k) put(*tt, k * 0x10000 + k, 0, BOUND_EXACT, 1, 1);
  EXPECT_EQ(tt->fillCount(), 42u);
  // Keys k * 0x10000 + k have k in their low ten bits, so each opens its own cluster. The last one
  // sits in slot 41 * 4 = 164, well within the sample.
  EXPECT_EQ(tt->hashfull(), 41);
  tt->advanceGeneration();
  EXPECT_EQ(tt->hashfull(), 0);
  put(*tt, 5 * 0x10000 + 5, 0, BOUND_EXACT, 1, 1);  // a hit refreshes the entry's age
  EXPECT_EQ(tt->hashfull(), 1);
  tt->clear();
  EXPECT_EQ(tt->hashfull(), 0);
  EXPECT_EQ(tt->findMove(key), MOVE_NONE);
}

TEST(TranspositionTable, HitRefreshesTheAgeAndKeepsTheBound) {
  Table tt = makeTable();
  const uint64_t key = keyInCluster(5, 1);
  setGeneration(*tt, 20);
  put(*tt, key, 7, BOUND_UPPER, 4, 0x0200);
  tt->advanceGeneration();

  TTEntry copy{};
  TTEntry* slot = nullptr;
  ASSERT_TRUE(tt->probe(key, copy, slot));
  // A hit rewrites the generation in the table and in the caller's copy alike. Both share a byte
  // with the bound, which must come through unchanged.
  EXPECT_EQ(copy.generation(), 24);
  EXPECT_EQ(slot->generation(), 24);
  EXPECT_EQ(copy.bound(), BOUND_UPPER);

  // The same through the shared functions: the refreshed entry must still pass its key check.
  Table shared = makeTable();
  setGeneration(*shared, 20);
  shared->probeShared(key, copy, slot);
  shared->storeShared(slot, key, 7, BOUND_UPPER, 4, 0x0200, 0);
  shared->advanceGeneration();
  ASSERT_TRUE(shared->probeShared(key, copy, slot));
  EXPECT_EQ(copy.generation(), 24);
  // The second probe is the real test. The first one changed the data word by refreshing the
  // generation; had it not rewritten the key word to match, keyWord ^ data would no longer give
  // the key and this probe would miss.
  ASSERT_TRUE(shared->probeShared(key, copy, slot));
  EXPECT_EQ(copy.move(), 0x0200);
  EXPECT_EQ(slot->keyWord ^ slot->data, key);
}

TEST(TranspositionTable, ReplacementInAFullCluster) {
  // Per slot: generation, bound, depth. The current generation is 40; 36 is old.
  struct Slot {
    uint8_t generation;
    int bound;
    int depth;
  };
  struct Case {
    const char* what;
    Slot slots[4];
    int replaced;
  };
  // Bound 3 is exact. The cases show an old entry without an exact bound going first, the
  // shallowest if there are several; when all are current, the shallowest goes. With four old
  // exact entries slot 0 goes, although slot 2 is shallower (2 against 4).
  const Case cases[] = {
      {"all current: the shallowest, earliest of equals", {{40, 1, 5}, {40, 2, 3}, {40, 1, 7}, {40, 2, 3}}, 1},
      {"all old: the shallowest", {{36, 1, 5}, {36, 2, 3}, {36, 1, 7}, {36, 2, 3}}, 1},
      {"old beats a current candidate even when deeper", {{40, 1, 1}, {36, 1, 10}, {36, 1, 10}, {36, 2, 10}}, 1},
      {"current and exact slots are protected", {{36, 1, 10}, {40, 1, 1}, {36, 3, 2}, {36, 1, 5}}, 3},
      {"protected but shallower than a current candidate", {{40, 2, 8}, {36, 3, 9}, {40, 1, 2}, {36, 1, 4}}, 3},
      {"negative depths compare as signed", {{40, 1, 0}, {40, 1, -2}, {40, 1, -1}, {40, 1, 0}}, 1},
      {"all old and exact: the first", {{36, 3, 4}, {36, 3, 4}, {36, 3, 2}, {36, 3, 9}}, 0},
  };
  for (const auto& c : cases) {
    Table tt = makeTable();
    const uint64_t cluster = 77;
    for (int i = 0; i < 4; ++i) {
      // A store stamps the table's current generation, so it has to be set before each put. Keys 0
      // to 3 then take the empty slots in order, which the assertion confirms before the case
      // relies on it.
      setGeneration(*tt, c.slots[i].generation);
      TTEntry* slot = put(*tt, keyInCluster(cluster, i), 0, Bound(c.slots[i].bound), c.slots[i].depth, 1);
      ASSERT_EQ(slot, &tt->clusters()[cluster].entry[i]);
    }
    setGeneration(*tt, 40);
    TTEntry copy{};
    // A marker: a miss that finds an empty slot zeroes the copy, while a miss in a full cluster
    // must leave it as it was.
    copy.keyWord = 0x5A5A;
    TTEntry* slot = nullptr;
    EXPECT_FALSE(tt->probe(keyInCluster(cluster, 9), copy, slot)) << c.what;
    EXPECT_EQ(slot - tt->clusters()[cluster].entry, c.replaced) << c.what;
    EXPECT_EQ(copy.keyWord, 0x5A5Au) << "the copy is left alone on a replacement: " << c.what;
  }
}

TEST(TranspositionTable, AnEmptySlotEndsTheSearch) {
  Table tt = makeTable();
  put(*tt, keyInCluster(3, 0), 0, BOUND_EXACT, 1, 1);
  TTEntry copy{};
  // Non-zero beforehand, so that the zero checked below proves the probe cleared the data word
  // too.
  copy.data = 0x1234;
  TTEntry* slot = nullptr;
  EXPECT_FALSE(tt->probe(keyInCluster(3, 1), copy, slot));
  EXPECT_EQ(slot, &tt->clusters()[3].entry[1]);
  EXPECT_EQ(copy.keyWord, 0u);
  EXPECT_EQ(copy.data, 0u);
}

TEST(TranspositionTable, StoreWithoutMoveKeepsTheMoveOnlyForTheSamePosition) {
  for (bool shared : {false, true}) {
    Table tt = makeTable();
    // Writes straight into the given slot without a new probe, so that key b can be put over the
    // entry of key a.
    auto probeStore = [&](TTEntry* slot, uint64_t key, Move move) {
      if (shared)
        tt->storeShared(slot, key, 5, BOUND_UPPER, 3, move, 0);
      else
        tt->store(slot, key, 5, BOUND_UPPER, 3, move, 0);
    };
    const uint64_t a = keyInCluster(9, 0), b = keyInCluster(9, 1);
    TTEntry copy{};
    TTEntry* slot = nullptr;
    if (shared)
      tt->probeShared(a, copy, slot);
    else
      tt->probe(a, copy, slot);
    probeStore(slot, a, 0x0ABC);
    probeStore(slot, a, MOVE_NONE);
    EXPECT_EQ(slot->move(), 0x0ABC) << "shared " << shared;
    // The slot still holds a's move. Keeping it would attach a move from one position to another,
    // so a different key has to drop it.
    probeStore(slot, b, MOVE_NONE);
    EXPECT_EQ(slot->move(), MOVE_NONE) << "shared " << shared;
    EXPECT_EQ(shared ? tt->findMoveShared(b) : tt->findMove(b), MOVE_NONE);
    EXPECT_EQ(shared ? tt->findMoveShared(a) : tt->findMove(a), MOVE_NONE);
  }
}

TEST(TranspositionTable, SharedEntriesCarryTheXoredKey) {
  Table tt = makeTable();
  const uint64_t key = 0x0F0F0F0F12345078ULL;  // cluster 120, inside the hashfull sample
  TTEntry copy{};
  TTEntry* slot = nullptr;
  EXPECT_FALSE(tt->probeShared(key, copy, slot));
  tt->storeShared(slot, key, 300, BOUND_EXACT, 9, 0x0F00, 12);
  EXPECT_EQ(slot->keyWord, key ^ slot->data);
  // The fourth argument is the whole byte of generation and bound. The generation is still 0 here,
  // so the bound alone is enough.
  EXPECT_EQ(slot->data, packEntryData(0x0F00, 300, 12, BOUND_EXACT, 9));

  ASSERT_TRUE(tt->probeShared(key, copy, slot));
  EXPECT_EQ(copy.value(), 300);
  EXPECT_EQ(tt->findMoveShared(key), 0x0F00);
  // The single-thread check compares the plain key and does not accept it.
  EXPECT_EQ(tt->findMove(key), MOVE_NONE);
  EXPECT_EQ(tt->probeCount(), 0u) << "shared probes keep no counters";
  EXPECT_EQ(tt->fillCount(), 0u);
  // The estimate looks at the slots themselves, not at the counters, so it sees shared entries as
  // well. Empty slots also read as generation 0 but are not counted.
  EXPECT_EQ(tt->hashfull(), 1);
}

TEST(TranspositionTable, ATornEntryFailsTheLocklessCheck) {
  Table tt = makeTable();
  const uint64_t a = keyInCluster(11, 0), b = keyInCluster(11, 1);
  TTEntry copy{};
  TTEntry* slot = nullptr;
  tt->probeShared(a, copy, slot);
  tt->storeShared(slot, a, 100, BOUND_LOWER, 5, 0x0111, 1);
  const TTEntry fromA = *slot;
  tt->storeShared(slot, b, -100, BOUND_UPPER, 7, 0x0222, 2);
  const TTEntry fromB = *slot;

  // The two ways a reader can catch a half-finished write: the key word of one entry with the data
  // word of the other. XORing them gives neither a nor b, so both lookups must miss.
  for (TTEntry torn : {TTEntry{fromA.keyWord, fromB.data}, TTEntry{fromB.keyWord, fromA.data}}) {
    *slot = torn;
    TTEntry* found = nullptr;
    EXPECT_FALSE(tt->probeShared(a, copy, found));
    EXPECT_FALSE(tt->probeShared(b, copy, found));
    EXPECT_EQ(tt->findMoveShared(a), MOVE_NONE);
    EXPECT_EQ(tt->findMoveShared(b), MOVE_NONE);
  }
}

TEST(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
  struct Case {
    Value value;
    int ply;
    Value stored;
  };
  // Beyond 31000 either way a score depends on the distance to mate, so the ply is added in size
  // on storing and taken off on reading. 31990 at ply 7 is stored as 31997, and read at ply 3 it
  // would be 31994. Exactly 31000 and the undetermined marker pass unchanged.
  const Case cases[] = {
      {31990, 7, 31997},   {-31990, 7, -31997}, {31001, 3, 31004}, {31000, 3, 31000},
      {-31000, 3, -31000}, {250, 9, 250},       {0, 40, 0},        {VALUE_NOTYETDETERMINED, 5, VALUE_NOTYETDETERMINED}};
  for (const auto& c : cases) {
    EXPECT_EQ(valueToTT(c.value, c.ply), c.stored) << c.value << " at ply " << c.ply;
    EXPECT_EQ(valueFromTT(c.stored, c.ply), c.value) << c.value << " at ply " << c.ply;
  }
}

namespace {

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 16 bytes of an entry, spelt out byte by byte rather than through the entry type.
std::string entryBytes(uint64_t keyWord, uint16_t move, int16_t value, int16_t eval, uint8_t genBound, int8_t depth) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += char(keyWord >> (8 * i));
  // The casts to uint16_t make the shift below yield the plain high byte of a negative number: -7
  // is 0xFFF9 and goes out as F9 FF, low byte first.
  for (uint16_t half : {move, uint16_t(value), uint16_t(eval)}) {
    bytes += char(half & 0xFF);
    bytes += char(half >> 8);
  }
  bytes += char(genBound);
  bytes += char(depth);
  return bytes;
}

class DumpFile : public testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a broken test does not leave its dump behind.
  void TearDown() override { std::remove(name.c_str()); }
  // One file per test and process: CTest runs tests side by side.
  std::string name = testing::TempDir() + "quillfen_dump_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) +
                     ".dat";
};

}  // namespace

TEST_F(DumpFile, HeaderThenCurrentGenerationEntriesInTableOrder) {
  Table tt = makeTable();  // 1024 clusters: 10 index bits
  const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  setGeneration(*tt, 4);
  put(*tt, 0x1111000000000000ULL | 900, 55, BOUND_EXACT, 3, 0x0ABC, -7);
  put(*tt, 0x2222000000000000ULL | 900, -31995, BOUND_LOWER, 17, 0x4321, 12);
  put(*tt, 0x3333000000000000ULL | 3, 0, BOUND_UPPER, 0, 0, VALUE_NOTYETDETERMINED);
  put(*tt, 0x4444000000000000ULL | 3, 1, BOUND_UPPER, 1, 1, 1);
  setGeneration(*tt, 8);
  put(*tt, 0x5555000000000000ULL | 3, 9, BOUND_EXACT, 8, 0x0FFF, 300);  // slot 2 of cluster 3, current
  // An entry written in lockless mode goes out XOR-encoded, as it lies in memory.
  TTEntry copy{};
  TTEntry* slot = nullptr;
  tt->probeShared(0x6666000000000000ULL | 1000, copy, slot);
  tt->storeShared(slot, 0x6666000000000000ULL | 1000, -3, BOUND_LOWER, 2, 0x0005, 4);
  const uint64_t sharedData = packEntryData(0x0005, -3, 4, 8 | BOUND_LOWER, 2);

  ASSERT_TRUE(tt->dump(name, fen));
  std::string expected = fen;
  // The header is 96 bytes: the FEN padded with zeros to 95, then a newline. The entries follow
  // without separators.
  expected.resize(95, '\0');
  expected += char(10);
  // Cluster 3 comes before cluster 1000, and the four entries of generation 4 are skipped. Order
  // of insertion plays no part.
  expected += entryBytes(0x5555000000000000ULL | 3, 0x0FFF, 9, 300, 8 | BOUND_EXACT, 8);
  expected += entryBytes((0x6666000000000000ULL | 1000) ^ sharedData, 0x0005, -3, 4, 8 | BOUND_LOWER, 2);
  EXPECT_EQ(readFile(name), expected);

  // Once the generation wraps round to 4, only the entries of generation 4 go out, and
  // the second dump replaces the file.
  setGeneration(*tt, 4);
  ASSERT_TRUE(tt->dump(name, "8/8/8/8/8/8/8/K6k w - - 0 1"));
  std::string second = readFile(name);
  // Four entries of generation 4 are left; a file that had been appended to would be longer.
  ASSERT_EQ(second.size(), 96u + 4 * 16);
  EXPECT_EQ(second.substr(0, 28), std::string("8/8/8/8/8/8/8/K6k w - - 0 1") + '\0');
  EXPECT_EQ(second.substr(96, 16),
            entryBytes(0x3333000000000000ULL | 3, 0, 0, VALUE_NOTYETDETERMINED, 4 | BOUND_UPPER, 0));
  EXPECT_EQ(second.substr(112, 16), entryBytes(0x4444000000000000ULL | 3, 1, 1, 1, 4 | BOUND_UPPER, 1));
  EXPECT_EQ(second.substr(128, 16), entryBytes(0x1111000000000000ULL | 900, 0x0ABC, 55, -7, 4 | BOUND_EXACT, 3));
  EXPECT_EQ(second.substr(144, 16), entryBytes(0x2222000000000000ULL | 900, 0x4321, -31995, 12, 4 | BOUND_LOWER, 17));
}

TEST_F(DumpFile, GenerationZeroAlsoWritesTheEmptySlots) {
  Table tt = makeTable();
  ASSERT_EQ(tt->generation(), 0);
  ASSERT_TRUE(tt->dump(name, "fen"));
  std::string bytes = readFile(name);
  // Empty slots are all zero and so carry generation 0, which passes the dump's filter. The whole
  // table goes out: 96 + 65536 bytes.
  ASSERT_EQ(bytes.size(), 96u + 1024 * 4 * 16);
  EXPECT_EQ(bytes.substr(0, 4), std::string("fen") + '\0');
  EXPECT_EQ(bytes[95], char(10));
  EXPECT_EQ(bytes.find_first_not_of('\0', 96), std::string::npos);
}

TEST_F(DumpFile, UnwritableFileAndOverlongFenAreHarmless) {
  Table tt = makeTable();
  EXPECT_FALSE(tt->dump(testing::TempDir() + "no/such/dir/dump.dat", "fen"));
  ASSERT_TRUE(tt->dump(name, std::string(200, 'x')));
  std::string bytes = readFile(name);
  // At most 94 characters of the FEN are kept, so a zero byte still ends it before the newline at
  // offset 95.
  EXPECT_EQ(bytes.substr(0, 94), std::string(94, 'x'));
  EXPECT_EQ(bytes[94], '\0');
  EXPECT_EQ(bytes[95], char(10));
}

// Several threads store and probe a handful of keys that all collide in four clusters.
// Every entry's data is a function of its key, so any hit whose data belongs to another
// key (a torn entry accepted by mistake) shows up.
TEST(TranspositionTable, ConcurrentSharedAccessNeverMixesUpKeys) {
  Table tt = makeTable();
  setGeneration(*tt, 12);
  std::vector<uint64_t> keys;
  std::mt19937_64 rng(2024);
  // Clearing the low ten bits and adding i % 4 puts 12 keys into each of clusters 0 to 3. With
  // four slots per cluster, the threads keep replacing each other's entries.
  for (int i = 0; i < 48; ++i) keys.push_back((rng() & ~uint64_t(1023)) | (i % 4));
  auto dataFor = [&](uint64_t key) {
    // The generation part must equal the 12 set above: a hit refreshes the generation, and any
    // other value would make intact entries look wrong. key | 1 keeps the move from being zero,
    // and the bound runs from 1 to 3.
    return packEntryData(Move(key | 1), Value(key >> 16), Value(key >> 32), uint8_t(12 | (1 + (key >> 48) % 3)),
                         int((key >> 56) % 100));
  };
  auto store = [&](TTEntry* slot, uint64_t key) {
    uint64_t d = dataFor(key);
    // A throwaway entry that only unpacks the data word into the separate fields storeShared
    // takes; its key word is not used.
    TTEntry e{0, d};
    tt->storeShared(slot, key, e.value(), e.bound(), e.depth(), e.move(), e.staticEval());
  };

  // Relaxed counting is enough, because the totals are read only after the threads have been
  // joined.
  std::atomic<uint64_t> hits{0}, wrong{0};
  auto worker = [&](int seed) {
    std::mt19937 local(seed);
    for (int i = 0; i < 200000; ++i) {
      uint64_t key = keys[local() % keys.size()];
      TTEntry copy{};
      TTEntry* slot = nullptr;
      if (tt->probeShared(key, copy, slot)) {
        hits.fetch_add(1, std::memory_order_relaxed);
        if (copy.data != dataFor(key)) wrong.fetch_add(1, std::memory_order_relaxed);
      } else {
        store(slot, key);
      }
      Move found = tt->findMoveShared(key);
      // No move is a valid answer, since another thread may have replaced the entry since the
      // probe. Only a move belonging to a different key is an error.
      if (found != MOVE_NONE && found != Move(key | 1)) wrong.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t + 1);
  for (auto& t : threads) t.join();
  // Guards against an empty success: without a good number of hits, zero wrong ones would prove
  // nothing.
  EXPECT_GT(hits.load(), 1000u);
  EXPECT_EQ(wrong.load(), 0u);
}
