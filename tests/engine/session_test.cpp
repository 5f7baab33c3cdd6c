// The session: one request in, one result out, and what the options do.
#include "engine/session.h"

#include <gtest/gtest.h>

#include "board/notation.h"
#include "eval/draw.h"
#include "search/search.h"
#include "settings/options.h"

namespace {

struct Quiet : SearchReporter {};

}  // namespace

TEST(Session, ThinksOnTheRequestAndAnswersWithItsVariation) {
  Quiet quiet;
  engine::Session session(quiet);
  engine::setThreads(1);
  session.newGame();
  engine::Game& game = session.game();
  game.restart();
  game.play(legalMoveFromText("e2e4", game.head()));

  session.prepare({.root = &game.head(), .historyPlies = game.plies(), .limits = {.mode = TIME_DEPTH, .depth = 6}});
  const engine::SearchResult result = session.think();
  session.endSearch();
  EXPECT_TRUE(game.head().isLegal(result.best));
  EXPECT_EQ(result.pv[0], result.best);

  // A stop that came before the search still gets a searched, legal move.
  session.prepare({.root = &game.head(), .limits = {.mode = TIME_INFINITE}, .stopAtOnce = true});
  const engine::SearchResult stopped = session.think();
  session.endSearch();
  EXPECT_TRUE(game.head().isLegal(stopped.best));

  // Search moves restrict the root.
  const Move only = legalMoveFromText("a7a6", game.head());
  session.prepare({.root = &game.head(), .limits = {.mode = TIME_DEPTH, .depth = 5}, .searchMoves = {only}});
  EXPECT_EQ(session.think().best, only);
  session.endSearch();
}

TEST(Session, OptionEffectsAndTheirLimits) {
  Quiet quiet;
  engine::Session session(quiet);
  const int helpers = helperCount;
  const int16_t savedContempt = contempt;
  struct Case {
    const char* name;
    const char* value;
    int expected;
    int (*read)(engine::Session&);
  };
  const Case cases[] = {
      {"MultiPV", "3", 3, [](engine::Session& s) { return s.multiPV(); }},
      {"multipv", "0", 1, [](engine::Session& s) { return s.multiPV(); }},
      {"Threads", "4", 3, [](engine::Session&) { return helperCount; }},
      {"Threads", "100000", 127, [](engine::Session&) { return helperCount; }},  // the declared 128 at most
      {"Contempt", "-20", -20, [](engine::Session&) { return int(contempt); }},
      {"Move Overhead", "-5", 0, [](engine::Session&) { return moveOverhead; }},
      {"MoveOverhead", "250", 250, [](engine::Session&) { return moveOverhead; }},
  };
  for (const Case& c : cases) {
    engine::setOption(c.name, c.value, &session);
    EXPECT_EQ(c.read(session), c.expected) << c.name << " " << c.value;
  }
  // XBoard's commands set the engine's value, within the declared range, and leave the
  // stored option as it was.
  engine::setContempt(9000);
  EXPECT_EQ(contempt, 1000);
  engine::setThreads(1000);
  EXPECT_EQ(helperCount, 127);
  EXPECT_EQ(settings::getInt("Contempt"), -20);

  engine::setOption("Contempt", "0", &session);
  engine::setOption("Move Overhead", "0", &session);
  engine::setOption("MultiPV", "1", &session);
  helperCount = helpers;
  contempt = savedContempt;
}
