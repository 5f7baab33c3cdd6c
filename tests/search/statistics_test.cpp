/*
 * Checks how a cutoff changes the move-ordering tables, down to exact entry values. Most cutoff
 * cases build a chain of three nodes by hand, so that the last node has two preceding moves to
 * look back on, then call updateStatistics with a depth and a list index and read the HistoryBlock
 * directly. The depth sets the size of the change, and the index says which listed moves were
 * tried earlier, with -1 for a table cutoff. Other cases drive gravityUpdate, the castling
 * mapping, the killer slots and the ageing on their own.
 */
#include "search/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "board/movepicker.h"
#include "support/board_test_util.h"

namespace {

Move mv(const char* from, const char* to, Move type = NORMAL) { return makeMove(sq(from), sq(to), type); }

// A node with an empty board; tests place the pieces they need.
std::unique_ptr<Position> emptyNode(Color side, int ply) {
  // The default constructor sets up the starting position, so the fields the tests depend on are
  // overwritten here; whatever is not assigned keeps its value from that constructor. With
  // previous null, the chain ends at this node until a caller links it.
  auto pos = std::make_unique<Position>();
  std::fill(std::begin(pos->board), std::end(pos->board), BLANK);
  pos->sideToMove = side;
  pos->pliesFromRoot = ply;
  pos->lastMove = MOVE_NONE;
  pos->previous = nullptr;
  pos->moveCount = 0;
  return pos;
}

// The closing MOVE_NONE is counted too, so five moves give a moveCount of 6. The index passed to
// updateStatistics refers to places in this list.
void setList(Position& pos, std::initializer_list<Move> moves) {
  pos.moveCount = 0;
  for (Move m : moves) pos.moves[pos.moveCount++] = unscored(m);
  pos.moves[pos.moveCount++] = unscored(MOVE_NONE);
}

// 1. e4 e5, White to move at ply 2, with a black knight on d5 to capture.
struct Line {
  std::unique_ptr<Position> root = emptyNode(WHITE, 0);
  std::unique_ptr<Position> parent = emptyNode(BLACK, 1);
  std::unique_ptr<Position> node = emptyNode(WHITE, 2);

  Line() {
    parent->previous = root.get();
    parent->lastMove = mv("e2", "e4");
    parent->board[sq("e4")] = WPAWN;
    parent->board[sq("e7")] = BPAWN;
    node->previous = parent.get();
    node->lastMove = mv("e7", "e5");
    for (Position* p : {parent.get(), node.get()}) {
      p->board[sq("b1")] = WKNIGHT;
      p->board[sq("g1")] = WKNIGHT;
      p->board[sq("f1")] = WBISHOP;
      p->board[sq("a2")] = WPAWN;
      p->board[sq("d5")] = BKNIGHT;
    }
    node->board[sq("e4")] = WPAWN;
    node->board[sq("e5")] = BPAWN;
    setList(*node, {mv("b1", "c3"), mv("e4", "d5"), mv("f1", "c4"), mv("g1", "f3"), mv("a2", "a3")});
  }
};

struct Tables {
  std::unique_ptr<HistoryBlock> block = std::make_unique<HistoryBlock>();
};

}  // namespace

TEST(Statistics, GravityUpdateFigures) {
  struct Case {
    int entry, depth, sign, expected;
  };
  // An entry first loses depth/64 of itself, cut towards zero, then moves by sign x depth x depth:
  // 1000 at depth 8 gives 1000 - 125 + 64 = 939, and -100 at depth 3 gives -100 + 4 + 9 = -87.
  // From a magnitude of 2000 on nothing changes, so 1999 still moves while 2000 stays. One step
  // can go far past that limit: 1999 at depth 127 gives 1999 - 3966 + 16129 = 14162.
  const Case cases[] = {
      {1000, 8, +1, 939},     {-1000, 8, -1, -939},     {1990, 10, +1, 1780}, {2500, 10, +1, 2500},
      {-2500, 12, -1, -2500}, {2000, 3, -1, 2000},      {1999, 3, -1, 1897},  {0, 5, +1, 25},
      {0, 5, -1, -25},        {100, 3, +1, 105},        {-100, 3, +1, -87},   {1900, 40, +1, 2313},
      {1999, 127, +1, 14162}, {-1999, 127, -1, -14162},
  };
  for (const auto& c : cases) {
    int16_t h = int16_t(c.entry);
    gravityUpdate(h, c.depth, c.sign);
    EXPECT_EQ(h, c.expected) << c.entry << " depth " << c.depth << " sign " << c.sign;
  }
  // Once past the limit an entry is frozen.
  int16_t h = 1900;
  gravityUpdate(h, 40, +1);
  gravityUpdate(h, 40, -1);
  EXPECT_EQ(h, 2313);
}

