#include <gtest/gtest.h>

#include "support/engine_process.h"

using namespace std::chrono_literals;

TEST(ConsoleProcess, VersionMatchesByPrefix) {
  EngineProcess engine;
  engine.send("version");
  EXPECT_EQ(engine.readLine(), "Quillfen 3.04a (Zorv)");
  engine.send("versionx");
  EXPECT_EQ(engine.readLine(), "Quillfen 3.04a (Zorv)");
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(ConsoleProcess, HelpText) {
  EngineProcess engine;
  engine.send("help");
  engine.send("quit");
  std::vector<std::string> lines;
  while (auto line = engine.readLine()) lines.push_back(*line);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "Quillfen is a chess engine supporting both UCI and XBoard protocol. To play");
  EXPECT_EQ(lines[1], "chess with it you need a GUI (like arena or winboard)");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "uci                 Starts engine in UCI mode");
  EXPECT_EQ(lines[7], "position <fen>      Sets the engine's position using the FEN-String <fen>");
  EXPECT_EQ(lines[10], "bench [<depth>]     Searches a fixed set of position at fixed depth <depth> (default depth is 11)");
  EXPECT_EQ(lines[13], "quit                Exits the program");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(ConsoleProcess, UnknownLinesPrintNothingAndEndOfInputExitsCleanly) {
  EngineProcess engine;
  for (const char* line : {"", "hello", "perft", "  version", "\x01\x02garbage", "setvaluex"}) engine.send(line);
  engine.send(std::string(100000, 'z'));
  engine.closeInput();
  EXPECT_EQ(engine.readLine(2s), std::nullopt);
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(ConsoleProcess, WindowsLineEndsAreAccepted) {
  EngineProcess engine;
  engine.send("version\r");
  EXPECT_EQ(engine.readLine(), "Quillfen 3.04a (Zorv)");
  engine.send("quit\r");
  EXPECT_EQ(engine.waitExit(), 0);
}
