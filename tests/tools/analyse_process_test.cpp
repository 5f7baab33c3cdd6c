#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "board/position.h"
#include "board/san.h"
#include "engine/initialize.h"
#include "support/engine_process.h"
#include "tools/pgn.h"

namespace fs = std::filesystem;

namespace {

const std::string DATA = QUILLFEN_TEST_DATA "/analyse/";

std::string readText(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

struct Analysis {
  int exitCode = -1;
  std::string output, svg, html, err;
};

// Runs "quillfen analyse" with the arguments on `jobs` worker processes, its output,
// graph and (for games) page in `dir` (as "out", "graph.svg" and "page.html").
Analysis analyseIn(const fs::path& dir, const std::string& input, const std::string& limits, int jobs) {
  const std::string command =
      std::string(QUILLFEN_BINARY) + " analyse " + input + " " + limits + " --jobs " + std::to_string(jobs) +
      " --output " + (dir / "out").string() + " --svg " + (dir / "graph.svg").string() +
      (input.ends_with(".pgn") ? " --html " + (dir / "page.html").string() : "") + " 2> " + (dir / "err").string();
  Analysis a;
  const int status = std::system(command.c_str());
  a.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  a.output = readText(dir / "out");
  a.svg = readText(dir / "graph.svg");
  a.html = readText(dir / "page.html");
  a.err = readText(dir / "err");
  return a;
}

Analysis analyse(const std::string& input, const std::string& limits, int jobs) {
  const fs::path dir = fs::temp_directory_path() / ("analyse-" + std::to_string(getpid()) + "-" + std::to_string(jobs));
  fs::create_directories(dir);
  Analysis a = analyseIn(dir, input, limits, jobs);
  fs::remove_all(dir);
  return a;
}

// The first comment after a move (where the evaluation goes), or empty.
std::string firstComment(const PgnMoveText& move) {
  for (const PgnAnnotation& a : move.after)
    if (a.kind == PgnAnnotation::COMMENT) return a.text;
  return "";
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Games with comments, variations, glyphs, a position set up by FEN, an illegal move
// and a Chess960 game with castlings: one evaluation in the comment of every analysed
// move of the main line, the same from one worker as from four.
TEST(Analyse, PgnGamesAnnotatedAlikeByOneAndFourWorkers) {
  const Analysis one = analyse(DATA + "games.pgn", "--nodes 3000", 1);
  const Analysis four = analyse(DATA + "games.pgn", "--nodes 3000", 4);
  EXPECT_EQ(one.output, four.output);
  EXPECT_EQ(one.svg, four.svg);
  // The third game's second move is not legal: the analysis stops there, and says so.
  EXPECT_NE(one.err.find("game 3: illegal move exf6??"), std::string::npos) << one.err;
  EXPECT_NE(one.err.find("positions"), std::string::npos) << "no progress line";
  EXPECT_EQ(one.exitCode, 1) << "a game was not analysed to its end";

  // Read back: the main lines as the input has them, each analysed move with its
  // evaluation first in its comment, the illegal move and what follows as written.
  const std::vector<PgnGame> games = parsePgn(one.output);
  ASSERT_EQ(games.size(), 4u);
  const size_t moves[] = {28, 7, 2, 12}, analysed[] = {28, 7, 1, 12};
  const std::regex eval("^ ?\\[%eval (?:#[+-]?\\d+|-?\\d+\\.\\d\\d)\\]( |$)");
  for (size_t g = 0; g < games.size(); ++g) {
    ASSERT_EQ(games[g].moves.size(), moves[g]) << g;
    for (size_t i = 0; i < moves[g]; ++i) {
      size_t evals = 0;
      for (const PgnAnnotation& a : games[g].moveText[i].after) {
        if (a.kind != PgnAnnotation::COMMENT) continue;
        evals += a.text.find("[%eval") != std::string::npos;
        if (a.text.find("[%eval") != std::string::npos) {
          EXPECT_TRUE(std::regex_search(a.text, eval)) << a.text;
        }
      }
      EXPECT_EQ(evals, i < analysed[g] ? 1u : 0u) << "game " << g << " move " << i;
    }
  }
  EXPECT_EQ(games[0].tag("Black"), "Beta \"B\"");
  EXPECT_EQ(games[1].moves.back(), "Qxf7#");
  EXPECT_EQ(games[2].moves, (std::vector<std::string>{"O-O-O", "exf6??"}));
  EXPECT_EQ(games[2].result, "*");
  EXPECT_EQ(games[3].moves[8], "O-O");
  // The mate in the second game is White's: mate in one before it, mate given after it.
  std::string flat = one.output;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_NE(flat.find("3... Nf6?? {[%eval #1]} 4. Qxf7# {[%eval #+0]} 1-0"), std::string::npos) << one.output;
  EXPECT_NE(flat.find("{illegal move exf6??: not analysed from here} 13. exf6?? {not legal: the game stops here} *"),
            std::string::npos)
      << one.output;

  // The graph is well-formed XML with one polyline per game with moves.
  if (!haveCommand("python3")) GTEST_SKIP() << "python3 is not installed: the SVG is not parsed";
  const fs::path svg = fs::temp_directory_path() / ("analyse-" + std::to_string(getpid()) + ".svg");
  std::ofstream(svg) << one.svg;
  const std::string check =
      "python3 -c \"import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
      "sys.exit(0 if len(d.getElementsByTagName('polyline')) == 4 else 1)\" " +
      svg.string();
  EXPECT_EQ(std::system(check.c_str()), 0) << one.svg;
  fs::remove(svg);
}

// The test suite's positions: one line per position, with depth, nodes, a score, a
// legal best move and a variation that starts with it; the suite's own id is kept. The
// same from one worker, from four, and from three parts of the file run apart.
TEST(Analyse, EpdPositionsAnalysedAlikeByOneAndFourWorkers) {
  const Analysis one = analyse(DATA + "positions.epd", "--nodes 4000 --quiet", 1);
  const Analysis four = analyse(DATA + "positions.epd", "--nodes 4000 --quiet", 4);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.output, four.output);
  EXPECT_EQ(one.err, "");
  // Parts of the file analysed apart (as on other machines), joined in order: the same.
  std::string joined;
  for (const char* part : {"1/3", "2/3", "3/3"})
    joined += analyse(DATA + "positions.epd", std::string("--nodes 4000 --quiet --part ") + part, 2).output;
  EXPECT_EQ(joined, one.output);

  buildTables();
  std::istringstream in(one.output), suite(readText(DATA + "positions.epd"));
  const std::regex line(
      "^(\\S+ [wb] \\S+ \\S+) id \"(BK\\.\\d\\d)\"; acd (\\d+); acn (\\d+); (?:ce -?\\d+|dm -?\\d+); "
      "bm (\\S+); pv (\\S+)[^;]*;$");
  int count = 0;
  for (std::string out, expected; std::getline(in, out) && std::getline(suite, expected); ++count) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out, m, line)) << out;
    EXPECT_EQ(expected.rfind(m[1].str() + " ", 0), 0u) << out;
    EXPECT_NE(expected.find("id \"" + m[2].str() + "\""), std::string::npos) << out;
    EXPECT_GT(std::stoi(m[3]), 0);
    EXPECT_GE(std::stoll(m[4]), 4000);
    EXPECT_EQ(m[5], m[6]) << out;
    Position position;
    ASSERT_TRUE(position.setFromFEN(m[1].str() + " 0 1"));
    EXPECT_NE(sanToMove(m[5].str(), position), MOVE_NONE) << out;
  }
  EXPECT_EQ(count, 24);
}

