#include "search/search.h"

#include <gtest/gtest.h>
#include <time.h>

#include <iostream>
#include <sstream>
#include <thread>

#include "board/notation.h"
#include "board/position.h"
#include "eval/draw.h"
#include "eval/evaluate.h"
#include "frontend/reporters.h"
#include "search/transposition_table.h"
#include "support/capture_cout.h"

namespace {

// The reporters of the UCI front end and of the console tools: the lines the tests read.
uci::UCIReporter uciText;
engine::MessageReporter messages;

struct Result {
  Move move;
  Value score;
  uint64_t nodes;
  std::string output;
};

// One search of `fen` to `depth` by the engine `s`, on one thread and an empty table.
Result searchWith(Search& s, const std::string& fen, int depth) {
  helperCount = 0;  // one thread: the node counts are then reproducible
  transpositionTable.clear();
  Position pos(fen);
  s.perSearchReset();
  s.timeManager.initialise({.mode = TIME_DEPTH, .depth = depth});
  CaptureCout out;
  ValuedMove r = s.think(pos);
  return {moveOf(r), scoreOf(r), s.nodes, out.text()};
}

// The same by a new engine.
Result searchDepth(const std::string& fen, int depth, bool uci = true) {
  auto s = std::make_unique<Search>();
  s->reporter = uci ? static_cast<SearchReporter*>(&uciText) : &messages;
  s->newGameReset();
  return searchWith(*s, fen, depth);
}

// Processor time of this process (all its threads), in microseconds.
int64_t processCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

std::string lastInfo(const std::string& output) {
  std::istringstream lines(output);
  std::string line, last;
  while (std::getline(lines, line))
    if (line.rfind("info depth", 0) == 0 && line.find(" pv ") != std::string::npos) last = line;
  return last;
}

// Independent check by exhaustive search: can the side to move force mate within n moves?
bool forcesMate(const Position& pos, int n) {
  Position node(&pos);
  node.copyAttackData(pos);
  node.generateLegal();
  for (int i = 0; i < node.moveCount - 1; ++i) {
    Position child(&node);
    child.makeMove(moveOf(node.moves[i]));
    if (child.gameResult() == RESULT_MATE) return true;
    if (n == 1 || child.gameResult() == RESULT_DRAW) continue;
    child.generateLegal();
    bool allReplies = child.moveCount > 1;
    for (int j = 0; allReplies && j < child.moveCount - 1; ++j) {
      Position reply(&child);
      reply.makeMove(moveOf(child.moves[j]));
      allReplies = reply.gameResult() != RESULT_DRAW && forcesMate(reply, n - 1);
    }
    if (allReplies) return true;
  }
  return false;
}

}  // namespace

TEST(Search, FindsMatesAndReportsMateNumbers) {
  struct Case {
    const char* fen;
    const char* move;  // nullptr: any move
    int mate;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 1},
      {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", nullptr, 2},
      {"7k/8/8/5K2/8/8/8/6R1 w - - 0 1", nullptr, 3},
      {"8/6k1/8/8/8/8/R7/1R4K1 w - - 0 1", nullptr, 3},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", 2},
      // The side to move is mated next move whatever it does.
      {"6k1/5ppp/8/8/7P/r7/1r6/7K w - - 0 1", nullptr, -1},
  };
  for (const auto& c : cases) {
    Result r = searchDepth(c.fen, 8);
    if (c.move) {
      EXPECT_EQ(moveToText(r.move), c.move) << c.fen;
    }
    if (c.mate > 0) {
      Position pos(c.fen);
      EXPECT_TRUE(forcesMate(pos, c.mate)) << c.fen;
      if (c.mate > 1) {
        EXPECT_FALSE(forcesMate(pos, c.mate - 1)) << c.fen;
      }
      Position after(&pos);
      after.makeMove(r.move);
      EXPECT_TRUE(after.gameResult() == RESULT_MATE || c.mate > 1) << c.fen;
    }
    std::string info = lastInfo(r.output);
    EXPECT_NE(info.find(" score mate " + std::to_string(c.mate) + " "), std::string::npos) << c.fen << "\n" << info;
  }
}

