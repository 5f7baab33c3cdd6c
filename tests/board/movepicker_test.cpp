/*
 * Compares the moves a picker delivers one at a time with sets built separately from the plain
 * generators. checkSuite reads perft positions and passes each root, and for some roots the
 * children too, to checkNode, which combines four setups with three programs. For each combination
 * run drains a fresh copy of the node, and checkDelivery compares the result with what expectedAt
 * computed, then checks stage and score order. The tests after the suites use small positions with
 * known answers for killers, evasions, promotions, history scores and the sort. Each picker run
 * starts with an init call, which must come before nextMove.
 */
#include "board/movepicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/notation.h"
#include "search/statistics.h"
#include "support/board_test_util.h"
#include "support/perft_suite.h"

namespace {

using MoveList = std::vector<Move>;

// The count includes the terminator, so the loop stops one short: 21 entries give 20 moves. A
// count of 0 or 1 gives an empty list.
MoveList listOf(const Position& pos) {
  MoveList list;
  for (int i = 0; i < pos.moveCount - 1; ++i) list.push_back(moveOf(pos.moves[i]));
  return list;
}

// Takes its argument by value, so the caller's list keeps its delivery order for the later order
// checks.
MoveList sorted(MoveList list) {
  std::sort(list.begin(), list.end());
  return list;
}

// A space follows each move, the last one too, so literals compared with this text must end in a
// space.
std::string text(const MoveList& list) {
  std::string s;
  for (Move m : list) s += moveToText(m) + ' ';
  return s;
}

// En passant has to be asked for by type because its destination square is empty. The colour test
// keeps Chess960 castling out, which is encoded as the king moving onto its own rook.
bool isCapture(const Position& pos, Move m) {
  Piece victim = pos.board[moveTo(m)];
  return moveType(m) == ENPASSANT || (victim != BLANK && colorOf(victim) != pos.sideToMove);
}
bool isUnderpromotion(Move m) { return moveType(m) == PROMOTION && promotionType(m) != QUEEN; }

// Derived from the queen promotions in the list: a7b8q gives a7b8n, a7b8r, a7b8b, in that order.
// Under-promotions already in the list add nothing.
MoveList underpromotionsOf(const MoveList& list) {
  MoveList result;
  for (Move m : list)
    if (moveType(m) == PROMOTION && promotionType(m) == QUEEN)
      for (PieceType t : {KNIGHT, ROOK, BISHOP}) result.push_back(makePromotion(moveFrom(m), moveTo(m), t));
  return result;
}

// What a program must deliver at a node, computed from the plain generators.
struct Expected {
  MoveList all;          // generateAll, or the evasions with their under-promotions in check
  MoveList tactical;     // captures, en passant and queen promotions
  MoveList quietChecks;  // generateQuietChecks
};

Expected expectedAt(const Position& node) {
  Expected e;
  Position ref = node;
  // In check there is a single set: tactical equals all, and quietChecks stays empty because of
  // the early return.
  if (node.inCheck()) {
    ref.generateEvasions();
    e.all = listOf(ref);
    MoveList under = underpromotionsOf(e.all);
    e.all.insert(e.all.end(), under.begin(), under.end());
    e.tactical = e.all;
    return e;
  }
  ref.generateAll();
  e.all = listOf(ref);
  // Under-promotions stay in all but are kept out of tactical, even when they capture. Plain
  // quiescence is therefore expected not to deliver them.
  for (Move m : e.all)
    if (!isUnderpromotion(m) && (isCapture(node, m) || moveType(m) == PROMOTION)) e.tactical.push_back(m);
  Position checks = node;
  // Staged generators append to the list a position already holds, and the copy brings the node's
  // list with it. Resetting the count makes the result hold quiet checks alone.
  checks.moveCount = 0;
  checks.generateQuietChecks();
  e.quietChecks = listOf(checks);
  return e;
}

enum class Program { MAIN, QUIESCENCE, QUIESCENCE_CHECKS };

struct Setup {
  Move hash = MOVE_NONE;
  Move killers[2] = {MOVE_NONE, MOVE_NONE};
  Move counter = MOVE_NONE;
  const HistoryBlock* tables = nullptr;
};

struct Delivery {
  MoveList moves;
  std::vector<int> stages;  // program position each move came from
  std::vector<int> scores;  // the ordering score each move had in the node's list
  bool endsCleanly = true;
};

// A move delivered without being in the final list gets the undetermined value, so callers should
// compare scores only for stages that pick from the list.
int listedScore(const Position& pos, Move m) {
  for (int i = 0; i < pos.moveCount - 1; ++i)
    if (moveOf(pos.moves[i]) == m) return scoreOf(pos.moves[i]);
  return VALUE_NOTYETDETERMINED;
}

// Works on a copy, so one node can serve many runs. Without tables all three history pointers are
// null, which exercises the unscored path.
Delivery run(const Position& node, Program program, Setup& setup) {
  Position pos = node;
  const HistoryTable* h = setup.tables ? &setup.tables->history : nullptr;
  const ContinuationTable* cmh = setup.tables ? &setup.tables->counterMoveHistory : nullptr;
  const ContinuationTable* fh = setup.tables ? &setup.tables->followupHistory : nullptr;
  switch (program) {
    case Program::MAIN: pos.initMainSearch(h, cmh, fh, setup.killers, setup.counter, setup.hash); break;
    case Program::QUIESCENCE: pos.initQuiescence(h, cmh, fh, setup.hash); break;
    case Program::QUIESCENCE_CHECKS: pos.initQuiescenceWithChecks(h, cmh, fh, setup.counter, setup.hash); break;
  }
  Delivery d;
  // The bound of 400 stops a picker that never returns MOVE_NONE. It is tested after the fetch, so
  // the move fetched when the list is full is dropped.
  for (Move m; (m = pos.nextMove()) != MOVE_NONE && d.moves.size() < 400;) {
    d.moves.push_back(m);
    // Must be read right after nextMove, while it still refers to the move just returned. It is an
    // index into STAGE_PROGRAMS, not a PickerStage value.
    d.stages.push_back(pos.stage);
  }
  for (Move m : d.moves) d.scores.push_back(listedScore(pos, m));
  // An exhausted picker has to keep returning MOVE_NONE, so it is asked twice more. After a run
  // cut off by the bound, a picker still producing moves fails here.
  d.endsCleanly = pos.nextMove() == MOVE_NONE && pos.nextMove() == MOVE_NONE;
  return d;
}

// Every property the picker promises, for one node, program and setup.
void checkDelivery(const Position& node, const Expected& e, Program program, Setup& setup, const std::string& where) {
  Delivery d = run(node, program, setup);
  SCOPED_TRACE(where + " program " + std::to_string(int(program)) + " hash " + moveToText(setup.hash) + " killers " +
               moveToText(setup.killers[0]) + " " + moveToText(setup.killers[1]));
  ASSERT_TRUE(d.endsCleanly);
  ASSERT_TRUE(std::is_sorted(d.stages.begin(), d.stages.end())) << "stages out of order: " << text(d.moves);

  MoveList expected;
  // A node in check expects the full evasion set from every program, quiescence included.
  if (node.inCheck() || program == Program::MAIN) {
    expected = e.all;
  } else {
    expected = e.tactical;
    if (program == Program::QUIESCENCE_CHECKS) {
      expected.insert(expected.end(), e.quietChecks.begin(), e.quietChecks.end());
      // Only the program with checks adds these. They are rebuilt from the queen promotions
      // because tactical leaves them out.
      MoveList under = underpromotionsOf(e.tactical);
      expected.insert(expected.end(), under.begin(), under.end());
    }
  }
  bool hashPlayable = setup.hash != MOVE_NONE && node.isPseudoLegal(setup.hash);
  // A playable hash move is delivered even where the program would not generate it. A quiet hash
  // move in plain quiescence, for example, is missing from tactical and is added once here.
  if (hashPlayable && std::find(expected.begin(), expected.end(), setup.hash) == expected.end())
    expected.push_back(setup.hash);
  if (hashPlayable) {
    ASSERT_FALSE(d.moves.empty());
    EXPECT_EQ(d.moves[0], setup.hash) << "the hash move comes first";
  }
  // Sorting both sides ignores order but keeps duplicates, so a repeated move fails just as a
  // missing one does.
  EXPECT_EQ(sorted(d.moves), sorted(expected)) << "delivered: " << text(d.moves) << "\nexpected: " << text(expected);

  // Under-promotions come last (unless the hash move or a killer brought one forward).
  auto early = [&setup, &program](Move m) {
    return m == setup.hash || (program == Program::MAIN && (m == setup.killers[0] || m == setup.killers[1]));
  };
  // Finds the first under-promotion that nothing brought forward; from there on, only
  // under-promotions or early moves may follow. If there is none, the range is empty and the check
  // passes.
  auto firstUnder =
      std::find_if(d.moves.begin(), d.moves.end(), [&](Move m) { return isUnderpromotion(m) && !early(m); });
  EXPECT_TRUE(std::all_of(firstUnder, d.moves.end(), [&](Move m) { return isUnderpromotion(m) || early(m); }))
      << text(d.moves);

  // The sorted stages: good quiets by falling score, equal scores in generation order;
  // evasions by falling score within the tactical and the quiet group (one group without
  // a history table).
  Position generated = node;
  generated.moveCount = 0;
  generated.generateQuiets();
  const MoveList quietOrder = listOf(generated);
  auto generationIndex = [&quietOrder](Move m) {
    return std::find(quietOrder.begin(), quietOrder.end(), m) - quietOrder.begin();
  };
  // Index of the last move seen in each group, -1 before the first. Slot 0 serves good quiets and
  // tactical evasions, slot 1 quiet evasions.
  int previous[2] = {-1, -1};
  for (size_t i = 0; i < d.moves.size(); ++i) {
    PickerStage kind = PickerStage(STAGE_PROGRAMS[d.stages[i]]);
    if (kind == STAGE_GOOD_QUIETS && previous[0] >= 0) {
      size_t p = size_t(previous[0]);
      // Equal scores are allowed only in generation order, so a sort that swaps ties fails here.
      EXPECT_TRUE(d.scores[p] > d.scores[i] ||
                  (d.scores[p] == d.scores[i] && generationIndex(d.moves[p]) < generationIndex(d.moves[i])))
          << "good quiets out of order: " << text(d.moves);
    }
    if (kind == STAGE_EVASIONS) {
      // Without tables the group is 0 for every evasion, so one falling sequence is required
      // across all of them. With tables, quiet evasions form group 1 and may score higher than a
      // tactical move before them.
      int group = setup.tables && !isCapture(node, d.moves[i]) && moveType(d.moves[i]) != PROMOTION;
      if (previous[group] >= 0) {
        EXPECT_GE(d.scores[size_t(previous[group])], d.scores[i]) << "evasions: " << text(d.moves);
      }
      previous[group] = int(i);
    } else if (kind == STAGE_GOOD_QUIETS) {
      previous[0] = int(i);
    }
  }
}

// Ordering tables with ordinary and extreme entries, so that scores are clamped and
// every scoring path runs.
std::unique_ptr<HistoryBlock> noisyTables() {
  auto block = std::make_unique<HistoryBlock>();
  // The fixed seed gives the same tables on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  auto fill = [&rng](int16_t* entries, size_t count) {
    // About one entry in eight is 18128 or -18128; the others lie between -2000 and 2000.
    for (size_t i = 0; i < count; ++i)
      entries[i] = int16_t(rng() % 8 == 0 ? (rng() % 2 ? 18128 : -18128) : int(rng() % 4001) - 2000);
  };
  // The multi-dimensional table is filled as one flat run of int16_t. Its byte size divided by 2
  // is the entry count, which holds only while entries are two bytes wide.
  fill(&block->history[0][0][0], sizeof(block->history) / 2);
  fill(&block->counterMoveHistory[0][0][0][0], sizeof(block->counterMoveHistory) / 2);
  fill(&block->followupHistory[0][0][0][0], sizeof(block->followupHistory) / 2);
  return block;
}

