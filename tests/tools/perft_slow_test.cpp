// The whole perft suites: every record to depth 4, and to depth 5 where that stays
// cheap. Labelled slow (make test-slow).
#include <gtest/gtest.h>

#include "board/castling.h"
#include "support/perft_suite.h"
#include "tools/perft.h"

namespace {

// Limits the expected count at depth 5, not the time: a record with exactly 20,000,000 still runs,
// one more leaf and it is skipped.
constexpr uint64_t CHEAP_DEPTH_FIVE = 20'000'000;

// One share of a suite file; index counts from 0 and stays below of.
struct Chunk {
  const char* file;
  int index, of;
};

class PerftSuite : public testing::TestWithParam<Chunk> {};

// GoogleTest needs names that are unique within a suite and free of punctuation, so index 0 of 6
// becomes Part1Of6.
std::string chunkName(const testing::TestParamInfo<Chunk>& info) {
  return "Part" + std::to_string(info.param.index + 1) + "Of" + std::to_string(info.param.of);
}

}  // namespace

TEST_P(PerftSuite, AllRecords) {
  const Chunk chunk = GetParam();
  auto records = readPerftSuite(chunk.file);
  ASSERT_FALSE(records.empty());
  // Stepping by of deals the records out in turn: index 1 of 6 takes records 1, 7, 13 and so on,
  // so no two chunks share a record.
  for (size_t i = chunk.index; i < records.size(); i += chunk.of) {
    const PerftRecord& record = records[i];
    Position position;
    ASSERT_TRUE(position.setFromFEN(record.fen())) << record.id;
    chess960 = true;  // the suites are counted with Chess960 castling rules
    for (auto [depth, count] : record.counts) {
      // Leaving the loop here relies on the counts being listed by rising depth.
      if (depth > 5 || (depth == 5 && count > CHEAP_DEPTH_FIVE)) break;
      EXPECT_EQ(perft(position, depth), count) << record.file << ' ' << record.id << " depth " << depth;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tricky, PerftSuite, testing::Values(Chunk{"tricky.perft", 0, 1}), chunkName);
INSTANTIATE_TEST_SUITE_P(RandomGames, PerftSuite,
                         testing::Values(Chunk{"random100.perft", 0, 2}, Chunk{"random100.perft", 1, 2}), chunkName);
// The indexes must run from 0 to of - 1 without a gap, or some records would go untested.
INSTANTIATE_TEST_SUITE_P(Chess960, PerftSuite,
                         testing::Values(Chunk{"chess960.perft", 0, 6}, Chunk{"chess960.perft", 1, 6},
                                         Chunk{"chess960.perft", 2, 6}, Chunk{"chess960.perft", 3, 6},
                                         Chunk{"chess960.perft", 4, 6}, Chunk{"chess960.perft", 5, 6}),
                         chunkName);
