// What an analysing GUI asks of the engine beyond playing: a mate search, the perft
// count per move, and the true score of an analysis.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/notation.h"
#include "board/position.h"
#include "support/uci_client.h"

using namespace std::chrono_literals;
using namespace uci_client;

namespace {

// The mate number of the last line with a score, or 0.
int lastMateNumber(const Lines& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const size_t at = it->find(" score mate ");
    if (at != std::string::npos) return std::stoi(it->substr(at + 12));
    if (it->find(" score cp ") != std::string::npos) return 0;
  }
  return 0;
}

}  // namespace

// "go mate N" answers on its own once it has proven a mate within N moves.
TEST(UciAnalysis, MateSearchAnswersOnceTheMateIsProven) {
  const struct {
    const char* fen;
    int mate;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1}, {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 2},
      {"7k/8/8/5K2/8/8/8/6R1 w - - 0 1", 3},    {"8/4k3/8/8/8/8/8/1R4KR w - - 0 1", 4},
      {"8/8/4k3/8/8/8/8/1R4KR w - - 0 1", 5},
  };
  UciEngine e;
  for (const auto& c : cases) {
    e.send("ucinewgame");
    const Lines lines = e.go(std::string("fen ") + c.fen, "mate " + std::to_string(c.mate), 60s);
    ASSERT_FALSE(lines.empty()) << c.fen << ": no answer without stop";
    const int m = lastMateNumber(lines);
    EXPECT_GE(m, 1) << c.fen;
    EXPECT_LE(m, c.mate) << c.fen;
    const Position pos(c.fen);
    const Move best = legalMoveFromText(bestMoveOf(lines), pos);
    ASSERT_TRUE(best) << c.fen << " " << lines.back();
    if (c.mate == 1) {
      Position after(&pos);
      after.makeMove(best);
      EXPECT_EQ(after.gameResult(), RESULT_MATE) << c.fen;
    }
  }
}

TEST(UciAnalysis, GoPerftCountsEachMoveAndTheTotal) {
  UciEngine e;
  e.send("position startpos");
  e.send("go perft 5");
  const Lines lines = e.until("Nodes searched", 60s);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[20], "");
  EXPECT_EQ(lines[21], "Nodes searched: 4865609");
  uint64_t sum = 0;
  const Position start;
  for (int i = 0; i < 20; ++i) {
    const std::string& l = lines[size_t(i)];
    ASSERT_EQ(l.substr(4, 2), ": ") << l;
    EXPECT_TRUE(legalMoveFromText(l.substr(0, 4), start)) << l;
    sum += std::stoull(l.substr(6));
  }
  EXPECT_EQ(sum, 4865609u);
  // No best move follows.
  const Lines after = e.sync();
  EXPECT_EQ(after.size(), 1u) << after.front();
}

// An analysis scores a draw as a draw, whatever the contempt.
TEST(UciAnalysis, AnalyseModeSwitchesContemptOff) {
  UciEngine e({"setoption name Contempt value 100"});
  const std::string bareKings = "fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1";
  auto scoreLine = [&] {
    const Lines lines = e.go(bareKings, "depth 3");
    return lines.size() < 2 ? std::string() : lines[lines.size() - 2];
  };
  EXPECT_NE(scoreLine().find(" score cp -100 "), std::string::npos);
  e.send("setoption name UCI_AnalyseMode value true");
  EXPECT_NE(scoreLine().find(" score cp 0 "), std::string::npos);
  e.send("setoption name UCI_AnalyseMode value false");
  EXPECT_NE(scoreLine().find(" score cp -100 "), std::string::npos);
}

// A repetition inside the search is a draw at once, but a position the game has already
// seen is drawn only at its third occurrence: a lost side cannot score a draw by going
// back to it once.
TEST(UciAnalysis, GamePositionsDrawOnlyAtTheirThirdOccurrence) {
  const std::string lost = "fen 8/7k/2K5/8/8/4R3/8/8 b - - 0 1 moves", cycle = " h7h8 c6d7 h8h7 d7c6";
  const struct {
    std::string position;
    bool draw;
  } cases[] = {
      {lost + cycle, false},                                    // h7h8 would meet its position a second time
      {lost + cycle + cycle, true},                             // ... and here a third time
      {"fen 5rk1/5p1p/5Q2/8/8/q7/1r3PPP/6K1 w - - 0 1", true},  // perpetual check from a new root
  };
  UciEngine e({"setoption name UCI_AnalyseMode value true"});  // a draw scores 0
  for (const auto& c : cases) {
    e.send("ucinewgame");
    const Lines lines = e.go(c.position, "depth 12");
    auto scored = std::find_if(lines.rbegin(), lines.rend(),
                               [](const std::string& l) { return l.find(" score ") != std::string::npos; });
    ASSERT_NE(scored, lines.rend()) << c.position << ": no score";
    const std::string& last = *scored;
    const size_t at = last.find(" score cp ");
    const int cp = at == std::string::npos ? 0 : std::stoi(last.substr(at + 10));
    if (c.draw)
      EXPECT_TRUE(at != std::string::npos && cp == 0) << c.position << ": " << last;
    else
      EXPECT_TRUE(at == std::string::npos ? last.find(" score mate -") != std::string::npos : cp < -1000)
          << c.position << ": " << last;
  }
}
