#include "tools/move_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/san.h"

namespace {

constexpr int MATE_IN_2 = VALUE_MATE - 3;  // for the side to move
constexpr int MATED_IN_2 = -VALUE_MATE + 4;
constexpr ScoredPosition MATED{-VALUE_MATE, true, 0};  // the game is over: the side to move is mated
constexpr ScoredPosition STALEMATE{0, true, 0};

// A line from the FEN with its SAN moves, and its positions' results as given.
AnalysisLine lineOf(const std::string& fen, const std::vector<std::string>& san) {
  AnalysisLine line{.fen = fen};
  engine::Game game;
  setUpGame(game, line);
  for (const std::string& text : san) {
    const Move m = sanToMove(text, game.head());
    EXPECT_NE(m, MOVE_NONE) << text;
    line.moves.push_back(m);
    line.san.push_back(text);
    game.play(m);
  }
  return line;
}

std::vector<Move> movesOf(const AnalysisLine& line, int ply, const std::vector<std::string>& san) {
  engine::Game game;
  setUpGame(game, line, ply);
  std::vector<Move> out;
  for (const std::string& text : san) {
    out.push_back(sanToMove(text, game.head()));
    if (out.back() != MOVE_NONE) game.play(out.back());
  }
  return out;
}

}  // namespace

TEST(MoveMarks, ExpectedScoreOfResults) {
  EXPECT_EQ(expectedScore(MATED), 0.0);
  EXPECT_EQ(expectedScore(STALEMATE), 500.0);
  EXPECT_EQ(expectedScore({0, false, 78}), 500.0);
  EXPECT_EQ(expectedScore({MATE_IN_2, false, 20}), 1000.0);
  EXPECT_EQ(expectedScore({MATED_IN_2, false, 20}), 0.0);
  // More material left makes the same lead less sure.
  EXPECT_LT(expectedScore({200, false, 78}), expectedScore({200, false, 40}));
}