void checkNode(const Position& node, const HistoryBlock* noisy, int variant, const std::string& where) {
  Expected e = expectedAt(node);
  MoveList quiets, captures;
  for (Move m : e.all) (isCapture(node, m) || moveType(m) == PROMOTION ? captures : quiets).push_back(m);
  // Wraps around the list, so any variant is a valid index: variant 19 with k 3 on 20 moves picks
  // index 2. An empty list gives MOVE_NONE.
  auto pick = [variant](const MoveList& l, int k) { return l.empty() ? MOVE_NONE : l[(variant + k) % l.size()]; };

  // Setup 0 keeps the defaults: no hash move, killers, counter move or tables. The others overlap
  // on purpose: setup 2 has two equal killers, and setup 3 uses one quiet move as hash move,
  // second killer and counter move.
  std::vector<Setup> setups(4);
  setups[1].hash = pick(e.all, 0);
  setups[1].killers[0] = pick(quiets, 1);
  setups[1].killers[1] = pick(captures, 2);
  setups[1].counter = pick(quiets, 3);
  setups[1].tables = noisy;
  setups[2].hash = makeMove(Square(0), Square(63));  // almost never playable
  setups[2].killers[0] = setups[2].killers[1] = pick(quiets, 4);
  setups[2].tables = noisy;
  MoveList under = underpromotionsOf(e.all);
  setups[3].hash = pick(quiets, 5);
  setups[3].killers[0] = under.empty() ? pick(captures, 6) : under[0];
  setups[3].killers[1] = setups[3].hash;
  setups[3].counter = pick(quiets, 5);
  setups[3].tables = noisy;
  for (Setup& s : setups)
    for (Program p : {Program::MAIN, Program::QUIESCENCE, Program::QUIESCENCE_CHECKS})
      checkDelivery(node, e, p, s, where);
}

