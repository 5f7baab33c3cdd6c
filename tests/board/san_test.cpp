/*
 * Checks that SAN is written in its canonical form and read back to the same move, both for fixed
 * examples and for whole lists of legal moves. The expected move comes from coordinate text
 * through legalMoveFromText or from the move generator, so the SAN reader is not judged by its own
 * output alone. Reader and writer both need the position, because the shortest clear text depends
 * on which other pieces can reach the square.
 */
#include "board/san.h"

#include <gtest/gtest.h>

#include "board/castling.h"
#include "board/notation.h"
#include "support/board_test_util.h"

namespace {

// In the CASES rows, knights on c7, c3 and e3 all reach d5: c3 shares its file with c7 and its
// rank with e3, hence Nc3d5. Without the c7 knight the file is enough, Ncd5.
struct SanCase {
  const char* fen;
  const char* san;     // canonical
  const char* coords;  // the same move in coordinates
};

// Every kind of move: disambiguation by file, by rank and by both, captures, en
// passant, promotions with capture and check, both castlings, check and mate marks.
const SanCase CASES[] = {
    {Position::START_FEN, "Nf3", "g1f3"},
    {Position::START_FEN, "e4", "e2e4"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
    {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rhf1", "h1f1"},
    {"4k3/R7/8/8/8/8/8/R3K3 w - - 0 1", "R7a4", "a7a4"},
    {"7k/2N5/8/8/8/2N1N3/8/4K3 w - - 0 1", "Nc3d5", "c3d5"},
    {"7k/8/8/8/8/2N1N3/8/4K3 w - - 0 1", "Ncd5", "c3d5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
    {"3n3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "exd8=Q+", "e7d8q"},
    {"3n3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n"},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "Ra8#", "a1a8"},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/5Q2/PPPP1PPP/RNB1KBNR w KQkq - 0 1", "Qxf7+", "f3f7"},
};

}  // namespace

TEST(San, ReadsAndWritesEveryKindOfMove) {
  for (const SanCase& c : CASES) {
    Position p(c.fen);
    const Move move = legalMoveFromText(c.coords, p);
    ASSERT_NE(move, MOVE_NONE) << c.fen << " " << c.coords;
    EXPECT_EQ(moveToSan(move, p), c.san) << c.fen;
    EXPECT_EQ(sanToMove(c.san, p), move) << c.san;
    EXPECT_EQ(sanToMove(c.coords, p), move) << c.coords;
  }
}

TEST(San, ReadsTheUsualLiberties) {
  Position p("3n2k1/4P3/8/8/8/8/2N1N3/R3K2R w KQ - 0 1");
  struct Case {
    const char* text;
    const char* coords;  // empty: no move
  };
  // Both knights stand on the second rank and reach d4, so N2d4 is as ambiguous as Nd4 and gives
  // no move, while Ncd4 does. Superfluous detail is accepted: only the h1 rook reaches f1, yet
  // Rhf1 is read.
  const Case cases[] = {
      {"0-0", "e1g1"},    {"0-0-0", "e1c1"},  {"O-O+", "e1g1"}, {"exd8Q", "e7d8q"}, {"exd8=Q!?", "e7d8q"},
      {"e8Q", "e7e8q"},   {"Ne2d4", "e2d4"},  {"N2d4", ""},     {"Nd4", ""},        {"Ncd4", "c2d4"},
      {"Rhf1??", "h1f1"}, {"Pe8=Q", "e7e8q"}, {"Ke2", ""},      {"Qd1", ""},        {"e8", ""},
      {"", ""},           {"x", ""},          {"Nxd4", ""},     {"Rh1h5", "h1h5"},  {"Bb5", ""},
  };
  for (const Case& c : cases) {
    const Move expected = *c.coords ? legalMoveFromText(c.coords, p) : MOVE_NONE;
    if (*c.coords) {
      // Without this stop, a mistyped coordinate would turn into MOVE_NONE and match a failed
      // read.
      ASSERT_NE(expected, MOVE_NONE) << c.coords;
    }
    EXPECT_EQ(sanToMove(c.text, p), expected) << c.text;
  }
}

// Every legal move of positions full of clashes reads back from its own SAN.
TEST(San, EveryLegalMoveRoundTrips) {
  for (const char* fen :
       {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "1Q1Q4/8/1Q1Q4/8/k7/8/8/4K3 w - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", "1r2k2r/8/8/8/8/8/8/RK3R2 w KQkq - 0 1"}) {
    Position p(fen);
    // The moves are generated in a second position, so p stays as read for the conversions.
    Position scratch(&p);
    scratch.copyAttackData(p);
    scratch.generateLegal();
    ASSERT_GT(scratch.moveCount, 1) << fen;
    // moveCount is one more than the number of moves, so a count of 1 means an empty list.
    for (int i = 0; i < scratch.moveCount - 1; ++i) {
      const Move m = moveOf(scratch.moves[i]);
      EXPECT_EQ(sanToMove(moveToSan(m, p), p), m) << fen << " " << moveToSan(m, p);
    }
  }
  // The last FEN has its king on b1 with castling rights, which switches Chess960 mode on for the
  // whole process.
  chess960 = false;
}
