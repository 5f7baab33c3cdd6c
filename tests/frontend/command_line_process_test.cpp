#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/engine_process.h"

using namespace std::chrono_literals;

namespace {

const std::string NAME = "Quillfen " QUILLFEN_VERSION;

// Everything the engine prints until it exits, and its exit code.
struct Finished {
  std::vector<std::string> lines;
  std::optional<int> exitCode;
};

Finished runToExit(EngineProcess& engine, std::chrono::milliseconds timeout = 60s) {
  Finished run;
  while (auto line = engine.readLine(timeout)) run.lines.push_back(*line);
  run.exitCode = engine.waitExit();
  return run;
}

}  // namespace

// --version and --help answer without reading standard input, and exit 0.
TEST(CommandLine, VersionAndHelp) {
  {
    EngineProcess engine({"--version"});
    Finished run = runToExit(engine);
    EXPECT_EQ(run.lines, std::vector<std::string>{NAME + " (Zorv)"});
    EXPECT_EQ(run.exitCode, 0);
  }
  {
    EngineProcess engine({"--help"});
    Finished run = runToExit(engine);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0], "Usage: quillfen [COMMAND]");
    for (const char* mode : {"  bench [DEPTH [FILE]]", "  analyse FILE", "  --version", "  --help"})
      EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& l) {
        return l.rfind(mode, 0) == 0;
      })) << mode;
    EXPECT_EQ(run.exitCode, 0);
  }
}

// GUIs may start the engine with a protocol word after its name: it is ignored, and
// both protocols name the engine with its version.
TEST(CommandLine, ProtocolWordArgumentsAreIgnored) {
  {
    EngineProcess engine({"xboard"});
    engine.send("xboard");
    engine.send("protover 2");
    auto lines = engine.readUntil("feature done=1");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("myname=\"" + NAME + "\"") != std::string::npos;
    }));
    engine.send("new");
    engine.send("sd 2");
    engine.send("usermove e2e4");
    EXPECT_FALSE(engine.readUntil("move ", 30s).empty());
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
  {
    EngineProcess engine({"uci"});
    engine.send("uci");
    auto lines = engine.readUntil("uciok");
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "id name " + NAME) != lines.end());
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

// The command-line bench searches on one thread, whatever the machine: copies running
// at the same time count the same nodes, the same as the console's bench on one thread,
// and the totals a testing framework reads come last.
TEST(CommandLine, ConcurrentBenchRunsCountTheSameNodes) {
  auto nodesOf = [](const std::vector<std::string>& lines) -> std::string {
    std::smatch m;
    std::regex total("^Nodes searched  : (\\d+)$");
    for (const auto& l : lines)
      if (std::regex_match(l, m, total)) return m[1];
    return "";
  };
  std::vector<std::unique_ptr<EngineProcess>> benches;
  for (int i = 0; i < 2; ++i)
    benches.push_back(std::make_unique<EngineProcess>(std::vector<std::string>{"bench", "6"}, "", true));
  std::vector<std::string> counts;
  for (auto& engine : benches) {
    Finished run = runToExit(*engine, 120s);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[run.lines.size() - 2].rfind("Nodes searched  : ", 0), 0u);
    EXPECT_EQ(run.lines.back().rfind("Nodes/second    : ", 0), 0u);
    counts.push_back(nodesOf(run.lines));
  }
  ASSERT_FALSE(counts[0].empty());
  EXPECT_EQ(counts[0], counts[1]);

  EngineProcess console({}, "", true);
  console.send("setvalue Threads 1");
  console.send("bench 6");
  console.send("quit");
  EXPECT_EQ(nodesOf(runToExit(console, 120s).lines), counts[0]);
}