TEST(Search, NoLegalMoveOneLegalMoveAndDepthZero) {
  Result stalemate = searchDepth("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 5);
  EXPECT_EQ(stalemate.move, MOVE_NONE);
  EXPECT_NE(stalemate.output.find("No valid move!"), std::string::npos);

  Result forced = searchDepth("7k/8/8/8/8/8/6q1/7K w - - 0 1", 10);
  EXPECT_EQ(moveToText(forced.move), "h1g2");
  EXPECT_NE(forced.output.find("Only one valid move!"), std::string::npos);
  EXPECT_GT(forced.nodes, 0u);  // under a depth limit it is searched like any position

  Result zero = searchDepth(Position::START_FEN, 0);
  EXPECT_EQ(zero.move, MOVE_NONE);
  EXPECT_EQ(zero.output, "info score cp 0\n");
}

// Iterative deepening ends at depth 128, one more than the table's depth byte holds.
TEST(Search, TheLastIterationStoresTheDeepestTableDepth) {
  const char* fen = "7k/8/6K1/8/8/8/8/1Q6 w - - 0 1";  // mate in one: every iteration is quick
  Result r = searchDepth(fen, 128);
  EXPECT_EQ(moveToText(r.move), "b1b8");
  Position pos(fen);
  TTEntry copy{};
  TTEntry* slot = nullptr;
  ASSERT_TRUE(transpositionTable.probe(pos.hashKey, copy, slot));
  EXPECT_EQ(copy.depth(), MAX_PLY);
}

TEST(Search, DrawsScoreTheDrawValue) {
  // Bare kings: every line is a draw by material, worth -contempt to the side at the root.
  EXPECT_EQ(searchDepth("8/8/4k3/8/8/4K3/8/8 w - - 0 1", 6).score, 0);
  int16_t saved = contempt;
  contempt = 20;
  EXPECT_EQ(searchDepth("8/8/4k3/8/8/4K3/8/8 w - - 0 1", 6).score, -20);
  contempt = saved;
}

TEST(Search, DrawValuesFollowTheRootSideFromSearchToSearch) {
  // A rook-pawn ending the defender holds: every position is worth -contempt to the side
  // at the root. The same engine searches it with White to move, then after White's king
  // move with Black to move: the second search's leaves were the first one's, with the
  // other side at the root.
  int16_t saved = contempt;
  contempt = 20;
  auto s = std::make_unique<Search>();
  s->newGameReset();
  EXPECT_EQ(searchWith(*s, "7k/8/7P/8/8/8/8/K7 w - - 0 1", 2).score, -20);
  EXPECT_EQ(searchWith(*s, "7k/8/7P/8/8/8/8/1K6 b - - 1 1", 1).score, -20);
  contempt = saved;
}

TEST(Search, IsDeterministic) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  Result a = searchDepth(fen, 7);
  Result b = searchDepth(fen, 7);
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.move, b.move);
  EXPECT_EQ(a.score, b.score);
  EXPECT_GT(a.nodes, 1000u);
}

TEST(Search, SearchMovesRestrictTheRoot) {
  helperCount = 0;
  Position pos;
  auto s = std::make_unique<Search>();
  s->searchMoves = {textToMove("a2a3", pos), textToMove("h2h3", pos)};
  s->timeManager.initialise({.mode = TIME_DEPTH, .depth = 4});
  CaptureCout out;
  Move m = moveOf(s->think(pos));
  EXPECT_TRUE(moveToText(m) == "a2a3" || moveToText(m) == "h2h3") << moveToText(m);
  EXPECT_EQ(s->rootMoveCount, 2);
}

