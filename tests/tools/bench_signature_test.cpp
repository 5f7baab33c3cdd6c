// The search's signature: the benchmark's node count on one thread. A change that moves
// it states the new count of `make bench` in its commit message (Bench: N) and updates
// the pin below; any other change must leave it alone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/engine_process.h"

namespace {

// Depth 8 keeps the test to a few seconds; `make bench` (depth 12) gives 51736304.
constexpr int SIGNATURE_DEPTH = 8;
constexpr unsigned long long SIGNATURE_NODES = 4246739;

}  // namespace

TEST(BenchSignature, OneThreadNodeCountIsPinned) {
  EngineProcess engine({}, "", true);  // the totals are written to standard error
  engine.send("setvalue Threads 1");
  engine.send("bench " + std::to_string(SIGNATURE_DEPTH));
  engine.send("quit");
  // Generous: a sanitizer build is many times slower than the release build.
  auto lines = engine.readUntil("Nodes searched", std::chrono::minutes(5));
  ASSERT_FALSE(lines.empty()) << "no benchmark totals";
  const std::string& total = lines.back();
  EXPECT_EQ(std::stoull(total.substr(total.find(':') + 1)), SIGNATURE_NODES) << total;
  EXPECT_EQ(engine.waitExit(std::chrono::seconds(30)), 0);
}
