// What a search reports, read from the records it hands its reporter.
#include <gtest/gtest.h>

#include <vector>

#include "board/position.h"
#include "search/search.h"
#include "search/transposition_table.h"

namespace {

// Stores what the search hands over, in order of arrival, so a test can examine it once the search
// has ended. The moves that come with an event are dropped; only its kind is kept.
struct Recorder : SearchReporter {
  bool shows = true;
  std::vector<IterationReport> lines;
  std::vector<SearchEvent> events;
  bool showsIteration(int) const override { return shows; }
  void iteration(const IterationReport& r) override { lines.push_back(r); }
  void event(SearchEvent e, Move, Move) override { events.push_back(e); }
};

struct Searched {
  Recorder recorder;
  ValuedMove answer = 0;
  Move ponderMove = MOVE_NONE;
};

// The result is passed by reference because the search writes into out.recorder through a pointer
// while it runs. One thread and an empty table make two calls with the same arguments comparable,
// which the shown and hidden runs below rely on.
void searchToDepth(Searched& out, const char* fen, int depth) {
  helperCount = 0;
  transpositionTable.clear();
  auto s = std::make_unique<Search>();
  s->reporter = &out.recorder;
  s->newGameReset();
  s->timeManager.initialise({.mode = TIME_DEPTH, .depth = depth});
  const Position pos(fen);
  out.answer = s->think(pos);
  out.ponderMove = s->ponderMove;
}

}  // namespace

TEST(SearchReports, EveryDepthEndsWithAnExactLegalLineThatTheAnswerFollows) {
  Searched r;
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  searchToDepth(r, fen, 9);
  ASSERT_FALSE(r.recorder.lines.empty());
  int depth = 0;
  uint64_t nodes = 0;
  for (size_t i = 0; i < r.recorder.lines.size(); ++i) {
    const IterationReport& line = r.recorder.lines[i];
    // Equal depths are allowed, because a depth that failed high or low is reported again before
    // its exact line.
    EXPECT_GE(line.depth, depth);
    EXPECT_GE(line.nodes, nodes);
    EXPECT_GE(line.selDepth, line.depth);
    EXPECT_EQ(line.line, 0);
    // The last line of a depth is its exact result; the ones before it failed high or low.
    const bool lastOfDepth = i + 1 == r.recorder.lines.size() || r.recorder.lines[i + 1].depth > line.depth;
    if (lastOfDepth)
      EXPECT_EQ(line.bound, InfoBound::EXACT) << "depth " << line.depth;
    else
      EXPECT_TRUE(line.bound == InfoBound::LOWER || line.bound == InfoBound::UPPER) << "depth " << line.depth;
    // Every variation is a line of legal moves from the root.
    ASSERT_GT(line.pvLength, 0);
    Position p(fen);
    // Each position is built on a pointer to the one before it. Holding them by unique_ptr keeps
    // their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<Position>> made;
    for (int k = 0; k < line.pvLength; ++k) {
      const Position& at = made.empty() ? p : *made.back();
      ASSERT_TRUE(at.isLegal(line.pv[k])) << "depth " << line.depth << " move " << k;
      made.push_back(std::make_unique<Position>(&at));
      made.back()->makeMove(line.pv[k]);
    }
    depth = line.depth;
    nodes = line.nodes;
  }
  const IterationReport& last = r.recorder.lines.back();
  EXPECT_EQ(last.depth, 9);
  // The last variation must agree with the answer: its first move is the one played, its second
  // the one to ponder on.
  EXPECT_EQ(last.pv[0], moveOf(r.answer));
  EXPECT_EQ(last.score, scoreOf(r.answer));
  EXPECT_EQ(r.ponderMove, last.pv[1]);
  EXPECT_TRUE(r.recorder.events.empty());
}

TEST(SearchReports, EventsOfPositionsWithoutASearchAndLinesNotShown) {
  Searched stalemate;
  // Black is not in check, but g8, g7 and h7 are all covered. A position without moves still
  // yields one line, with an empty variation.
  searchToDepth(stalemate, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 5);
  ASSERT_EQ(stalemate.recorder.lines.size(), 1u);
  EXPECT_EQ(stalemate.recorder.lines[0].bound, InfoBound::NO_MOVE);
  EXPECT_EQ(stalemate.recorder.lines[0].pvLength, 0);
  EXPECT_EQ(stalemate.recorder.events, std::vector<SearchEvent>{SearchEvent::NO_LEGAL_MOVE});

  // Taking the unguarded queen on g2 is the only move, since she covers g1 and h2.
  Searched forced;
  searchToDepth(forced, "7k/8/8/8/8/8/6q1/7K w - - 0 1", 6);
  ASSERT_FALSE(forced.recorder.events.empty());
  EXPECT_EQ(forced.recorder.events[0], SearchEvent::ONLY_ONE_MOVE);

  // A reporter that shows no lines gets none, and the answer is the same.
  Searched shown, hidden;
  hidden.recorder.shows = false;
  searchToDepth(shown, Position::START_FEN, 7);
  searchToDepth(hidden, Position::START_FEN, 7);
  EXPECT_TRUE(hidden.recorder.lines.empty());
  EXPECT_EQ(hidden.answer, shown.answer);
}