void checkSuite(const std::string& file, bool chess960Mode, int childrenEvery) {
  CastlingStateGuard guard(chess960Mode);
  auto noisy = noisyTables();
  std::vector<PerftRecord> records = readPerftSuite(file);
  ASSERT_FALSE(records.empty()) << file;
  int n = 0;
  for (const PerftRecord& r : records) {
    // Set again for every record, so the mode does not depend on what reading or checking the
    // previous one left behind.
    chess960 = chess960Mode;
    Position root(r.fen());
    ASSERT_EQ(root.fen().substr(0, 10), r.fen().substr(0, 10)) << r.id;
    checkNode(root, noisy.get(), n++, r.id);
    // n counts checked children as well as roots. With childrenEvery 4 the first three roots are
    // not expanded and the fourth is; if that adds 30 children, the next root makes n 35 and is
    // skipped. After a fatal failure later roots are still checked but not expanded.
    if (testing::Test::HasFatalFailure() || n % childrenEvery != 0) continue;
    Position list = root;
    list.generateAll();
    for (Move m : listOf(list)) {
      Position child(&root);
      if (!child.makeMove(m)) continue;
      checkNode(child, noisy.get(), n++, r.id + " after " + moveToText(m));
      // A failed ASSERT in checkNode's helpers returns only from the helper, so the loop has to
      // look for it itself.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

Move mv(const char* text, const Position& pos) { return textToMove(text, pos); }

MoveList deliver(Position& pos, int limit = 400) {
  MoveList list;
  for (Move m; (m = pos.nextMove()) != MOVE_NONE && int(list.size()) < limit;) list.push_back(m);
  return list;
}

}  // namespace

// Every node of the perft suites and their children, in each program, with and without
// a hash move, killers and ordering tables: the delivered moves are exactly the node's
// move set, each once, in stage order.
TEST(MovePicker, DeliversEachMoveOnceOnTrickyPositions) { checkSuite("tricky.perft", false, 1); }
TEST(MovePicker, DeliversEachMoveOnceOnRandomPositions) { checkSuite("random100.perft", false, 1); }
TEST(MovePicker, DeliversEachMoveOnceOnChess960Positions) { checkSuite("chess960.perft", true, 4); }

TEST(MovePicker, FirstValidKillerLeadsWithoutHashMoveOrCaptures) {
  Position pos;
  // No pawn can go from a2 to a5, so the second killer must lead. It is also one of the 20
  // ordinary quiets and must not come again there.
  Move killers[2] = {mv("a2a5", pos), mv("g1f3", pos)};
  pos.initMainSearch(nullptr, nullptr, nullptr, killers, MOVE_NONE, MOVE_NONE);
  MoveList moves = deliver(pos);
  ASSERT_EQ(moves.size(), 20u);
  EXPECT_EQ(moves[0], mv("g1f3", pos)) << "the invalid first killer is skipped silently";
  EXPECT_EQ(std::count(moves.begin(), moves.end(), mv("g1f3", pos)), 1);
  EXPECT_EQ(std::count(moves.begin(), moves.end(), mv("a2a5", pos)), 0);
}

TEST(MovePicker, HashMoveAndKillersAreNeverRepeated) {
  Position pos("rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  const Move capture = mv("e4d5", pos), quiet = mv("g1f3", pos);
  struct Case {
    Move hash, killer0, killer1;
  };
  // The cases cover a hash move equal to the first killer, killers without a hash move, and two
  // equal killers. One position serves them all, since each init call restarts the picker.
  const Case cases[] = {
      {capture, capture, quiet}, {quiet, quiet, capture}, {MOVE_NONE, capture, quiet}, {quiet, capture, capture}};
  for (const auto& c : cases) {
    Move killers[2] = {c.killer0, c.killer1};
    pos.initMainSearch(nullptr, nullptr, nullptr, killers, MOVE_NONE, c.hash);
    MoveList moves = deliver(pos);
    EXPECT_EQ(moves.size(), 31u) << text(moves);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), capture), 1) << text(moves);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), quiet), 1) << text(moves);
    if (c.hash) {
      EXPECT_EQ(moves[0], c.hash);
    }
  }
}

