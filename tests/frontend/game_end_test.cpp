/*
 * Plays a list of moves from a FEN and checks the result line that gameEndClaim gives for the last
 * position and the engine's score; an empty line means that the game goes on. The outcome also
 * depends on the globals historyPlies and contempt, so historyPlies is set after the moves are
 * played and before the call. A table of cases covers the ordinary results, and two separate tests
 * cover contempt and a half-move clock that promises too much history.
 */
#include "frontend/game_end.h"

#include <gtest/gtest.h>

#include <deque>

#include "eval/draw.h"
#include "support/board_test_util.h"

namespace {

struct Case {
  const char* name;
  const char* fen;
  std::vector<std::string> moves;  // the last one is the engine's move
  Value score;                     // the engine's score for it
  const char* expected;
};

// GoogleTest makes this part of the test's name, so case names must be unique and hold only
// letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<Case>& c) { return c.param.name; }

class GameEndTest : public testing::TestWithParam<Case> {};

TEST_P(GameEndTest, ResultLineAfterTheEnginesMove) {
  const Case& c = GetParam();
  CastlingStateGuard guard;
  // A deque leaves its elements where they are when it grows at the end, so a pointer to an
  // earlier position stays valid while the game gets longer.
  std::deque<Position> game;
  game.emplace_back(c.fen);
  Position* head = playMoves(game, c.moves);
  ASSERT_NE(head, nullptr);
  historyPlies = int(c.moves.size());
  EXPECT_EQ(gameEndClaim(*head, c.score), c.expected);
}

// A knight dance that brings the start position back twice more (a third occurrence).
const std::vector<std::string> THREEFOLD = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
const std::vector<std::string> TWOFOLD = {"g1f3", "g8f6", "f3g1", "f6g8"};
const char* START = Position::START_FEN;

// Stalemate is reported even at a score of 900. The fifty-move and repetition draws depend on the
// score: they are claimed at -50 and at 0, the draw's value here, but not at 1 or 50, where
// playing on promises more.
INSTANTIATE_TEST_SUITE_P(
    Claims, GameEndTest,
    testing::Values(Case{"WhiteMates", "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", {"f7g7"}, 31999, "1-0 {White mates}"},
                    Case{"BlackMates",
                         "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2",
                         {"d8h4"},
                         31999,
                         "0-1 {Black mates}"},
                    Case{"Stalemate", "k7/8/8/1Q6/8/8/8/7K w - - 0 1", {"b5b6"}, 900, "1/2-1/2 {Stalemate}"},
                    Case{
                        "DeadMaterial", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", {"e1d2"}, 0, "1/2-1/2 {No mating material}"},
                    Case{"FiftyMovesClaimedWhenWorse",
                         "4k3/8/8/8/8/8/q7/4K2R w - - 100 80",
                         {"e1f1"},
                         -50,
                         "1/2-1/2 {50-move rule}"},
                    Case{"FiftyMovesClaimedAtTheDrawValue",
                         "4k3/8/8/8/8/8/q7/4K2R w - - 100 80",
                         {"e1f1"},
                         0,
                         "1/2-1/2 {50-move rule}"},
                    // The rules allow the claim once the hundredth quiet ply is played.
                    Case{"FiftyMovesClaimedAtTheHundredthPly",
                         "4k3/8/8/8/8/8/q7/4K2R w - - 99 80",
                         {"e1f1"},
                         -50,
                         "1/2-1/2 {50-move rule}"},
                    Case{"FiftyMovesNotClaimedWhenBetter", "4k3/8/8/8/8/8/q7/4K2R w - - 100 80", {"e1f1"}, 50, ""},
                    Case{"ThreefoldClaimedWhenWorse", START, THREEFOLD, -50, "1/2-1/2 {3-fold Repetition}"},
                    Case{"ThreefoldClaimedAtTheDrawValue", START, THREEFOLD, 0, "1/2-1/2 {3-fold Repetition}"},
                    Case{"ThreefoldNotClaimedWhenBetter", START, THREEFOLD, 50, ""},
                    Case{"ThreefoldNotClaimedJustAboveTheDrawValue", START, THREEFOLD, 1, ""},
                    Case{"TwofoldGoesOn", START, TWOFOLD, -50, ""}, Case{"OngoingGame", START, {"e2e4"}, -50, ""}),
    caseName);

TEST(GameEnd, ContemptMovesTheClaimThreshold) {
  CastlingStateGuard guard;
  std::deque<Position> game;
  game.emplace_back(START);
  Position* head = playMoves(game, THREEFOLD);
  historyPlies = int(THREEFOLD.size());
  const int16_t saved = contempt;
  contempt = -100;  // a draw is worth +100 to the engine: a score of 50 is below it
  EXPECT_EQ(gameEndClaim(*head, 50), "1/2-1/2 {3-fold Repetition}");
  // Now a draw is worth -100, so a score of -50 is better than that and the same third occurrence
  // is not claimed.
  contempt = 100;
  EXPECT_EQ(gameEndClaim(*head, -50), "");
  contempt = saved;
}

// The half-move clock claims more history than the game chain holds: the walk stops at its start.
TEST(GameEnd, RepetitionWalkStopsAtTheStartOfTheChain) {
  CastlingStateGuard guard;
  std::deque<Position> game;
  game.emplace_back("4k3/8/8/8/8/8/8/4K2R w - - 90 80");
  Position* head = playMoves(game, {"h1h2", "e8d8", "h2h1", "d8e8"});
  // The chain holds five positions, far fewer than these 1000 plies or the clock's 94. The first
  // position has come back once, which is no threefold, and 94 is short of the fifty-move rule, so
  // there is nothing to claim.
  historyPlies = 1000;
  EXPECT_EQ(gameEndClaim(*head, -50), "");
}

}  // namespace
