#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "board/castling.h"
#include "board/notation.h"
#include "board/position.h"

namespace {

struct Case {
  const char* what;
  const char* fen;
  const char* move;
  int see;
};

}  // namespace

TEST(StaticExchange, Values) {
  const Case cases[] = {
      {"pawn takes a knight that a pawn defends", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 245},
      {"queen takes a pawn that a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -945},
      {"undefended knight", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 325},
      {"quiet move to an attacked square", "4k3/8/8/8/4p3/8/8/3RK3 w - - 0 1", "d1d3", -490},
      {"quiet move to a safe square", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1d3", 0},
      // Leaving d4 opens the d-file: the rook on d8 now reaches d2.
      {"quiet move uncovering an attack on its own target", "3rk3/8/8/8/3R4/8/8/7K w - - 0 1", "d4d2", -490},
      {"capture uncovering a defender", "3rk3/8/8/8/3R4/8/3n4/7K w - - 0 1", "d4d2", -165},
      // The rook behind the capturing rook joins through the vacated square.
      {"doubled rooks against a defended knight", "3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 325},
      {"one rook against a defended knight", "3rk3/8/8/3n4/8/8/3R4/4K3 w - - 0 1", "d2d5", -165},
      // The queen behind the recapturing rook joins once the rook has left d7.
      {"x-ray behind a recapture", "3qk3/3r4/8/3n4/8/5B2/8/3RK3 w - - 0 1", "d1d5", 0},
      {"no x-ray without the battery", "4k3/3r4/8/3n4/8/5B2/8/3RK3 w - - 0 1", "d1d5", 325},
      // The queen behind the bishop joins on the diagonal.
      {"bishop backed by a queen", "4k3/6b1/8/4p3/8/2B5/1Q6/4K3 w - - 0 1", "c3e5", 80},
      // The knight on d7 is pinned to its king by the bishop on b5 and cannot recapture.
      {"pinned defender", "4k3/3n4/8/1B2p3/8/5N2/8/4K3 w - - 0 1", "f3e5", 80},
      {"unpinned defender", "4k3/3n4/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", -245},
      // A king does not capture onto a square the other side still attacks.
      {"king cannot recapture a defended piece", "6k1/5p2/8/8/2B5/8/8/5QK1 w - - 0 1", "f1f7", 80},
      {"promotion by a push", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 945},
      {"promotion capturing a rook", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 1435},
      // En passant: the pawn counts, and its square is empty for x-rays along the d-file.
      {"en passant, own rook x-rays through the captured pawn", "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 80},
      {"en passant, enemy rook x-rays through the captured pawn", "4k3/8/8/3pP3/8/8/3r4/4K3 w - d6 0 1", "e5d6", 0},
      {"en passant, nothing behind", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 80},
  };
  for (const auto& c : cases) {
    Position pos(c.fen);
    ASSERT_EQ(pos.fen(), c.fen) << c.what;
    Move m = textToMove(c.move, pos);
    EXPECT_EQ(pos.see(m), c.see) << c.what;
  }
  // Castling exchanges nothing, even onto an attacked square.
  Position castle("4k1r1/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(castle.see(makeMove(Square(4), Square(6), CASTLING)), 0);
}

TEST(StaticExchange, SignShortcutsWinningCaptures) {
  Position pos("4k3/8/2p5/3n4/4P3/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(pos.seeSign(textToMove("e4d5", pos)), 10000);  // pawn takes knight
  Position queen("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(queen.seeSign(textToMove("d1d5", queen)), -945);
  Position promotion("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(promotion.seeSign(textToMove("a7b8q", promotion)), 1435) << "promotions are always evaluated";
}

// The exchange stops at once when nothing of the opponent's reaches the target; with
// the opponent's attack map forced full every move takes the whole count, which must
// agree. Random games from a few busy positions give many kinds of exchanges.
TEST(StaticExchange, ShortcutAgreesWithTheFullCount) {
  const char* fens[] = {
      Position::START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3KB1R w KQ - 0 1",
      "k7/3PPPPP/8/8/8/8/ppppp3/7K w - - 0 1",
  };
  std::mt19937 rng(11);
  int compared = 0;
  for (const char* fen : fens) {
    for (int game = 0; game < 4; ++game) {
      std::deque<Position> line;
      line.emplace_back(fen);
      for (int ply = 0; ply < 80; ++ply) {
        Position& pos = line.back();
        Position list(&pos);
        list.copyAttackData(pos);
        list.generateAll();
        std::vector<Move> legal;
        for (int i = 0; i < list.moveCount - 1; ++i) {
          const Move m = moveOf(list.moves[i]);
          Position full(&pos);
          full.copyAttackData(pos);
          full.attackedByThem = ALL_SQUARES;
          ASSERT_EQ(Position(pos).see(m), full.see(m)) << pos.fen() << " " << moveToText(m);
          ++compared;
          if (pos.isLegalByTrial(m)) legal.push_back(m);
        }
        if (legal.empty()) break;
        line.emplace_back(&pos);
        line.back().makeMove(legal[rng() % legal.size()]);
      }
    }
  }
  EXPECT_GT(compared, 10000);
}
