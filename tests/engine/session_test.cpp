// The session: one request in, one result out, and what the options do.
#include "engine/session.h"

#include <gtest/gtest.h>

#include "board/notation.h"
#include "eval/draw.h"
#include "search/search.h"

namespace {

struct Quiet : SearchReporter {};

}  // namespace

TEST(Session, ThinksOnTheRequestAndAnswersWithItsVariation) {
  Quiet quiet;
  engine::Session session(quiet);
  helperCount = 0;
  session.newGame();
  engine::Game& game = session.game();
  game.restart();
  game.play(legalMoveFromText("e2e4", game.head()));

  session.prepare({.limits = {.mode = TIME_DEPTH, .depth = 6}});
  const engine::SearchResult result = session.think();
  session.finishSearch();
  EXPECT_TRUE(game.head().isLegal(result.best));
  EXPECT_EQ(result.pv[0], result.best);
  Position after(&game.head());
  after.makeMove(result.best);
  EXPECT_TRUE(after.isLegal(result.ponder));

  // A stop that came before the search still gets a searched, legal move.
  session.prepare({.limits = {.mode = TIME_INFINITE}, .stopAtOnce = true});
  const engine::SearchResult stopped = session.think();
  session.finishSearch();
  EXPECT_TRUE(game.head().isLegal(stopped.best));

  // Search moves restrict the root.
  const Move only = legalMoveFromText("a7a6", game.head());
  session.prepare({.limits = {.mode = TIME_DEPTH, .depth = 5}, .searchMoves = {only}});
  EXPECT_EQ(session.think().best, only);
  session.finishSearch();
}
