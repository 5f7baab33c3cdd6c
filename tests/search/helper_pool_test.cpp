// The helper threads as a GUI meets them: kept from one search to the next, following
// the thread count, and many short searches each answered once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/uci_client.h"

using namespace std::chrono_literals;
using namespace uci_client;

namespace {

// The threads of the process now, from /proc; -1 when it cannot be read.
int threadsOf(const EngineProcess& process) {
  std::ifstream status("/proc/" + std::to_string(process.pid()) + "/status");
  for (std::string line; std::getline(status, line);)
    if (startsWith(line, "Threads:")) return std::stoi(line.substr(8));
  return -1;
}

int bestMoves(const Lines& lines) {
  return int(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return startsWith(l, "bestmove "); }));
}

// Runs `count` short searches, each to its one answer, then waits until the engine
// thread has been joined ("stop", then "isready"): no answer may come after them.
void shortSearches(UciEngine& e, int count) {
  const char* limits[] = {"depth 1", "depth 2", "nodes 500", "depth 3"};
  for (int i = 0; i < count; ++i) {
    const Lines lines = e.go(i % 2 ? "startpos moves e2e4" : "startpos", limits[i % 4], 10s);
    ASSERT_EQ(bestMoves(lines), 1) << "search " << i << " (" << limits[i % 4] << ") did not answer";
  }
  e.send("stop");
  EXPECT_EQ(bestMoves(e.sync()), 0) << "an answer too many";
}

}  // namespace

// Between searches the process keeps one thread per helper; a new thread count takes
// effect at the next search, which starts or ends the difference.
TEST(HelperPool, ThreadsStayBetweenSearchesAndFollowTheCount) {
  UciEngine e;
  shortSearches(e, 2);
  const int alone = threadsOf(e.process());
  ASSERT_GT(alone, 0);
  for (int threads : {8, 2, 16, 1}) {
    e.send("setoption name Threads value " + std::to_string(threads));
    shortSearches(e, 8);
    EXPECT_EQ(threadsOf(e.process()), alone + threads - 1) << "Threads " << threads;
  }
  e.send("quit");
  EXPECT_EQ(e.process().waitExit(10s), 0);
}

// Many threads, many short searches: each is answered exactly once and none hangs, a
// search stopped at once included; quit and the end of input end the process.
TEST(HelperPool, ManyShortSearchesWithManyThreadsAnswerOnce) {
  for (bool quit : {true, false}) {
    UciEngine e({"setoption name Threads value 64"});
    shortSearches(e, 20);
    for (int i = 0; i < 3; ++i) {
      e.send("position startpos");
      e.send("go infinite");
      e.send("stop");
      ASSERT_EQ(bestMoves(e.until("bestmove", 10s)), 1) << "stopped search " << i;
    }
    e.send("go infinite");
    if (quit)
      e.send("quit");
    else
      e.process().closeInput();
    EXPECT_EQ(e.process().waitExit(10s), 0) << (quit ? "quit" : "end of input");
  }
}
