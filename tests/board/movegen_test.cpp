#include <gtest/gtest.h>

#include <algorithm>

#include "board/validate.h"
#include "support/board_test_util.h"

namespace {

std::vector<std::string> listTexts(const Position& p) {
  std::vector<std::string> moves;
  for (int i = 0; i < p.moveCount - 1; ++i) moves.push_back(moveToText(moveOf(p.moves[i])));
  return moves;
}

bool contains(const std::vector<std::string>& moves, const std::string& move) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

}  // namespace

TEST(MoveGen, ListConventions) {
  Position p;
  p.generateAll();
  ASSERT_EQ(p.moveCount, 21);  // twenty moves and the terminator
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(scoreOf(p.moves[i]), VALUE_NOTYETDETERMINED);
    EXPECT_TRUE(p.isLegalByTrial(moveOf(p.moves[i])));
  }
  EXPECT_EQ(p.moves[20], unscored(MOVE_NONE));

  // Staged generators append over the terminator; the start position has no captures.
  Position staged(&p);
  staged.generateGoodCaptures();
  EXPECT_EQ(staged.moveCount, 1);
  staged.generateBadCaptures();
  EXPECT_EQ(staged.moveCount, 1);
  staged.generateQuiets();
  EXPECT_EQ(staged.moveCount, 21);
  staged.generateQuiets();
  EXPECT_EQ(staged.moveCount, 41);
  EXPECT_EQ(staged.moves[40], unscored(MOVE_NONE));
  staged.generateEvasions();  // a fresh list
  EXPECT_EQ(staged.moveCount, 1);
}