TEST(Statistics, CutoffRewardsTheMoveAndPenalisesEarlierQuiets) {
  Line line;
  Tables t;
  const Move best = mv("g1", "f3");
  Move* killers = t.block->killersAt(2, WHITE);
  killers[0] = mv("b1", "c3");

  // Depth 5 makes each reward or penalty 25 on a zero entry. Index 3 is the place of g1f3 in the
  // list, so entries 0 to 2 count as tried before it.
  updateStatistics(*line.node, *t.block, best, 5, 3);

  EXPECT_EQ(t.block->cutoffCount, 1u);
  EXPECT_EQ(t.block->cutoffIndexSum, 3u);
  EXPECT_EQ(t.block->firstMoveCutoffs, 0u);
  EXPECT_EQ(killers[0], best);
  EXPECT_EQ(killers[1], mv("b1", "c3"));

  const auto& h = t.block->history;
  // The counter-move table is indexed by the piece and target of the last move, e7e5, and the
  // follow-up table by those of the move before it, e2e4.
  const auto& cmh = t.block->counterMoveHistory[BPAWN][sq("e5")];
  const auto& fh = t.block->followupHistory[WPAWN][sq("e4")];
  EXPECT_EQ(h[WKNIGHT][sq("g1")][sq("f3")], 25);
  EXPECT_EQ(cmh[WKNIGHT][sq("f3")], 25);
  EXPECT_EQ(fh[WKNIGHT][sq("f3")], 25);
  EXPECT_EQ(t.block->counterMoves[BPAWN][sq("e5")], best);
  EXPECT_EQ(counterMoveFor(*line.node, *t.block), best);

  // The quiets among the first three list entries; the capture and the later move are untouched.
  EXPECT_EQ(h[WKNIGHT][sq("b1")][sq("c3")], -25);
  EXPECT_EQ(h[WBISHOP][sq("f1")][sq("c4")], -25);
  EXPECT_EQ(cmh[WKNIGHT][sq("c3")], -25);
  EXPECT_EQ(cmh[WBISHOP][sq("c4")], -25);
  EXPECT_EQ(fh[WKNIGHT][sq("c3")], -25);
  EXPECT_EQ(fh[WBISHOP][sq("c4")], -25);
  EXPECT_EQ(h[WPAWN][sq("e4")][sq("d5")], 0);
  EXPECT_EQ(h[WPAWN][sq("a2")][sq("a3")], 0);

  // The same move again does not fill both killer slots with it.
  updateStatistics(*line.node, *t.block, best, 5, 3);
  EXPECT_EQ(killers[0], best);
  EXPECT_EQ(killers[1], mv("b1", "c3"));
  EXPECT_EQ(h[WKNIGHT][sq("g1")][sq("f3")], 25 - (5 * 25) / 64 + 25);
}

