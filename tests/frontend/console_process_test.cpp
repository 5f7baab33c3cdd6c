/*
 * Starts the engine as a child process, types console commands into it and compares the lines it
 * prints and its exit code. The first tests hold an EngineProcess themselves; the later ones give
 * runConsole a whole script and pick lines from the collected output with withPrefix. Each script
 * gets a new process, so settings and positions last from one command to the next but not from one
 * script to another.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/engine_process.h"

using namespace std::chrono_literals;

// A line that merely begins with "version" gets the full answer, while blanks in front of the word
// spoil the match, as the test of unknown lines below shows.
TEST(ConsoleProcess, VersionMatchesByPrefix) {
  EngineProcess engine;
  engine.send("version");
  EXPECT_EQ(engine.readLine(), "Quillfen " QUILLFEN_VERSION " (Zorv)");
  engine.send("versionx");
  EXPECT_EQ(engine.readLine(), "Quillfen " QUILLFEN_VERSION " (Zorv)");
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
  EXPECT_EQ(lines[10],
            "bench [<depth>]     Searches a fixed set of position at fixed depth <depth> (default depth is 11)");
  EXPECT_EQ(lines[13], "quit                Exits the program");
  EXPECT_EQ(engine.waitExit(), 0);
}

// The licence the help names is the one the repository carries.
TEST(ConsoleProcess, HelpNamesTheLicenceOfTheLicenceFile) {
  EngineProcess engine;
  engine.send("help");
  engine.send("quit");
  std::string help;
  while (auto line = engine.readLine()) help += *line + "\n";
  EXPECT_NE(help.find("MIT licence"), std::string::npos) << help;
  std::ifstream file(QUILLFEN_TEST_DATA "/../../LICENSE");
  ASSERT_TRUE(file) << "no LICENSE file at the repository's root";
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().rfind("MIT License\n", 0), 0u);
  EXPECT_NE(text.str().find("Copyright (c) "), std::string::npos);
  EXPECT_NE(text.str().find(" Quillfen\n"), std::string::npos);
}

TEST(ConsoleProcess, UnknownLinesPrintNothingAndEndOfInputExitsCleanly) {
  EngineProcess engine;
  // Among these are an empty line, a command without its argument, leading blanks and control
  // characters; the next line adds one of 100,000 characters.
  for (const char* line : {"", "hello", "perft", "  version", "\x01\x02garbage", "setvaluex"}) engine.send(line);
  engine.send(std::string(100000, 'z'));
  // No quit is sent: the closed input alone has to end the engine, with exit code 0.
  engine.closeInput();
  EXPECT_EQ(engine.readLine(2s), std::nullopt);
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(ConsoleProcess, WindowsLineEndsAreAccepted) {
  EngineProcess engine;
  engine.send("version\r");
  EXPECT_EQ(engine.readLine(), "Quillfen " QUILLFEN_VERSION " (Zorv)");
  engine.send("quit\r");
  EXPECT_EQ(engine.waitExit(), 0);
}

namespace {

// Sends the lines, then quit, and returns everything the engine printed.
std::vector<std::string> runConsole(const std::vector<std::string>& lines) {
  // quit goes out behind the whole script, so the loop can read until the engine's output ends.
  // The 30 seconds apply to one line at a time, not to the script. A bad exit code is reported
  // without leaving the helper, so the output still reaches the caller's checks.
  EngineProcess engine;
  for (const auto& line : lines) engine.send(line);
  engine.send("quit");
  std::vector<std::string> output;
  while (auto line = engine.readLine(30s)) output.push_back(*line);
  EXPECT_EQ(engine.waitExit(), 0);
  return output;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  // Matches keep their printed order, so index 0 is the earliest; without a match the list is
  // empty, and callers that index it count on at least one.
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

TEST(ConsoleProcess, PositionAndPrint) {
  // The bare position at the end goes back to the start position, so the three prints show the
  // start position, the two kings and the start position again.
  auto out = runConsole({"print", "position 8/8/8/8/8/8/8/K6k w - - 0 1", "print", "position", "print"});
  // Every command starts with the initialisation line; nothing else for position.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].rfind("Initialization Time: ", 0), 0u);
  EXPECT_EQ(withPrefix(out, "Initialization Time: ").size(), 5u);
  EXPECT_EQ(withPrefix(out, "Fen:             "),
            (std::vector<std::string>{"Fen:             " + START, "Fen:             8/8/8/8/8/8/8/K6k w - - 0 1",
                                      "Fen:             " + START}));
  EXPECT_EQ(withPrefix(out, "Hash:            ")[0], "Hash:            463B96181691FC9C");
  EXPECT_EQ(withPrefix(out, "Checked:         ")[0], "Checked:         false");
  EXPECT_EQ(withPrefix(out, " | r | n | b | q | k | b | n | r |").size(), 2u);
  EXPECT_EQ(withPrefix(out, "Evaluation:      "),
            (std::vector<std::string>{"Evaluation:      0", "Evaluation:      0", "Evaluation:      0"}));
}

TEST(ConsoleProcess, RefusedPositionKeepsThePreviousOne) {
  // The first position is valid. The others have no kings, no fields after the board, an empty
  // board field, or the word startpos, which is no FEN; the print must still show the two kings.
  auto out = runConsole({"position 8/8/8/8/8/8/8/K6k w - - 0 1", "position 8/8/8/8/8/8/8/8 w - - 0 1",
                         "position rnbqkbnr/pppppppp", "position  w", "position startpos", "print"});
  // Five position commands and one print make six; a refusal adds no message, or the total of 31
  // below would not hold.
  EXPECT_EQ(withPrefix(out, "Initialization Time: ").size(), 6u);
  EXPECT_EQ(out.size(), 6u + 25u);  // the initialisation lines and one board print
  EXPECT_EQ(withPrefix(out, "Fen:             "),
            std::vector<std::string>{"Fen:             8/8/8/8/8/8/8/K6k w - - 0 1"});
}

TEST(ConsoleProcess, PerftLines) {
  // Depth 0 counts the position itself as one node and "x" is read the same way, hence the two
  // lines with 1 between 20 and 8902.
  auto out = runConsole({"perft 1", "perft 0", "perft", "perft x", "perft -2", "perft 3",
                         "position r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "perft 2"});
  EXPECT_EQ(withPrefix(out, "Perft:"),
            (std::vector<std::string>{
                "Perft:\t20\t" + START, "Perft:\t1\t" + START, "Perft:\t1\t" + START, "Perft:\t8902\t" + START,
                "Perft:\t2039\tr3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}));
  // "perft" alone matches no command; a negative depth prints nothing after its initialisation.
  EXPECT_EQ(withPrefix(out, "Initialization Time: ").size(), 7u);
}

TEST(ConsoleProcess, Divide) {
  auto out = runConsole({"divide 1", "divide 0"});
  // divide 1 prints its initialisation line, 20 moves and the total, 22 lines; divide 0 adds an
  // initialisation line alone, which lands at index 22.
  ASSERT_EQ(out.size(), 2u + 21u);
  EXPECT_EQ(out[1], "b1a3\t1\trnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/R1BQKBNR b KQkq - 1 1");
  EXPECT_EQ(out[21], "Total: 20");
  EXPECT_EQ(out[22].rfind("Initialization Time: ", 0), 0u);
}

// The console's position keeps its Chess960 mode across the commands that follow it.
TEST(ConsoleProcess, Chess960PositionKeepsItsEncoding) {
  auto out = runConsole({"position 1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1", "divide 1", "perft 3",
                         "print", "position", "divide 1"});
  // The castlings are written king onto rook.
  EXPECT_EQ(withPrefix(out, "b1g1"),
            std::vector<std::string>{"b1g1\t1\t1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1"});
  // King b1 onto rook a1 ends with the king on c1 and the rook on d1; b1 onto g1 above ends on g1
  // and f1. These are the usual castling squares, whatever files the pieces started on.
  EXPECT_EQ(withPrefix(out, "b1a1"),
            std::vector<std::string>{"b1a1\t1\t1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 b kq - 1 1"});
  EXPECT_EQ(withPrefix(out, "Fen:")[0], "Fen:             1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1");
  // The start position read afterwards is a standard one again.
  EXPECT_EQ(withPrefix(out, "Total: "), (std::vector<std::string>{"Total: 24", "Total: 20"}));
}

// The benchmark's positions are standard ones, whatever the console's position was;
// and the console's Chess960 position keeps its castlings afterwards.
TEST(ConsoleProcess, BenchmarkAfterAChess960PositionRunsInStandardMode) {
  const std::string chess960 = "rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1";
  // Nodes and variation of every row: the columns that do not depend on the clock.
  auto columns = [](const std::vector<std::string>& out) {
    std::vector<std::string> found;
    // A row has whole numbers in its first four columns; the third is kept, with all that follows
    // the eighth. Lines of another shape drop out.
    std::regex row("^\\d+ +\\d+ +(\\d+) +\\d+ +\\S+ +\\S+ +\\S+ +\\S+ +(.*)$");
    std::smatch m;
    for (const auto& line : out)
      if (std::regex_match(line, m, row)) found.push_back(m[1].str() + " " + m[2].str());
    return found;
  };
  // One thread makes the node counts repeatable; with several, the threads' timing can change
  // them.
  auto standard = columns(runConsole({"setvalue Threads 1", "bench 4"}));
  auto out = runConsole({"setvalue Threads 1", "position " + chess960, "perft 3", "bench 4", "perft 3"});
  // Checked before the comparison because two empty lists would be equal: a row format that the
  // regex no longer matched would otherwise pass.
  ASSERT_EQ(standard.size(), 130u);
  EXPECT_EQ(columns(out), standard);
  EXPECT_EQ(withPrefix(out, "Perft:"),
            (std::vector<std::string>{"Perft:\t10720\t" + chess960, "Perft:\t10720\t" + chess960}));

  // The benchmark is a fixed search: the options of a game's searches (the book, the
  // lines, the strength limit, a node rate) leave its nodes as they are.
  auto optioned =
      runConsole({"setvalue Threads 1 MultiPV 3 UCI_LimitStrength true UCI_Elo 1400 OwnBook true "
                  "BestBookMove true Nodestime 5 BookFile " QUILLFEN_TEST_DATA "/book/performance.bin",
                  "bench 4"});
  EXPECT_EQ(columns(optioned), standard);
}