// Before: the mover's view; after: the opponent's. The drops of the expected score
// (permille): 0 -> 0 none; 50 -> 0 about 95; 100 -> 0 about 184; 150 -> 0 about 265;
// 200 -> 0 about 333 with all material, 251 with 10 pawns' worth, 401 with 40.
TEST(MoveMarks, MarkFromTheDropOfTheExpectedScore) {
  struct Case {
    ScoredPosition before, after;
    int legalMoves;
    MoveMark mark;
  };
  const Case cases[] = {
      {{0, false, 78}, {0, false, 78}, 20, MoveMark::NONE},
      {{50, false, 78}, {0, false, 78}, 20, MoveMark::NONE},
      {{100, false, 78}, {0, false, 78}, 20, MoveMark::INACCURACY},
      {{150, false, 78}, {0, false, 78}, 20, MoveMark::MISTAKE},
      {{200, false, 78}, {0, false, 78}, 20, MoveMark::BLUNDER},
      {{0, false, 78}, {-300, false, 78}, 20, MoveMark::NONE},  // a gain
      // Each score is read with the material of its own position.
      {{200, false, 10}, {0, false, 78}, 20, MoveMark::MISTAKE},
      {{200, false, 40}, {0, false, 78}, 20, MoveMark::BLUNDER},
      {{300, false, 78}, {-200, false, 78}, 20, MoveMark::NONE},
      {{300, false, 78}, {-200, false, 10}, 20, MoveMark::INACCURACY},
      // The only legal move is never marked.
      {{200, false, 78}, {0, false, 78}, 1, MoveMark::NONE},
      {{MATE_IN_2, false, 20}, {0, false, 20}, 1, MoveMark::NONE},
      // A mate kept (given, or still coming) is not marked; one let go is.
      {{MATE_IN_2, false, 20}, MATED, 3, MoveMark::NONE},
      {{MATE_IN_2, false, 20}, {MATED_IN_2 - 10, false, 20}, 3, MoveMark::NONE},
      {{MATE_IN_2, false, 20}, {0, false, 20}, 3, MoveMark::BLUNDER},
      {{MATE_IN_2, false, 20}, {-160, false, 20}, 3, MoveMark::MISTAKE},
      // A win given away by stalemate; a mate let in from equality; mated either way.
      {{900, false, 40}, STALEMATE, 30, MoveMark::BLUNDER},
      {{0, false, 78}, {MATE_IN_2, false, 78}, 30, MoveMark::BLUNDER},
      {{MATED_IN_2, false, 40}, {MATE_IN_2 + 2, false, 40}, 2, MoveMark::NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(markOf(c.before, c.after, c.legalMoves), c.mark)
        << c.before.score << "/" << c.before.material << " -> " << c.after.score << "/" << c.after.material
        << (c.after.terminal ? " (over)" : "") << ", " << c.legalMoves << " legal";
}

TEST(MoveMarks, CentipawnLossCapsScores) {
  struct Case {
    ScoredPosition before, after;
    int loss;
  };
  const Case cases[] = {
      {{100, false, 78}, {-50, false, 78}, 50},
      {{100, false, 78}, {-150, false, 78}, 0},
      {{MATE_IN_2, false, 20}, {-200, false, 20}, 800},
      {{1500, false, 40}, {-1200, false, 40}, 0},
      {{MATE_IN_2, false, 20}, MATED, 0},
      {{0, false, 78}, {MATE_IN_2, false, 78}, 1000},
      {{MATE_IN_2, false, 20}, {MATE_IN_2, false, 20}, 2000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(centipawnLoss(c.before, c.after), c.loss) << c.before.score << " -> " << c.after.score;
}

// White misses the mate in one and lets Black mate instead; Black mates. The better
// line is the engine's, as far as it is legal and at most six moves long.
TEST(MoveMarks, GameJudgedMoveByMove) {
  const AnalysisLine mate = lineOf("3q2k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1", {"Kf1", "Qxd1#"});
  std::vector<PositionAnalysis> results(3);
  results[0] = {.score = VALUE_MATE - 1, .pv = movesOf(mate, 0, {"Qxd8#", "Kh2"})};  // Kh2 after a mate: not legal
  results[1] = {.score = VALUE_MATE - 1, .pv = movesOf(mate, 1, {"Qxd1#"})};
  results[2] = {.terminal = true, .score = -VALUE_MATE, .pv = {}};
  GameJudgement judged = judgeGame(mate, results.data());
  ASSERT_EQ(judged.moves.size(), 2u);
  EXPECT_EQ(judged.moves[0].mark, MoveMark::BLUNDER);
  EXPECT_EQ(judged.moves[0].betterLine, std::vector<std::string>{"Qxd8#"});
  EXPECT_EQ(judged.moves[1].mark, MoveMark::NONE);
  EXPECT_TRUE(judged.moves[1].betterLine.empty());
  EXPECT_EQ(judged.white.blunders, 1);
  EXPECT_EQ(judged.white.acpl(), 2000);
  EXPECT_EQ(judged.black.blunders + judged.black.mistakes + judged.black.inaccuracies, 0);
  EXPECT_EQ(judged.black.acpl(), 0);

  // From the start: 1. e4 (an inaccuracy by these scores) a6 (a blunder) 2. d4 (fine).
  const AnalysisLine opening = lineOf(Position::START_FEN, {"e4", "a6", "d4"});
  results.assign(4, {});
  results[0] = {.score = 100, .pv = movesOf(opening, 0, {"d4", "d5", "c4", "e6", "Nc3", "Nf6", "Bg5", "Be7"})};
  results[1] = {.score = 0, .pv = movesOf(opening, 1, {"e5", "Nf3"})};
  results[2] = {.score = 200, .pv = {}};
  results[3] = {.score = -200, .pv = {}};
  judged = judgeGame(opening, results.data());
  ASSERT_EQ(judged.moves.size(), 3u);
  EXPECT_EQ(judged.moves[0].mark, MoveMark::INACCURACY);
  EXPECT_TRUE(judged.moves[0].betterLine.empty()) << "no line after an inaccuracy";
  EXPECT_EQ(judged.moves[1].mark, MoveMark::BLUNDER);
  EXPECT_EQ(judged.moves[1].betterLine, (std::vector<std::string>{"e5", "Nf3"}));
  EXPECT_EQ(judged.moves[2].mark, MoveMark::NONE);
  EXPECT_EQ(judged.white.inaccuracies, 1);
  EXPECT_EQ(judged.white.moves, 2);
  EXPECT_EQ(judged.white.acpl(), 50);  // (100 + 0) / 2
  EXPECT_EQ(judged.black.blunders, 1);
  EXPECT_EQ(judged.black.acpl(), 200);

  results[0].score = 400;  // now a blunder: its line, cut at six moves
  judged = judgeGame(opening, results.data());
  EXPECT_EQ(judged.moves[0].betterLine, (std::vector<std::string>{"d4", "d5", "c4", "e6", "Nc3", "Nf6"}));
}
