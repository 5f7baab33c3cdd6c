// The game the front ends keep: its chain, its plies, and what a refused FEN leaves.
#include "engine/game.h"

#include <gtest/gtest.h>

#include "board/notation.h"

TEST(Game, MovesLinkThePositionsAndUndoWalksBack) {
  engine::Game game;
  EXPECT_TRUE(game.empty());
  EXPECT_EQ(game.head().fen(), Position::START_FEN);  // made when first asked for
  EXPECT_FALSE(game.undo());

  const Position* first = &game.head();
  for (const char* text : {"e2e4", "e7e5", "g1f3"}) game.play(legalMoveFromText(text, game.head()));
  EXPECT_EQ(game.plies(), 3);
  EXPECT_EQ(moveToText(game.moves().back()), "g1f3");
  // The search finds repetitions through these links.
  EXPECT_EQ(game.head().previous->previous->previous, first);

  const Position& ponder = game.ponderPosition(legalMoveFromText("b8c6", game.head()));
  EXPECT_EQ(ponder.previous, &game.head());
  EXPECT_EQ(game.plies(), 3);  // the ponder position is not part of the game

  ASSERT_TRUE(game.undo());
  EXPECT_EQ(game.plies(), 2);
  EXPECT_EQ(moveToText(game.moves().back()), "e7e5");
}

TEST(Game, ARefusedFenKeepsTheGameAndTakenOutPositionsLiveUntilReleased) {
  engine::Game game;
  game.play(legalMoveFromText("d2d4", game.head()));
  const Position* head = &game.head();
  FenError why = FenError::PLACEMENT;
  EXPECT_FALSE(game.setFromFEN("8/8/8/8/8/8/8/8 w - - 0 1", &why));
  EXPECT_EQ(why, FenError::KINGS);
  EXPECT_EQ(&game.head(), head);
  EXPECT_EQ(game.plies(), 1);

  // A search may still be reading the old head: it stays valid until the release.
  const std::string before = head->fen();
  ASSERT_TRUE(game.setFromFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
  EXPECT_EQ(game.plies(), 0);
  EXPECT_EQ(game.head().previous, nullptr);
  EXPECT_EQ(head->fen(), before);
  game.releaseRetired();

  game.clear();
  EXPECT_TRUE(game.empty());
  game.restart();
  EXPECT_EQ(game.head().fen(), Position::START_FEN);
}