TEST(Statistics, SpecialCutoffs) {
  const Move best = mv("g1", "f3");
  {
    SCOPED_TRACE("first move: killers and rewards, no penalties");
    Line line;
    Tables t;
    updateStatistics(*line.node, *t.block, best, 4, 0);
    EXPECT_EQ(t.block->firstMoveCutoffs, 1u);
    EXPECT_EQ(t.block->killersAt(2, WHITE)[0], best);
    EXPECT_EQ(t.block->history[WKNIGHT][sq("g1")][sq("f3")], 16);
    EXPECT_EQ(t.block->history[WKNIGHT][sq("b1")][sq("c3")], 0);
  }
  {
    SCOPED_TRACE("table cutoff: rewards and counter move, killers untouched, a first-move cutoff");
    Line line;
    Tables t;
    updateStatistics(*line.node, *t.block, best, 4, -1);
    EXPECT_EQ(t.block->cutoffIndexSum, 0u);
    EXPECT_EQ(t.block->firstMoveCutoffs, 1u);
    EXPECT_EQ(t.block->killersAt(2, WHITE)[0], MOVE_NONE);
    EXPECT_EQ(t.block->history[WKNIGHT][sq("g1")][sq("f3")], 16);
    EXPECT_EQ(t.block->counterMoveHistory[BPAWN][sq("e5")][WKNIGHT][sq("f3")], 16);
    EXPECT_EQ(t.block->followupHistory[WPAWN][sq("e4")][WKNIGHT][sq("f3")], 16);
    EXPECT_EQ(t.block->counterMoves[BPAWN][sq("e5")], best);
  }
  {
    SCOPED_TRACE("a capture only counts");
    Line line;
    Tables t;
    // The copy is taken before the call and then given the two expected counters by hand, so
    // comparing whole blocks exposes a write to any other table.
    auto before = std::make_unique<HistoryBlock>(*t.block);
    updateStatistics(*line.node, *t.block, mv("e4", "d5"), 6, 2);
    EXPECT_EQ(t.block->cutoffCount, 1u);
    EXPECT_EQ(t.block->cutoffIndexSum, 2u);
    before->cutoffCount = 1;  // nothing else of the block changes
    before->cutoffIndexSum = 2;
    EXPECT_EQ(std::memcmp(before.get(), t.block.get(), sizeof(HistoryBlock)), 0);
    EXPECT_EQ(t.block->counterMoves[BPAWN][sq("e5")], MOVE_NONE);
  }
  {
    SCOPED_TRACE("no previous move (root, or after a null move): history and killers only");
    Line line;
    Tables t;
    // The link to the parent and its move e2e4 stay in place, so the zero follow-up entry below
    // shows that a missing last move alone switches off both tables that look back.
    line.node->lastMove = MOVE_NONE;
    updateStatistics(*line.node, *t.block, best, 3, 3);
    EXPECT_EQ(t.block->history[WKNIGHT][sq("g1")][sq("f3")], 9);
    EXPECT_EQ(t.block->history[WKNIGHT][sq("b1")][sq("c3")], -9);
    EXPECT_EQ(t.block->counterMoveHistory[BPAWN][sq("e5")][WKNIGHT][sq("f3")], 0);
    EXPECT_EQ(t.block->followupHistory[WPAWN][sq("e4")][WKNIGHT][sq("f3")], 0);
    EXPECT_EQ(t.block->counterMoves[BPAWN][sq("e5")], MOVE_NONE);
    EXPECT_EQ(counterMoveFor(*line.node, *t.block), MOVE_NONE);
  }
  {
    SCOPED_TRACE("beyond the last killer ply no killer is written");
    Line line;
    Tables t;
    // For this ply killersAt returns noKillers, which all plies out of range share, so a killer
    // written there would appear at every one of them.
    line.node->pliesFromRoot = MAX_KILLER_PLY + 1;
    auto before = std::make_unique<HistoryBlock>(*t.block);
    updateStatistics(*line.node, *t.block, best, 3, 2);
    EXPECT_EQ(std::memcmp(before->killers, t.block->killers, sizeof(t.block->killers)), 0);
    EXPECT_EQ(t.block->killersAt(MAX_KILLER_PLY + 1, WHITE)[0], MOVE_NONE);
    EXPECT_EQ(t.block->history[WKNIGHT][sq("g1")][sq("f3")], 9);
  }
}