TEST(Analyse, BadArgumentsAndMissingInput) {
  struct Case {
    std::string args;
    int exitCode;
  };
  for (const Case& c : std::vector<Case>{{"", 2},
                                         {DATA + "positions.epd --nodes 0", 2},
                                         {DATA + "positions.epd --jobs x", 2},
                                         {DATA + "positions.epd --frobnicate", 2},
                                         {DATA + "positions.epd --part 3/2", 2},
                                         {DATA + "positions.epd --part 1", 2},
                                         {DATA + "positions.epd --resume", 2},
                                         {DATA + "positions.epd --resume --output -", 2},
                                         {DATA + "positions.epd --html page.html", 2},
                                         {"/nonexistent/file.pgn", 2}}) {
    const std::string command = std::string(QUILLFEN_BINARY) + " analyse " + c.args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args;
  }
}

namespace {

// The annotations of a game read back, one line per move: the move, then its glyphs,
// comments (in braces) and variations, each evaluation's value as "X".
std::vector<std::string> annotationsOf(const PgnGame& game) {
  const std::regex eval("\\[%eval (?:#[+-]?\\d+|-?\\d+\\.\\d\\d)\\]");
  std::vector<std::string> out;
  auto text = [&](const PgnAnnotation& a) {
    if (a.kind != PgnAnnotation::COMMENT) return a.text;
    std::string braced(1, '{');
    braced += std::regex_replace(a.text, eval, "[%eval X]");
    braced += '}';
    return braced;
  };
  std::string before;
  for (const PgnAnnotation& a : game.before) before += text(a);
  out.push_back(before);
  for (size_t i = 0; i < game.moves.size(); ++i) {
    std::string line = game.moves[i];
    for (const PgnAnnotation& a : game.moveText[i].after) {
      line += ' ';
      line += text(a);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

// A lichess-style game: clocks, an old evaluation (replaced, not doubled), glyphs as
// "$1" and as "?!", nested variations with a comment over two lines, a comment before
// the first move, two comments after one move and a rest-of-line comment.
TEST(Analyse, KeepsCommentsClocksGlyphsAndVariations) {
  const Analysis a = analyse(DATA + "kept.pgn", "--nodes 2000 --quiet", 2);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const std::vector<PgnGame> games = parsePgn(a.output);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].tag("PlyCount"), "7");
  EXPECT_EQ(games[0].result, "1-0");
  const std::vector<std::string> expected{
      "{ A game comment }",
      "e4 { [%eval X] [%clk 0:03:00] }",
      "e5 { [%eval X] [%clk 0:02:58] }",
      "Nf3 $1 { [%eval X] [%clk 0:02:55] } (2. f4 { King's gambit } exf4 (2... d5 3. exd5))",
      "Nc6 ?! {[%eval X]}",
      "Bb5 { [%eval X] } { second comment }",
      "a6 {[%eval X] a line comment}",
      "Ba4 {[%eval X]}",
  };
  EXPECT_EQ(annotationsOf(games[0]), expected) << a.output;
  // Read again, the output gives itself back.
  const std::string again =
      (fs::temp_directory_path() / ("analyse-again-" + std::to_string(getpid()) + ".pgn")).string();
  std::ofstream(again) << a.output;
  const Analysis b = analyse(again, "--nodes 2000 --quiet", 1);
  fs::remove(again);
  EXPECT_EQ(b.output, a.output);
}

// A position where the rules end the game gets its result, not a search: mate given
// by Black (White's view: mated), stalemate, fifty moves (the side to move could reset
// the count with a pawn move), the third occurrence of a position with a queen up, and
// bishops of one colour only.
TEST(Analyse, PositionsOverByTheRulesGetTheirResult) {
  const Analysis a = analyse(DATA + "game_over.pgn", "--nodes 3000 --quiet", 1);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const std::vector<PgnGame> games = parsePgn(a.output);
  ASSERT_EQ(games.size(), 5u);
  const char* const last[] = {"#-0", "0.00", "0.00", "0.00", "0.00"};
  for (size_t g = 0; g < games.size(); ++g) {
    ASSERT_FALSE(games[g].moveText.empty());
    EXPECT_EQ(firstComment(games[g].moveText.back()), std::string("[%eval ") + last[g] + "]") << games[g].tag("Event");
  }
  // The threefold game's first occurrences of the start position are searched.
  EXPECT_NE(firstComment(games[3].moveText[3]), "[%eval 0.00]") << a.output;
}

// Black, a queen and a rook down, can move into the start position a third time: the
// search of the position after White's fourth move sees the game's moves before it.
TEST(Analyse, TheSearchSeesTheRepetitionsOfTheGame) {
  const fs::path pgn = fs::temp_directory_path() / ("analyse-repeats-" + std::to_string(getpid()) + ".pgn");
  std::ofstream(pgn) << "[Event \"r\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1\"]\n\n"
                        "1. Qd2 Ke7 2. Qd1 Ke8 3. Qd2 Ke7 4. Qd1 Ke8 *\n";
  const Analysis a = analyse(pgn.string(), "--nodes 3000 --quiet", 1);
  fs::remove(pgn);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const std::vector<PgnGame> games = parsePgn(a.output);
  ASSERT_EQ(games.size(), 1u);
  ASSERT_EQ(games[0].moveText.size(), 8u);
  // Up to there White wins: a mate, or more than five pawns.
  for (size_t i = 0; i < 6; ++i) {
    const std::string eval = firstComment(games[0].moveText[i]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(eval, m, std::regex("^\\[%eval (#\\d+|(\\d+\\.\\d\\d))\\]$"))) << i << ": " << eval;
    if (m[2].matched) {
      EXPECT_GT(std::stod(m[2]), 5.0) << i << ": " << eval;
    }
  }
  EXPECT_EQ(firstComment(games[0].moveText[6]), "[%eval 0.00]") << a.output;
  EXPECT_EQ(firstComment(games[0].moveText[7]), "[%eval 0.00]") << a.output;
  // Letting the win go by the repetition is a blunder.
  EXPECT_EQ(games[0].moveText[6].after.at(0).text, "$4") << a.output;
}

// Input the analyser cannot use in full: the problem is named on standard error in
// printable text, what can be analysed is, nothing is lost, and the exit code tells a
// run with problems (1) from one that could not be made (2).
TEST(Analyse, BadInputIsNamedAndKept) {
  const fs::path dir = fs::temp_directory_path() / ("analyse-bad-" + std::to_string(getpid()));
  fs::create_directories(dir / "folder.pgn");
  std::string random(4096, '\0');
  uint32_t seed = 12345;
  for (char& c : random) c = char((seed = seed * 1103515245 + 12345) >> 23);
  const std::string padding = "[Event \"" + std::string(200, 'e') + "\"]\n\n";
  struct Case {
    std::string name, content, args;
    int exitCode;
    std::vector<std::string> err, out;       // texts each must hold
    std::vector<std::string> outLines = {};  // when not empty: the output, line by line
  };
  const std::vector<Case> cases{
      {"illegal.pgn",
       "[Event \"x\"]\n[PlyCount \"8\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Ke8 Nf6 4. Bc4 {good} Bc5 *\n",
       "",
       1,
       {"game 1: illegal move Ke8"},
       {"[PlyCount \"8\"]", "{illegal move Ke8: not analysed from here} 3. Ke8 Nf6 4. Bc4 {good} Bc5 *"}},
      {"fen.pgn",
       "[Event \"y\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 {a comment} e5 *\n",
       "",
       1,
       {"game 1: FEN 8/8/8/8/8/8/8/8 w - - 0 1 refused"},
       {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]", "{FEN refused: not analysed} 1. e4 {a comment} e5 *"}},
      {"control.pgn",
       padding + "1. e4 Q\x1bx e5 *\n",
       "",
       1,
       {"game 1: illegal move Q?x"},
       {"{illegal move Q?x: not analysed from here} 1... Q\x1bx e5 *"}},
      {"lines.epd",
       "4k3/8/8/8/8/8/8/4K2Q w - - id \"a\";\nnot a position\n\n# a note\n8/8/8/8/8/8/8/8 w - - id \"b\";\n"
       "4k3/8/8/8/8/8/8/4K2Q b - -\n",
       "",
       1,
       {"line 2 is not a position: not a position", "line 5 is not a position: 8/8/8/8/8/8/8/8 w - - id \"b\";"},
       {},
       {"4k3/8/8/8/8/8/8/4K2Q w - - id \"a\";", "not a position error \"not a position\";", "", "# a note",
        "8/8/8/8/8/8/8/8 w - - id \"b\"; error \"not a position\";", "4k3/8/8/8/8/8/8/4K2Q b - -"}},
      {"random.pgn", random, "", 2, {"random.pgn is not a PGN or EPD file: it holds binary data"}, {}},
      {"binary", "", "--format epd", 2, {"is not a PGN or EPD file: it holds binary data"}, {}},
      {"empty.pgn", "", "", 2, {"empty.pgn is empty"}, {}},
      {"blank.epd", "\n \n", "", 2, {"blank.epd is empty"}, {}},
      {"folder.pgn", "", "", 2, {"folder.pgn is a directory"}, {}},
      {"prose.pgn", "This is a letter, not a chess game.\nRegards\n", "", 2, {"prose.pgn is not a PGN file"}, {}},
      {"prose.epd", "This is a letter, not a chess position.\n", "", 2, {"prose.epd is not an EPD file"}, {}},
  };
  for (const Case& c : cases) {
    std::string input = (dir / c.name).string();
    if (c.name == "binary")
      input = QUILLFEN_BINARY;
    else if (c.name != "folder.pgn")
      std::ofstream(input, std::ios::binary) << c.content;
    const Analysis a = analyse(input, "--nodes 1000 --quiet " + c.args, 1);
    EXPECT_EQ(a.exitCode, c.exitCode) << c.name << ": " << a.err;
    for (const std::string& text : c.err) EXPECT_NE(a.err.find(text), std::string::npos) << c.name << ": " << a.err;
    for (const std::string& text : c.out) {
      std::string flat = a.output;
      std::replace(flat.begin(), flat.end(), '\n', ' ');
      EXPECT_NE(flat.find(text), std::string::npos) << c.name << ": " << a.output;
    }
    if (!c.outLines.empty()) {
      std::vector<std::string> lines;
      std::istringstream in(a.output);
      for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find(" acd ")));
      EXPECT_EQ(lines, c.outLines) << c.name;
    }
    if (c.exitCode == 2) {
      EXPECT_EQ(a.output, "") << c.name;
    }
    for (char ch : a.err)
      EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F))
          << c.name << ": a raw control byte on standard error";
  }
  fs::remove_all(dir);
}

