/*
 * Checks that a hash resize too large to allocate returns false, leaves the global table's cluster
 * count unchanged and prints the refusal.
 */
#include "engine/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "search/transposition_table.h"
#include "support/capture_cout.h"

namespace {

TEST(HashOption, FailedResizeKeepsTheTableAndSaysSo) {
  const uint64_t clusters = transpositionTable.clusterCount();
  // Read before the attempt, so the expected message names the size in use beforehand.
  const std::string size = transpositionTable.sizeText();
  CaptureCout capture;
  EXPECT_FALSE(engine::resizeHash(INT_MAX));  // a petabyte
  EXPECT_EQ(transpositionTable.clusterCount(), clusters);
  EXPECT_EQ(capture.text(),
            "Could not allocate a hash table of 2147483647 MB, keeping the current one of " + size + "\n");
}

}  // namespace