TEST(Statistics, Chess960CastlingIndexesByTheKingsDestination) {
  struct Case {
    Move castling;
    Move standard;
  };
  // The king goes to the g-file when the rook stands on its right and to the c-file otherwise,
  // staying on its rank: b1a1 becomes b1c1, while f1g1 already has that form.
  const Case cases[] = {
      {mv("e1", "h1", CASTLING), mv("e1", "g1", CASTLING)}, {mv("e1", "a1", CASTLING), mv("e1", "c1", CASTLING)},
      {mv("f1", "g1", CASTLING), mv("f1", "g1", CASTLING)}, {mv("b1", "a1", CASTLING), mv("b1", "c1", CASTLING)},
      {mv("b8", "a8", CASTLING), mv("b8", "c8", CASTLING)}, {mv("d8", "h8", CASTLING), mv("d8", "g8", CASTLING)},
  };
  for (const auto& c : cases) EXPECT_EQ(standardCastling(c.castling), c.standard) << c.castling;
  {
    CastlingStateGuard on(false);
    EXPECT_EQ(orderingMove(mv("e1", "h1", CASTLING)), mv("e1", "h1", CASTLING));
  }
  CastlingStateGuard on(true);
  EXPECT_EQ(orderingMove(mv("e1", "h1", CASTLING)), mv("e1", "g1", CASTLING));
  EXPECT_EQ(orderingMove(mv("e1", "h1")), mv("e1", "h1"));

  // Black replies to White's castling e1-h1 (king now on g1, h1 empty).
  Line line;
  Tables t;
  Position& node = *line.node;
  node.sideToMove = BLACK;
  // The move names h1 as its target, where no piece stands now, so the tables must be indexed
  // through g1, where the king is.
  node.lastMove = mv("e1", "h1", CASTLING);
  node.board[sq("g1")] = WKING;
  node.board[sq("f1")] = WROOK;
  node.board[sq("g8")] = BKNIGHT;
  setList(node, {mv("g8", "f6")});
  updateStatistics(node, *t.block, mv("g8", "f6"), 2, 0);
  EXPECT_EQ(t.block->counterMoves[WKING][sq("g1")], mv("g8", "f6"));
  EXPECT_EQ(t.block->counterMoveHistory[WKING][sq("g1")][BKNIGHT][sq("f6")], 4);
  EXPECT_EQ(counterMoveFor(node, *t.block), mv("g8", "f6"));
}

TEST(Statistics, KillerSlotsStayInBounds) {
  Tables t;
  HistoryBlock& b = *t.block;
  // Each side has two slots per ply, White's pair before Black's, and Black's pair at
  // MAX_KILLER_PLY ends the array.
  EXPECT_EQ(b.killersAt(0, WHITE), &b.killers[0]);
  EXPECT_EQ(b.killersAt(0, BLACK), &b.killers[2]);
  EXPECT_EQ(b.killersAt(MAX_KILLER_PLY, BLACK), &b.killers[KILLER_ENTRIES - 2]);
  EXPECT_EQ(b.killersAt(MAX_KILLER_PLY + 1, WHITE), b.noKillers);
  EXPECT_EQ(b.killersAt(1000, BLACK), b.noKillers);
  EXPECT_EQ(b.killersAt(-1, WHITE), b.noKillers);

  Move* here = b.killersAt(MAX_KILLER_PLY - 2, WHITE);
  here[0] = 11;
  here[1] = 12;
  // Grandchildren are two plies on with the same side to move: true copies this node's pair to
  // them, false clears theirs.
  b.prepareGrandchildKillers(MAX_KILLER_PLY - 2, WHITE, true);
  EXPECT_EQ(b.killersAt(MAX_KILLER_PLY, WHITE)[0], 11);
  EXPECT_EQ(b.killersAt(MAX_KILLER_PLY, WHITE)[1], 12);
  b.prepareGrandchildKillers(MAX_KILLER_PLY - 2, WHITE, false);
  EXPECT_EQ(b.killersAt(MAX_KILLER_PLY, WHITE)[0], MOVE_NONE);
  b.prepareGrandchildKillers(MAX_KILLER_PLY - 1, BLACK, true);  // the grandchildren have no slots
  EXPECT_EQ(b.noKillers[0], MOVE_NONE);
}