TEST(MovePicker, QuiescenceDeliversNoQuietsAndChecksGetEvasionsOnly) {
  Position start;
  start.initQuiescence(nullptr, nullptr, nullptr, MOVE_NONE);
  EXPECT_EQ(start.nextMove(), MOVE_NONE);
  start.initQuiescenceWithChecks(nullptr, nullptr, nullptr, MOVE_NONE, MOVE_NONE);
  EXPECT_EQ(start.nextMove(), MOVE_NONE);

  // The queen on b4 checks along the diagonal; the knight can take it, the pawn can block.
  Position check("4k3/8/8/8/1q6/3N4/2P5/R3K2R w KQ - 0 1");
  ASSERT_TRUE(check.inCheck());
  Position ref = check;
  ref.generateEvasions();
  MoveList evasions = sorted(listOf(ref));
  // The rook move h1h2 does not answer the check, so the comparison with the evasions also shows
  // that this killer is not delivered.
  Move killers[2] = {mv("h1h2", check), MOVE_NONE};
  check.initMainSearch(nullptr, nullptr, nullptr, killers, MOVE_NONE, MOVE_NONE);
  MoveList moves = deliver(check);
  EXPECT_EQ(sorted(moves), evasions);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves[0], mv("d3b4", check)) << "captures of the checker first";
  check.initQuiescence(nullptr, nullptr, nullptr, MOVE_NONE);
  EXPECT_EQ(sorted(deliver(check)), evasions);
  check.initQuiescenceWithChecks(nullptr, nullptr, nullptr, MOVE_NONE, MOVE_NONE);
  EXPECT_EQ(sorted(deliver(check)), evasions);
}

