// One search of a game's head, as the tools run it: what the result tells besides the
// move, and that the search sees the game's moves.
#include "engine/search_once.h"

#include <gtest/gtest.h>

#include "board/notation.h"
#include "search/search.h"

namespace {

struct Quiet : SearchReporter {};

void play(engine::Game& game, std::initializer_list<const char*> moves) {
  for (const char* text : moves) game.play(legalMoveFromText(text, game.head()));
}

}  // namespace

TEST(SearchOnce, TellsDepthNodesTheContinuedLineAndTheStatistics) {
  Quiet quiet;
  engine::Session session(quiet);
  helperCount = 0;
  session.newGame();
  ASSERT_TRUE(session.game().setFromFEN("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"));
  const engine::SearchResult r = engine::searchOnce(session, {.mode = TIME_DEPTH, .depth = 7});

  EXPECT_EQ(r.depth, 7);
  EXPECT_GT(r.nodes, 0u);
  const engine::SearchStatistics& s = r.statistics;
  // The iterations' counts grow to the search's own; the quiescence nodes are among them.
  for (int d = 1; d < 7; ++d) EXPECT_LT(s.nodesAt[d - 1], s.nodesAt[d]) << d;
  EXPECT_EQ(uint64_t(s.nodesAt[6]), r.nodes);
  EXPECT_EQ(s.nodesAt[7], 0);
  EXPECT_LT(s.qnodes, r.nodes);
  EXPECT_GT(s.cutoffs, 0u);
  EXPECT_LE(s.firstMoveCutoffs, s.cutoffs);
  EXPECT_GT(s.tableProbes, 0u);
  EXPECT_LE(s.tableHits, s.tableProbes);
  EXPECT_GE(s.elapsed, 0);

  // The line is the searched variation first, then legal moves on from the table.
  ASSERT_GT(r.lineLength, 0);
  EXPECT_EQ(r.line[0], r.best);
  engine::Game replay;
  replay.setFromFEN(session.game().head().fen());
  int pvLength = 0;
  while (pvLength < PV_LENGTH && r.pv[pvLength]) ++pvLength;
  EXPECT_GE(r.lineLength, pvLength);
  for (int i = 0; i < r.lineLength; ++i) {
    if (i < pvLength) {
      EXPECT_EQ(r.line[i], r.pv[i]) << i;
    }
    ASSERT_TRUE(replay.head().isLegal(r.line[i])) << i << " " << moveToText(r.line[i]);
    replay.play(r.line[i]);
  }
}

// Black, a queen and a rook down, moves into the start position a third time: a draw
// only for a search that sees the game's moves, not for one from the position alone.
TEST(SearchOnce, SeesTheRepetitionsOfTheGame) {
  Quiet quiet;
  helperCount = 0;
  const char* start = "4k3/8/8/8/8/8/8/R2QK3 w - - 0 1";
  engine::Session played(quiet);
  played.newGame();
  played.game().setFromFEN(start);
  play(played.game(), {"d1d2", "e8e7", "d2d1", "e7e8", "d1d2", "e8e7", "d2d1"});
  const engine::SearchResult draw = engine::searchOnce(played, {.mode = TIME_DEPTH, .depth = 4});
  EXPECT_EQ(moveToText(draw.best), "e7e8");
  EXPECT_LT(std::abs(draw.score), 100);

  engine::Session alone(quiet);
  alone.newGame();
  alone.game().setFromFEN(played.game().head().fen());
  EXPECT_LT(engine::searchOnce(alone, {.mode = TIME_DEPTH, .depth = 4}).score, -500);
}