TEST(Statistics, AgingHalvesAndClearingZeroes) {
  Tables t;
  HistoryBlock& b = *t.block;
  b.history[WQUEEN][0][1] = 5;
  b.history[BKING][63][62] = -5;
  b.counterMoveHistory[3][4][5][6] = 2500;
  b.followupHistory[11][63][11][63] = -3;
  b.killers[0] = 77;
  b.killers[KILLER_ENTRIES - 1] = 78;
  t.block->counterMoves[4][5] = 99;
  b.cutoffCount = b.cutoffIndexSum = b.firstMoveCutoffs = 7;

  ageStatistics(b);
  // Halving cuts towards zero, as division does: -5 becomes -2 and -3 becomes -1, where an
  // arithmetic shift would give -3 and -2.
  EXPECT_EQ(b.history[WQUEEN][0][1], 2);
  EXPECT_EQ(b.history[BKING][63][62], -2);
  EXPECT_EQ(b.counterMoveHistory[3][4][5][6], 1250);
  EXPECT_EQ(b.followupHistory[11][63][11][63], -1);
  EXPECT_EQ(b.killers[0], MOVE_NONE);
  EXPECT_EQ(b.killers[KILLER_ENTRIES - 1], MOVE_NONE);
  // Counter moves survive ageing; clearStatistics below is what removes them.
  EXPECT_EQ(t.block->counterMoves[4][5], 99);
  EXPECT_EQ(b.cutoffCount + b.cutoffIndexSum + b.firstMoveCutoffs, 0u);

  b.cutoffCount = 3;
  clearStatistics(b);
  auto zero = std::make_unique<HistoryBlock>();
  EXPECT_EQ(std::memcmp(zero.get(), &b, sizeof(HistoryBlock)), 0);
  EXPECT_EQ(t.block->counterMoves[4][5], MOVE_NONE);
}

// A block that sat out searches ages for them all at once, to exactly the tables that
// ageing at each of them would have left.
TEST(Statistics, AgeingSeveralTimesAtOnceEqualsAgeingEachTime) {
  // Cutting towards zero makes repeated halving equal to one division by a power of two: -7 goes
  // to -3 and then -1, as -7 / 4 does. At 16 even -32768 reaches 0, since 15 halvings leave -1.
  for (int times : {2, 3, 7, 16}) {
    auto once = std::make_unique<HistoryBlock>();
    // The fill runs on from this first entry through all three history tables, so it relies on
    // their lying next to one another in the block with counterMoveHistory first.
    int16_t* entries = &once->counterMoveHistory[0][0][0][0];
    const size_t count =
        (sizeof(once->counterMoveHistory) + sizeof(once->followupHistory) + sizeof(once->history)) / sizeof(int16_t);
    for (size_t i = 0; i < count; ++i)  // every sign and parity, and both ends of the range
      entries[i] = int16_t(i % 3 == 0 ? -32768 + int(i % 97) : int(i * 7919 % 65536) - 32768);
    auto each = std::make_unique<HistoryBlock>(*once);
    ageStatistics(*once, times);
    for (int i = 0; i < times; ++i) ageStatistics(*each);
    EXPECT_EQ(std::memcmp(once.get(), each.get(), sizeof(HistoryBlock)), 0) << times << " times";
  }
}

TEST(Statistics, RealChess960CastlingIsSeenAtTheKingsDestination) {
  CastlingStateGuard on(true);
  // The right E names the rook's file. As that rook is the outermost one on the king's right, the
  // position writes it back as K.
  Position root("7k/8/8/8/8/8/8/1K2R3 w E - 0 1");
  ASSERT_EQ(root.fen(), "7k/8/8/8/8/8/8/1K2R3 w K - 0 1");
  const Move castling = mv("b1", "e1", CASTLING);
  ASSERT_TRUE(root.isPseudoLegal(castling));
  Position node(&root);
  ASSERT_TRUE(node.makeMove(castling));
  ASSERT_EQ(node.board[sq("g1")], WKING);
  node.generateAll();

  Tables t;
  const Move reply = mv("h8", "g7");
  updateStatistics(node, *t.block, reply, 3, 0);
  EXPECT_EQ(t.block->counterMoves[WKING][sq("g1")], reply);
  EXPECT_EQ(t.block->counterMoveHistory[WKING][sq("g1")][BKING][sq("g7")], 9);
  EXPECT_EQ(counterMoveFor(node, *t.block), reply);
  // Castling onto the own rook is no quiet move, so it is never rewarded itself.
  EXPECT_FALSE(isQuietMove(root, castling));
}