TEST(Search, StopFlagEndsADeepSearchAtOnce) {
  helperCount = 0;
  Position pos;
  auto s = std::make_unique<Search>();
  s->timeManager.initialise({.mode = TIME_INFINITE, .movesToGo = 1});
  CaptureCout out;
  ValuedMove result = 0;
  std::thread t([&] { result = s->think(pos); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The processor time the search spends after the flag, which a busy machine does not
  // stretch: it must stay below the 100 ms the engine keeps back per move for lag (the
  // least MoveOverhead), or a stopped search could lose on time. An infinite search that
  // ignored the flag would not end at all.
  const int64_t cpuBefore = processCpuMicroseconds();
  s->stop = true;
  t.join();
  EXPECT_LT(processCpuMicroseconds() - cpuBefore, 100'000);
  Move m = moveOf(result);
  EXPECT_TRUE(pos.isPseudoLegal(m) && pos.isLegalByTrial(m)) << moveToText(m);
}

// With helpers every thread counts its own nodes; the lines print their sum, and a node
// limit applies to it.
TEST(Search, WithHelpersThePrintedNodesAreTheSumOfEveryThread) {
  auto s = std::make_unique<Search>();
  s->reporter = &uciText;
  s->newGameReset();
  transpositionTable.clear();
  helperCount = 3;
  const Position pos("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3KB1R w KQ - 0 9");
  const SearchLimits limits[] = {{.mode = TIME_DEPTH, .depth = 10}, {.mode = TIME_NODES, .nodes = 400000}};
  for (const SearchLimits& limit : limits) {
    s->perSearchReset();
    s->timeManager.initialise(limit);
    CaptureCout out;
    s->think(pos);
    const std::string line = lastInfo(out.text());
    const size_t at = line.find(" nodes ");
    ASSERT_NE(at, std::string::npos) << out.text();
    ASSERT_EQ(s->helpers.size(), 3);
    uint64_t sum = s->nodes;
    for (int i = 0; i < s->helpers.size(); ++i) {
      EXPECT_GT(helperNodes(s->helpers.slot(i).block).load(), 0u);
      sum += helperNodes(s->helpers.slot(i).block).load();
    }
    EXPECT_EQ(std::stoull(line.substr(at + 7)), sum) << line;
    EXPECT_EQ(s->totalNodes(), sum);
    if (limit.mode == TIME_NODES) {
      EXPECT_GE(sum, 400000u);
      EXPECT_LT(sum, 500000u);  // the main thread looks at the sum ever more often near the limit
    }
  }
  helperCount = 0;
}

TEST(Search, InfoLinesAndScores) {
  EXPECT_EQ(mateNumber(31999), 1);
  EXPECT_EQ(mateNumber(31997), 2);
  EXPECT_EQ(mateNumber(-31996), -2);
  EXPECT_EQ(mateNumber(-31998), -1);
}

TEST(Search, AspirationWindowWidens) {
  // 35 +- 20, result 80: the next window is (35, 100) with delta 30.
  AspirationWindow w = widenWindow({15, 55, 20}, 80);
  EXPECT_EQ(w.alpha, 35);
  EXPECT_EQ(w.beta, 100);
  EXPECT_EQ(w.delta, 30);
  w = widenWindow({15, 55, 20}, -10);
  EXPECT_EQ(w.alpha, -30);
  EXPECT_EQ(w.beta, 35);
  w = widenWindow({15, 55, 20}, 31000);
  EXPECT_EQ(w.alpha, -VALUE_MATE);
  EXPECT_EQ(w.beta, VALUE_MATE);
}

TEST(Search, ReductionTable) {
  EXPECT_EQ(Reduction[3][2], 0);
  EXPECT_EQ(Reduction[5][5], 1);
  EXPECT_EQ(Reduction[8][8], 2);
  EXPECT_EQ(Reduction[20][20], 4);
  EXPECT_EQ(Reduction[63][63], 9);
  EXPECT_EQ(Reduction[0][40], 0);
}