TEST(MovePicker, UnderpromotionsComeLast) {
  Position pos("1r5k/P7/8/8/8/8/8/7K w - - 0 1");
  pos.initMainSearch(nullptr, nullptr, nullptr, nullptr, MOVE_NONE, MOVE_NONE);
  MoveList moves = deliver(pos);
  ASSERT_GE(moves.size(), 8u);
  // Two promotions, the capture on b8 and the push to a8, give six under-promotions, which must
  // fill the end of the list exactly.
  MoveList tail(moves.end() - 6, moves.end());
  EXPECT_EQ(text(tail), "a7b8n a7b8r a7b8b a7a8n a7a8r a7a8b ") << text(moves);
  // stagesVisited holds one bit per PickerStage value.
  EXPECT_NE(pos.stagesVisited & (1u << STAGE_UNDERPROMOTIONS), 0u);

  Position start;
  start.initMainSearch(nullptr, nullptr, nullptr, nullptr, MOVE_NONE, MOVE_NONE);
  EXPECT_EQ(deliver(start).size(), 20u);
  EXPECT_EQ(currentStage(start), STAGE_END);
  EXPECT_NE(start.stagesVisited & (1u << STAGE_UNDERPROMOTIONS), 0u) << "the program ends at the under-promotion stage";
}