namespace {

// The positions a run searched, from its last progress line.
long positionsSearched(const std::string& err) {
  std::smatch m;
  if (!std::regex_search(err, m, std::regex("analyse: (\\d+)/\\1 positions, \\d+\\.\\d s\n"))) return -1;
  return std::stol(m[1]);
}

// Standard error without the progress and resume lines: the problems named.
std::string problemsIn(const std::string& err) {
  return std::regex_replace(err, std::regex("analyse: \\d+ of \\d+ \\w+ kept in .*\n|analyse: \\d+/\\d+ positions.*\n"),
                            "");
}

}  // namespace

// A run killed part-way, its last game then cut short as a kill inside a write would
// leave it, and started again with --resume: it ends with what an uninterrupted run
// writes (the graph and the page too, the same exit code and problems) and searches
// fewer positions.
// Resumed once more, it searches nothing.
TEST(Analyse, AKilledRunResumedEndsAsAnUninterruptedOne) {
  const fs::path dir = fs::temp_directory_path() / ("analyse-resume-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string input = (dir / "many.pgn").string();
  {
    std::ofstream many(input);
    for (int i = 0; i < 10; ++i) many << readText(DATA + "games.pgn") << "\n";
  }
  const Analysis full = analyse(input, "--nodes 2000", 1);
  ASSERT_EQ(full.exitCode, 1) << full.err;
  ASSERT_GT(positionsSearched(full.err), 0) << full.err;

  EngineProcess run({"analyse", input, "--nodes", "2000", "--jobs", "1", "--quiet", "--output", (dir / "out").string(),
                     "--svg", (dir / "graph.svg").string()});
  // Killed once a game and the next one's tags are there: at least one game is complete.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (readText(dir / "out").find("\n\n[") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(run.pid(), SIGKILL);
  EXPECT_EQ(run.waitExit(std::chrono::seconds(5)), std::nullopt) << "the run ended before it was killed";
  const std::string killed = readText(dir / "out");
  ASSERT_NE(killed.find("\n\n["), std::string::npos);
  ASSERT_LT(killed.size(), full.output.size());
  EXPECT_EQ(full.output.compare(0, killed.size(), killed), 0) << "games are written in input order";
  std::ofstream(dir / "out", std::ios::binary) << killed.substr(0, killed.size() - 40);

  const Analysis resumed = analyseIn(dir, input, "--nodes 2000 --resume", 1);
  EXPECT_EQ(resumed.exitCode, full.exitCode);
  EXPECT_EQ(resumed.output, full.output);
  EXPECT_EQ(resumed.svg, full.svg);
  EXPECT_EQ(resumed.html, full.html);
  EXPECT_NE(full.html.find("class=\"mate\""), std::string::npos) << "a mate read back is still one";
  EXPECT_EQ(problemsIn(resumed.err), problemsIn(full.err));
  EXPECT_GT(positionsSearched(resumed.err), 0) << resumed.err;
  EXPECT_LT(positionsSearched(resumed.err), positionsSearched(full.err)) << resumed.err;

  const Analysis again = analyseIn(dir, input, "--nodes 2000 --resume", 1);
  EXPECT_EQ(again.output, full.output);
  EXPECT_EQ(again.svg, full.svg);
  EXPECT_EQ(again.html, full.html);
  EXPECT_NE(again.err.find("analyse: 40 of 40 games kept in"), std::string::npos) << again.err;
  EXPECT_EQ(positionsSearched(again.err), -1) << "nothing to search, no progress";
  fs::remove_all(dir);
}

// EPD lines of a part of the file: a line cut short, and a line that is not the answer
// to the input's line in its place, end what is kept; the rest is analysed again.
TEST(Analyse, AResumedEpdPartKeepsOnlyTheCompleteMatchingLines) {
  const fs::path dir = fs::temp_directory_path() / ("analyse-resume-epd-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string args = "--nodes 2000 --part 2/3";
  const Analysis full = analyse(DATA + "positions.epd", args, 2);
  ASSERT_EQ(full.exitCode, 0) << full.err;
  std::vector<std::string> lines;
  std::istringstream in(full.output);
  for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
  ASSERT_EQ(lines.size(), 8u);
  struct Case {
    std::string left;
    size_t kept;
  };
  const std::string other = "8/8/8/8/8/8/8/K1k5 w - - acd 1; acn 1; ce 0;\n";
  for (const Case& c : std::vector<Case>{{lines[0] + lines[1] + lines[2].substr(0, 20), 2},
                                         {lines[0] + other + lines[2], 1},
                                         {other + lines[1], 0},
                                         {full.output, 8}}) {
    std::ofstream(dir / "out", std::ios::binary) << c.left;
    const Analysis resumed = analyseIn(dir, DATA + "positions.epd", args + " --resume", 2);
    EXPECT_EQ(resumed.output, full.output) << c.left;
    EXPECT_NE(resumed.err.find("analyse: " + std::to_string(c.kept) + " of 8 lines kept"), std::string::npos)
        << resumed.err;
  }
  fs::remove_all(dir);
}

// On a terminal the progress is a bar redrawn in place, ended by a line break.
TEST(Analyse, OnATerminalTheProgressIsABar) {
  const fs::path out = fs::temp_directory_path() / ("analyse-bar-" + std::to_string(getpid()) + ".epd");
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string binary = QUILLFEN_BINARY, input = DATA + "positions.epd";
    execl(binary.c_str(), binary.c_str(), "analyse", input.c_str(), "--nodes", "2000", "--output", out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (char buffer[512]; std::chrono::steady_clock::now() < deadline;) {
    pollfd fd{terminal, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // the terminal's other side is closed: the run has ended
    shown.append(buffer, size_t(n));
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  fs::remove(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("\ranalyse [####################] 24/24 lines, 24/24 positions, "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" taken\r\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("analyse: "), std::string::npos) << "a plain line on a terminal: " << shown;
}

// A mate in one missed (and one let in), a queen left en prise, a game with no mistake
// and the queen's game with the annotator's "$1" on the blunder: the blunders get "$4"
// and the engine's line from the position before them with its evaluation; the moves
// after them, the clean game and the annotated move no mark (the annotator's stays);
// each side's counts in the tags after the Annotator. Analysed again, the output gives
// itself back (the marks kept, not doubled; the tags replaced).
TEST(Analyse, BlundersMarkedWithTheBetterLineAndCounted) {
  const Analysis a = analyse(DATA + "marks.pgn", "--nodes 20000 --quiet", 2);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const std::vector<PgnGame> games = parsePgn(a.output);
  ASSERT_EQ(games.size(), 4u);
  const std::regex better[] = {std::regex("^\\(1\\. Qxd8# \\{\\[%eval #1\\]\\}\\)$"),
                               std::regex("^\\(1\\. \\S+ \\{\\[%eval \\d+\\.\\d\\d\\]\\}( \\S+)+\\)$")};
  for (size_t g = 0; g < 2; ++g) {
    const std::vector<PgnAnnotation>& blunder = games[g].moveText[0].after;
    ASSERT_EQ(blunder.size(), 3u) << a.output;
    EXPECT_EQ(blunder[0].text, "$4");
    EXPECT_EQ(blunder[2].kind, PgnAnnotation::VARIATION);
    EXPECT_TRUE(std::regex_match(blunder[2].text, better[g])) << blunder[2].text;
    EXPECT_EQ(games[g].moveText[1].after.size(), 1u) << "the reply is not marked: " << a.output;
  }
  EXPECT_NE(a.output.find("1. Qd4 $4 {[%eval -"), std::string::npos) << a.output;
  for (const PgnMoveText& move : games[2].moveText) EXPECT_EQ(move.after.size(), 1u) << a.output;
  ASSERT_EQ(games[3].moveText[0].after.size(), 2u) << a.output;
  EXPECT_EQ(games[3].moveText[0].after[0].text, "$1");

  const char* const counts[] = {"Inaccuracies", "Mistakes", "Blunders"};
  for (size_t g = 0; g < games.size(); ++g) {
    const auto& tags = games[g].tags;
    ASSERT_GE(tags.size(), 9u);
    EXPECT_EQ(tags[tags.size() - 9].first, "Annotator");
    for (size_t side = 0; side < 2; ++side)
      for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(tags[tags.size() - 8 + 4 * side + k].first,
                  (side ? "Black" : "White") + std::string(k < 3 ? counts[k] : "ACPL"));
    // The counts are the engine's, its mark written or not.
    EXPECT_EQ(games[g].tag("WhiteBlunders"), g == 2 ? "0" : "1");
    EXPECT_EQ(games[g].tag("BlackBlunders") + games[g].tag("WhiteMistakes") + games[g].tag("BlackMistakes") +
                  games[g].tag("WhiteInaccuracies") + games[g].tag("BlackInaccuracies"),
              "00000");
  }
  EXPECT_EQ(games[0].tag("WhiteACPL"), "2000");  // from a mate for White to one for Black, each capped
  EXPECT_EQ(games[0].tag("BlackACPL"), "0");
  EXPECT_LT(std::stoi(games[2].tag("WhiteACPL")), 50);
  EXPECT_EQ(games[3].tag("WhiteACPL"), games[1].tag("WhiteACPL"));

  const fs::path again = fs::temp_directory_path() / ("analyse-marks-" + std::to_string(getpid()) + ".pgn");
  std::ofstream(again) << a.output;
  EXPECT_EQ(analyse(again.string(), "--nodes 20000 --quiet", 1).output, a.output);

  // A PGN reader sees the same: glyphs, the line as a variation with its evaluation, the tags.
  const std::string pythonChess = QUILLFEN_SHARED_DATA "/../tools/python-chess";
  const std::string python = "PYTHONPATH=" + pythonChess + " python3";
  if (!fs::exists(pythonChess) || std::system((python + " -c 'import chess.pgn' 2>/dev/null").c_str()) != 0) {
    fs::remove(again);
    GTEST_SKIP() << "python-chess is not at " << pythonChess;
  }
  const fs::path script = again.string() + ".py";
  std::ofstream(script)
      << "import sys, chess.pgn\n"
         "f = open(sys.argv[1])\n"
         "while (g := chess.pgn.read_game(f)) is not None:\n"
         "  h = g.headers\n"
         "  print(len(g.errors), h['WhiteBlunders'], h['BlackBlunders'], h['WhiteACPL'])\n"
         "  for n in g.mainline():\n"
         "    assert n.eval() is not None\n"
         "    if n.nags or len(n.parent.variations) > 1:\n"
         "      print(n.san(), sorted(n.nags), *[(v.san(), v.eval().white().is_mate(),\n"
         "            v.eval().white().score(mate_score=100000) > 300) for v in n.parent.variations[1:]])\n";
  const fs::path result = again.string() + ".out";
  const int status =
      std::system((python + " " + script.string() + " " + again.string() + " > " + result.string()).c_str());
  EXPECT_EQ(status, 0);
  const std::string read = readText(result);
  fs::remove(again);
  fs::remove(script);
  fs::remove(result);
  const std::string& queenLine = games[1].moveText[0].after[2].text;
  const std::string queenAcpl = games[1].tag("WhiteACPL");
  EXPECT_EQ(read, "0 1 0 2000\nKf1 [4] ('Qxd8#', True, True)\n0 1 0 " + queenAcpl + "\nQd4 [4] ('" +
                      queenLine.substr(4, queenLine.find(' ', 4) - 4) + "', False, True)\n0 0 0 " +
                      games[2].tag("WhiteACPL") + "\n0 1 0 " + queenAcpl + "\nQd4 [1]\n");
}