TEST(MoveGen, PromotionsAndTheirUnderpromotionsAtTheEnd) {
  Position p("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  p.generateAll();
  auto moves = listTexts(p);
  ASSERT_GE(moves.size(), 8u);
  std::vector<std::string> tail(moves.end() - 8, moves.end());
  // Capture then push as queen promotions, then per promotion knight, rook, bishop.
  EXPECT_TRUE(contains(moves, "a7b8q"));
  EXPECT_TRUE(contains(moves, "a7a8q"));
  EXPECT_EQ(tail[2], "a7b8n");
  EXPECT_EQ(tail[3], "a7b8r");
  EXPECT_EQ(tail[4], "a7b8b");
  EXPECT_EQ(tail[5], "a7a8n");
  EXPECT_EQ(tail[6], "a7a8r");
  EXPECT_EQ(tail[7], "a7a8b");
  EXPECT_LT(std::find(moves.begin(), moves.end(), "a7b8q"), std::find(moves.begin(), moves.end(), "a7a8q"));

  Position staged("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  staged.generateGoodCaptures();
  EXPECT_EQ(listTexts(staged), (std::vector<std::string>{"a7a8q", "a7b8q"}));
  EXPECT_EQ(staged.generateUnderpromotions, 1);
}

TEST(MoveGen, EvasionsFromDoubleCheckAreKingSteps) {
  Position p("4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1");  // rook a1 and knight f3
  ASSERT_TRUE(p.inCheck());
  p.generateEvasions();
  for (const auto& m : listTexts(p)) EXPECT_EQ(m.substr(0, 2), "e1") << m;
  EXPECT_FALSE(contains(listTexts(p), "e1g1"));
  // A single check: blocks and captures too, and the en-passant capture of the checker.
  Position ep("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1");
  ASSERT_TRUE(ep.inCheck());
  ep.generateEvasions();
  EXPECT_TRUE(contains(listTexts(ep), "e4d3"));
}

TEST(MoveGen, GoodAndBadCaptures) {
  struct Case {
    const char* fen;
    const char* capture;
    bool good;
  };
  const Case cases[] = {
      {"4k3/8/8/n7/8/8/8/R3K3 w - - 0 1", "a1a5", true},     // undefended knight
      {"4k3/8/1p6/n7/8/8/8/R3K3 w - - 0 1", "a1a5", false},  // knight defended by a pawn
      {"4k3/8/1p6/r7/8/8/8/R3K3 w - - 0 1", "a1a5", true},   // rook for rook
      {"4k3/8/1p6/q7/8/8/8/R3K3 w - - 0 1", "a1a5", true},
      {"4k3/8/1p6/r7/8/8/8/Q3K3 w - - 0 1", "a1a5", false},  // queen for a defended rook
      {"4k3/8/1p6/n7/8/8/8/Q3K3 w - - 0 1", "a1a5", false},
      {"4k3/8/1p6/q7/8/8/8/Q3K3 w - - 0 1", "a1a5", true},
      {"4k3/8/2p5/1p6/8/2N5/8/4K3 w - - 0 1", "c3b5", false},  // knight for a defended pawn
      {"4k3/8/2p5/1n6/8/2N5/8/4K3 w - - 0 1", "c3b5", true},
      {"4k3/8/2p5/1n6/8/3B4/8/4K3 w - - 0 1", "d3b5", true},  // bishop for a defended knight
      {"4k3/8/2p5/1p6/8/3B4/8/4K3 w - - 0 1", "d3b5", false},
      {"4k3/8/8/3r4/4K3/8/8/8 w - - 0 1", "e4d5", true},    // the king takes what is undefended
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},  // pawns always count as good
  };
  for (const auto& c : cases) {
    Position good(c.fen), bad(c.fen);
    good.generateGoodCaptures();
    bad.generateBadCaptures();
    EXPECT_EQ(contains(listTexts(good), c.capture), c.good) << c.fen;
    EXPECT_EQ(contains(listTexts(bad), c.capture), !c.good) << c.fen;
  }
  // A defended piece next to the king is no capture for the king at all.
  Position defended("4k3/8/8/3r4/4K3/8/8/3r4 w - - 0 1");
  defended.generateGoodCaptures();
  EXPECT_FALSE(contains(listTexts(defended), "e4d5"));
}

TEST(MoveGen, Chess960CastlingEncodingAndConditions) {
  CastlingStateGuard guard;
  // King f1, castling rook g1: encoded king onto rook, f1g1.
  Position p("r6k/6p1/8/8/8/8/8/5KR1 w K - 0 1");
  ASSERT_TRUE(chess960);
  auto moves = legalMoveTexts(p);
  EXPECT_TRUE(contains(moves, "f1g1"));
  const Move castling = makeMove(sq("f1"), sq("g1"), CASTLING);
  EXPECT_TRUE(p.isPseudoLegal(castling));
  EXPECT_FALSE(Position(&p).givesCheck(castling));
  // The rook lands on f1 and checks a king on f8 along the file.
  Position checking("5k2/8/8/8/8/8/8/5KR1 w K - 0 1");
  EXPECT_TRUE(Position(&checking).givesCheck(castling));
  Position castled(&checking);
  ASSERT_TRUE(castled.makeMove(castling));
  EXPECT_TRUE(castled.inCheck());

  // Not while a path square is attacked or a square to cross is occupied.
  Position kingPathAttacked("k5r1/8/8/8/8/8/8/5KR1 w K - 0 1");
  EXPECT_FALSE(contains(legalMoveTexts(kingPathAttacked), "f1g1"));
  Position inCheck("k4r2/8/8/8/8/8/8/5KR1 w K - 0 1");
  EXPECT_FALSE(contains(legalMoveTexts(inCheck), "f1g1"));

  // A stored castling whose king or rook destination is occupied is not pseudo-legal.
  Position kingDestinationTaken("3k2r1/8/8/8/8/8/8/RKB5 w Q - 0 1");
  EXPECT_FALSE(kingDestinationTaken.isPseudoLegal(makeMove(sq("b1"), sq("a1"), CASTLING)));
  Position free("3k2r1/8/8/8/8/8/8/RK6 w Q - 0 1");
  EXPECT_TRUE(free.isPseudoLegal(makeMove(sq("b1"), sq("a1"), CASTLING)));
  Position rookDestinationTaken("3k2r1/8/8/8/8/8/8/RK1N4 w Q - 0 1");
  EXPECT_FALSE(rookDestinationTaken.isPseudoLegal(makeMove(sq("b1"), sq("a1"), CASTLING)));
  // Only the encoding of the current mode is accepted.
  EXPECT_FALSE(free.isPseudoLegal(makeMove(sq("b1"), sq("c1"), CASTLING)));
  chess960 = false;
  EXPECT_TRUE(free.isPseudoLegal(makeMove(sq("b1"), sq("c1"), CASTLING)));
  EXPECT_FALSE(free.isPseudoLegal(makeMove(sq("b1"), sq("a1"), CASTLING)));
}

TEST(MoveGen, PseudoLegalityOfMovesFromElsewhere) {
  Position p("r3k2r/1P6/8/3pP3/8/6p1/8/R3K2R w KQkq d6 0 1");
  struct Case {
    Move move;
    bool valid;
  };
  const Case cases[] = {
      {makeMove(sq("e1"), sq("g1"), CASTLING), true},
      {makeMove(sq("e1"), sq("c1"), CASTLING), true},
      {makeMove(sq("e1"), sq("h5"), CASTLING), false},  // no castling goes there
      {makeMove(sq("a1"), sq("c1"), CASTLING), false},  // castling is the king's move
      {makeMove(sq("e5"), sq("d6"), ENPASSANT), true},
      {makeMove(sq("e5"), sq("d6")), false},  // the en-passant square is empty
      {makeMove(sq("e5"), sq("f6"), ENPASSANT), false},
      {makeMove(sq("e5"), sq("e6")), true},
      {makeMove(sq("e5"), sq("e7")), false},
      {makePromotion(sq("b7"), sq("b8"), KNIGHT), true},
      {makeMove(sq("b7"), sq("b8")), false},  // must promote
      {makePromotion(sq("b7"), sq("a8"), ROOK), true},
      {makePromotion(sq("e5"), sq("e6"), QUEEN), false},
      {makePromotion(sq("a1"), sq("a8"), QUEEN), false},  // a rook does not promote
      {makeMove(sq("a1"), sq("a8")), true},
      {Move(makeMove(sq("a1"), sq("a8")) | 0x1000), false},  // promotion bits on a normal move
      {makeMove(sq("a1"), sq("b2")), false},
      {makeMove(sq("g3"), sq("g2")), false},  // the enemy's pawn
      {makeMove(sq("d4"), sq("d5")), false},  // empty from-square
      {makeMove(sq("a1"), sq("e1")), false},  // own piece on the to-square
      {MOVE_NONE, false},
  };
  for (const auto& c : cases) EXPECT_EQ(p.isPseudoLegal(c.move), c.valid) << moveToText(c.move);
}

TEST(MoveGen, GivesCheckKnowsDiscoveriesAndPromotionLines) {
  struct Case {
    const char* fen;
    Move move;
    bool check;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", makeMove(sq("e2"), sq("c3")), true},  // discovered
      {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", makeMove(sq("e2"), sq("d4")), true},
      {"4k3/8/8/8/8/8/3N4/3R2K1 w - - 0 1", makeMove(sq("d2"), sq("f3")), false},
      {"k7/4P3/8/8/4K3/8/8/8 w - - 0 1", makePromotion(sq("e7"), sq("e8"), QUEEN), true},   // along rank 8
      {"8/4P3/8/8/4k3/8/8/4K3 w - - 0 1", makePromotion(sq("e7"), sq("e8"), QUEEN), true},  // through e7
      {"8/4P3/8/8/4k3/8/8/4K3 w - - 0 1", makePromotion(sq("e7"), sq("e8"), KNIGHT), false},
      {"8/8/8/K1pP3k/8/8/8/8 w - c6 0 1", makeMove(sq("d5"), sq("c6"), ENPASSANT), false},
      {"8/8/8/KPpP3k/8/8/8/8 w - c6 0 1", makeMove(sq("b5"), sq("c6"), ENPASSANT), false},
      {"8/8/8/R1pP3k/8/8/8/4K3 w - c6 0 1", makeMove(sq("d5"), sq("c6"), ENPASSANT), true},  // both leave rank 5
      {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", makeMove(sq("e1"), sq("c1"), CASTLING), true},       // past e1
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", makeMove(sq("e1"), sq("c1"), CASTLING), true},      // rook on d1
      {"8/8/8/8/8/8/8/k1K4R w K - 0 1", makeMove(sq("c1"), sq("g1"), CASTLING), true},       // rook on f1 sees a1
  };
  CastlingStateGuard guard;
  for (const auto& c : cases) {
    chess960 = false;
    Position p(c.fen);
    chess960 = false;
    ASSERT_TRUE(p.isPseudoLegal(c.move)) << c.fen << ' ' << moveToText(c.move);
    Position child(&p);
    ASSERT_TRUE(child.makeMove(c.move)) << c.fen;
    EXPECT_EQ(child.inCheck(), c.check) << c.fen << ' ' << moveToText(c.move);
    EXPECT_EQ(Position(&p).givesCheck(c.move), c.check) << c.fen << ' ' << moveToText(c.move);
  }
}

TEST(MoveGen, ListsStayWithinTheBound) {
  // Nine queens and every other piece for White, Black's king shut in: the most
  // material the reader accepts, in one of the roomiest arrangements.
  Position p("kn6/pp6/8/2Q1Q1Q1/Q1Q1Q1Q1/8/1Q1Q4/RBNKNBR1 w - - 0 1");
  ASSERT_EQ(findInconsistency(p), "");
  p.generateAll();
  EXPECT_GT(p.moveCount, 140);
  EXPECT_LE(p.moveCount, MAX_MOVES);
  Position staged("kn6/pp6/8/2Q1Q1Q1/Q1Q1Q1Q1/8/1Q1Q4/RBNKNBR1 w - - 0 1");
  staged.generateGoodCaptures();
  staged.generateBadCaptures();
  staged.generateQuiets();
  EXPECT_EQ(staged.moveCount, p.moveCount);
  staged.generateQuietChecks();
  EXPECT_LE(staged.moveCount, MAX_MOVES);
}