TEST(MovePicker, CapturesComeInTableOrder) {
  // Pawn takes queen (29), knight takes queen (28), knight takes rook (17).
  Position pos("4k3/8/8/1r1q4/4P3/2N5/8/4K3 w - - 0 1");
  pos.initQuiescence(nullptr, nullptr, nullptr, MOVE_NONE);
  EXPECT_EQ(text(deliver(pos)), "e4d5 c3d5 c3b5 ");
}

TEST(MovePicker, QuietOrderFollowsCounterMoveThenHistory) {
  auto tables = std::make_unique<HistoryBlock>();
  Position pos;
  // For a normal move the bits above the low six are the from-square and the low six are the
  // to-square. Special moves carry type bits higher up, so the plain shift would not work for
  // them.
  tables->history[WKNIGHT][mv("g1f3", pos) >> 6][mv("g1f3", pos) & 63] = 1000;
  pos.initMainSearch(&tables->history, &tables->counterMoveHistory, &tables->followupHistory, nullptr, mv("e2e4", pos),
                     MOVE_NONE);
  MoveList moves = deliver(pos);
  ASSERT_EQ(moves.size(), 20u);
  // The counter move has no history of its own here, yet it must come before the knight move with
  // 1000.
  EXPECT_EQ(moves[0], mv("e2e4", pos));
  EXPECT_EQ(moves[1], mv("g1f3", pos));
  EXPECT_EQ(moves.size(), std::set<Move>(moves.begin(), moves.end()).size());
}

// Continuation entries can sum past the 16-bit range; the clamped score keeps the move
// instead of wrapping it into the scores that end a stage.
TEST(MovePicker, LargeHistorySumsNeitherWrapNorLoseMoves) {
  auto tables = std::make_unique<HistoryBlock>();
  Position root;
  // Reached by playing e2e4 from root, because the continuation entry set below is keyed by the
  // pawn and the square it moved to.
  Position node(&root);
  ASSERT_TRUE(node.makeMove(mv("e2e4", root)));
  const Move knight = mv("g8f6", node);
  tables->counterMoveHistory[WPAWN][moveTo(mv("e2e4", root))][BKNIGHT][moveTo(knight)] = 18128;
  // The sum is 33251, above the 16-bit maximum of 32767; wrapped it would be -32285 and the best
  // move would rank last or vanish.
  tables->history[BKNIGHT][moveFrom(knight)][moveTo(knight)] = -3500;  // 2 x 18128 - 3500 + 500 - 5 wraps
  node.initMainSearch(&tables->history, &tables->counterMoveHistory, &tables->followupHistory, nullptr, MOVE_NONE,
                      MOVE_NONE);
  MoveList moves = deliver(node);
  EXPECT_EQ(moves.size(), 20u) << text(moves);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves[0], knight);
}

// Best score first, equal scores in the order they had (as a stable sort gives), for
// lists of every length up to a full root, negative scores included.
TEST(MovePicker, SortByScoreKeepsTiesInOrder) {
  uint32_t seed = 12345;
  for (int n : {0, 1, 2, 3, 17, 218}) {
    std::vector<ValuedMove> moves;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Scores take seven values from -150 to 150 in steps of 50, so long lists have many ties.
      // The moves are numbered from 1 and all differ, so any swapped tie shows in the comparison.
      moves.push_back(makeValuedMove(Move(i + 1), Value(int(seed >> 16) % 7 * 50 - 150)));
    }
    std::vector<ValuedMove> expected = moves;
    std::stable_sort(expected.begin(), expected.end(),
                     [](ValuedMove a, ValuedMove b) { return scoreOf(a) > scoreOf(b); });
    sortByScore(moves.data(), moves.data() + moves.size());
    EXPECT_EQ(moves, expected) << n << " moves";
  }
}
