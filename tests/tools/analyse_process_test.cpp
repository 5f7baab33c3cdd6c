#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "board/position.h"
#include "board/san.h"
#include "engine/initialize.h"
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
  std::string output, svg, err;
};

// Runs "quillfen analyse" with the arguments on `jobs` worker processes.
Analysis analyse(const std::string& input, const std::string& limits, int jobs) {
  const fs::path dir = fs::temp_directory_path() / ("analyse-" + std::to_string(getpid()) + "-" + std::to_string(jobs));
  fs::create_directories(dir);
  const std::string command = std::string(QUILLFEN_BINARY) + " analyse " + input + " " + limits + " --jobs " +
                              std::to_string(jobs) + " --output " + (dir / "out").string() + " --svg " +
                              (dir / "graph.svg").string() + " 2> " + (dir / "err").string();
  Analysis a;
  const int status = std::system(command.c_str());
  a.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  a.output = readText(dir / "out");
  a.svg = readText(dir / "graph.svg");
  a.err = readText(dir / "err");
  fs::remove_all(dir);
  return a;
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Games with comments, variations, glyphs, a position set up by FEN and a Chess960
// game with castlings: one eval comment after every move of the main line, the same
// from one worker as from four.
TEST(Analyse, PgnGamesAnnotatedAlikeByOneAndFourWorkers) {
  const Analysis one = analyse(DATA + "games.pgn", "--nodes 3000", 1);
  const Analysis four = analyse(DATA + "games.pgn", "--nodes 3000", 4);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(four.exitCode, 0) << four.err;
  EXPECT_EQ(one.output, four.output);
  EXPECT_EQ(one.svg, four.svg);
  // The third game's second move is not legal: the game stops there, and says so.
  EXPECT_NE(one.err.find("game 3: illegal move exf6??"), std::string::npos) << one.err;
  EXPECT_NE(one.err.find("positions"), std::string::npos) << "no progress line";

  // Read back: the main lines as the input has them, each move followed by its comment.
  std::vector<PgnGame> games = parsePgn(one.output);
  ASSERT_EQ(games.size(), 4u);
  const size_t moves[] = {28, 7, 1, 12};
  for (size_t g = 0; g < games.size(); ++g) EXPECT_EQ(games[g].moves.size(), moves[g]) << g;
  EXPECT_EQ(games[0].tag("Black"), "Beta \"B\"");
  EXPECT_EQ(games[1].moves.back(), "Qxf7#");
  EXPECT_EQ(games[2].moves[0], "O-O-O");
  EXPECT_EQ(games[2].result, "*");
  EXPECT_EQ(games[3].moves[8], "O-O");

  const std::regex token("\\{\\[%eval (?:#[+-]?\\d+|-?\\d+\\.\\d\\d)\\]\\}|\\{|\\d+\\.(?:\\.\\.)?|[^\\s{]+");
  size_t game = 0, pending = 0, comments = 0;
  for (std::string line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(one.output);
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }()) {
    if (line.empty() || line[0] == '[') continue;
    for (std::sregex_iterator it(line.begin(), line.end(), token), end; it != end; ++it) {
      const std::string t = it->str();
      if (t.rfind("{[%eval ", 0) == 0) {
        EXPECT_EQ(pending, 1u) << "a comment without its move: " << line;
        pending = 0;
        ++comments;
      } else if (t == "{") {
        ADD_FAILURE() << "a comment that is no evaluation: " << line;
      } else if (t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*") {
        EXPECT_EQ(comments, moves[game]) << "game " << game;
        ++game;
        comments = 0;
      } else if (!std::isdigit(static_cast<unsigned char>(t[0]))) {
        EXPECT_EQ(pending, 0u) << "a move without a comment: " << t;
        pending = 1;
      }
    }
  }
  EXPECT_EQ(game, 4u);
  // The mate in the second game is White's: mate in one before it, mate given after it.
  std::string flat = one.output;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  EXPECT_NE(flat.find("3... Nf6 {[%eval #1]} 4. Qxf7# {[%eval #+0]} 1-0"), std::string::npos) << one.output;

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
                                         {"/nonexistent/file.pgn", 1}}) {
    const std::string command = std::string(QUILLFEN_BINARY) + " analyse " + c.args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args;
  }
}
