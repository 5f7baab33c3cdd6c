/*
 * Checks the conversions between moves and their coordinate text, and the XBoard form that spells
 * castling O-O in Chess960 mode. The readers take the position because four characters alone do
 * not tell castling or en passant from a plain move. The writers take only the move, so the
 * process-wide chess960 flag decides how moveToXBoardText spells a castling.
 */
#include "board/notation.h"

#include <gtest/gtest.h>

#include "support/board_test_util.h"

TEST(Notation, CoordinateText) {
  // The black king stands on e8 in front of the e7 pawn, so no e7e8 move is playable here; the
  // promotions expected below show that textToMove does not test legality.
  Position p("4k3/4P3/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
  struct Case {
    const char* text;
    Move move;
  };
  const Case cases[] = {
      {"e7e8q", makePromotion(sq("e7"), sq("e8"), QUEEN)},
      {"e7e8N", makePromotion(sq("e7"), sq("e8"), KNIGHT)},
      {"e7e8r", makePromotion(sq("e7"), sq("e8"), ROOK)},
      {"e7e8b", makePromotion(sq("e7"), sq("e8"), BISHOP)},
      {"e7e8x", makeMove(sq("e7"), sq("e8"))},  // another fifth character is ignored
      {"e1g1", makeMove(sq("e1"), sq("g1"), CASTLING)},
      {"e1c1", makeMove(sq("e1"), sq("c1"), CASTLING)},
      {"e5d6", makeMove(sq("e5"), sq("d6"), ENPASSANT)},
      {"e5e6", makeMove(sq("e5"), sq("e6"))},
      {"a1a8", makeMove(sq("a1"), sq("a8"))},
      // Text that is not two squares is no move.
      {"", MOVE_NONE},
      {"e2", MOVE_NONE},
      {"e2e", MOVE_NONE},
      {"i2i4", MOVE_NONE},
      {"e9e4", MOVE_NONE},
      {"E2E4", MOVE_NONE},
      {"0000", MOVE_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(textToMove(c.text, p), c.move) << c.text;
  // Pins the bit layout: e7 is square 52 (6 * 8 + 4) and e8 is 60, with the destination in the low
  // six bits, the origin in the next six and the knight promotion above them.
  EXPECT_EQ(makePromotion(sq("e7"), sq("e8"), KNIGHT), 0x7000 | (52 << 6) | 60);

  // Castling is recognised from the king on e1 even without the right.
  Position noRights("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(textToMove("e1g1", noRights), makeMove(sq("e1"), sq("g1"), CASTLING));
  // Without the en-passant square the same text is a normal move.
  Position noSquare("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(textToMove("e5d6", noSquare), makeMove(sq("e5"), sq("d6")));

  // Lower-case letters only: a move read from e7e8N is written as e7e8n.
  for (const char* text : {"e7e8q", "e7e8n", "e1g1", "e1c1", "e5d6", "a1a8"})
    EXPECT_EQ(moveToText(textToMove(text, p)), text);
}

TEST(Notation, Chess960Castling) {
  // Must come before the position, since reading this FEN switches the process-wide chess960 on.
  CastlingStateGuard guard;
  Position p("1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1");
  ASSERT_TRUE(chess960);
  // The destination is the king's own rook, so b1 to c1 is the king side here, although c1 is the
  // queen-side destination in standard castling.
  const Move kingSide = makeMove(sq("b1"), sq("c1"), CASTLING);
  const Move queenSide = makeMove(sq("b1"), sq("a1"), CASTLING);
  EXPECT_EQ(textToMove("b1c1", p), kingSide);
  EXPECT_EQ(textToMove("b1a1", p), queenSide);
  EXPECT_EQ(moveToText(kingSide), "b1c1");
  EXPECT_EQ(moveToText(queenSide), "b1a1");
  EXPECT_EQ(moveToXBoardText(kingSide), "O-O");
  EXPECT_EQ(moveToXBoardText(queenSide), "O-O-O");
  EXPECT_EQ(xboardTextToMove("O-O", p), kingSide);
  EXPECT_EQ(xboardTextToMove("O-O-O", p), queenSide);
  EXPECT_EQ(xboardTextToMove("O-O-O-O", p), MOVE_NONE);
  EXPECT_EQ(xboardTextToMove("b1a1", p), queenSide);
  EXPECT_EQ(moveToXBoardText(makeMove(sq("b2"), sq("b4"))), "b2b4");

  // Outside Chess960 mode castling is the king's move, and O-O is not read.
  chess960 = false;
  Position standard;
  EXPECT_EQ(moveToText(makeMove(sq("e1"), sq("g1"), CASTLING)), "e1g1");
  EXPECT_EQ(moveToXBoardText(makeMove(sq("e8"), sq("c8"), CASTLING)), "e8c8");
  EXPECT_EQ(xboardTextToMove("O-O", standard), MOVE_NONE);
  EXPECT_EQ(xboardTextToMove("e2e4", standard), makeMove(sq("e2"), sq("e4")));
}
