#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "board/validate.h"
#include "eval/material.h"
#include "support/board_test_util.h"

namespace {

std::set<Move> movesOf(const Position& p) {
  std::set<Move> moves;
  for (int i = 0; i < p.moveCount - 1; ++i) moves.insert(moveOf(p.moves[i]));
  return moves;
}

std::multiset<Move> multisetOf(const Position& p) {
  std::multiset<Move> moves;
  for (int i = 0; i < p.moveCount - 1; ++i) moves.insert(moveOf(p.moves[i]));
  return moves;
}

// Every 16-bit code that isPseudoLegal accepts and makeMove finds legal.
std::set<Move> legalByBruteForce(const Position& p) {
  std::set<Move> moves;
  for (int code = 1; code < 65536; ++code) {
    if (!p.isPseudoLegal(Move(code))) continue;
    Position child(&p);
    if (child.makeMove(Move(code))) moves.insert(Move(code));
  }
  return moves;
}

bool isQuiet(Move m, const Position& p) {
  return moveType(m) == CASTLING || (moveType(m) == NORMAL && p.board[moveTo(m)] == BLANK);
}

// The staged generators against the full one, at one node.
void checkStagedGenerators(const Position& p, const std::string& where) {
  Position all(&p), staged(&p), checks(&p);
  all.generateAll();
  if (p.inCheck()) {
    staged.generateEvasions();
    // Evasions plus the picker's under-promotions hold every legal move.
    std::set<Move> legalAll, legalEvasions;
    for (Move m : movesOf(all))
      if (p.isLegalByTrial(m)) legalAll.insert(m);
    for (Move m : movesOf(staged)) {
      if (p.isLegalByTrial(m)) legalEvasions.insert(m);
      if (moveType(m) == PROMOTION) {
        ASSERT_TRUE(staged.generateUnderpromotions) << where;
        for (PieceType t : {KNIGHT, ROOK, BISHOP})
          if (p.isLegalByTrial(makePromotion(moveFrom(m), moveTo(m), t)))
            legalEvasions.insert(makePromotion(moveFrom(m), moveTo(m), t));
      }
    }
    ASSERT_EQ(legalEvasions, legalAll) << where;
    return;
  }
  staged.generateGoodCaptures();
  const int good = staged.moveCount - 1;
  staged.generateBadCaptures();
  staged.generateQuiets();
  std::multiset<Move> expected = multisetOf(all), got = multisetOf(staged);
  for (Move m : movesOf(staged))
    if (moveType(m) == PROMOTION)
      for (PieceType t : {KNIGHT, ROOK, BISHOP}) got.insert(makePromotion(moveFrom(m), moveTo(m), t));
  ASSERT_EQ(got, expected) << where;
  ASSERT_EQ(staged.moves[staged.moveCount - 1], unscored(MOVE_NONE)) << where;
  bool promotions = false;
  for (int i = 0; i < good; ++i) promotions |= moveType(moveOf(staged.moves[i])) == PROMOTION;
  ASSERT_EQ(bool(staged.generateUnderpromotions), promotions) << where;

  // Quiet checks: exactly the quiet moves that check (a push may be listed twice).
  checks.generateQuietChecks();
  std::set<Move> quietChecks;
  for (Move m : movesOf(all)) {
    Position child(&p);
    if (isQuiet(m, p) && child.makeMove(m) && child.inCheck()) quietChecks.insert(m);
  }
  std::set<Move> generated;
  for (Move m : movesOf(checks)) {
    ASSERT_TRUE(isQuiet(m, p)) << where << ' ' << moveToText(m);
    Position child(&p);
    if (child.makeMove(m)) generated.insert(m);
  }
  ASSERT_EQ(generated, quietChecks) << where;
}

// Plays random legal moves, checking at every node: the position against a full
// recomputation, the legal list against brute force over all move codes (every few
// plies), givesCheck and keyAfter against the position after the move, gameResult
// against the legal list, and the staged generators against the full one.
void randomGames(const char* fen, int games, int plies, unsigned seed) {
  std::mt19937 rng(seed);
  for (int g = 0; g < games; ++g) {
    std::deque<Position> game;
    game.emplace_back(fen);
    for (int ply = 0; ply < plies; ++ply) {
      Position& p = game.back();
      const std::string where = p.fen();
      ASSERT_EQ(findInconsistency(p), "") << where;
      Position list(&p);
      list.generateLegal();
      std::set<Move> legal = movesOf(list);
      if (ply % 7 == 0) {
        ASSERT_EQ(legal, legalByBruteForce(p)) << where;
      }
      if (ply % 3 == 0) checkStagedGenerators(p, where);
      // One node answers every move too: what givesCheck keeps for the node must not
      // depend on the move that asked first.
      Position asked(&p);
      asked.copyAttackData(p);
      for (Move m : legal) {
        Position child(&p);
        ASSERT_TRUE(child.makeMove(m));
        ASSERT_EQ(Position(&p).givesCheck(m), child.inCheck()) << where << ' ' << moveToText(m);
        ASSERT_EQ(asked.givesCheck(m), child.inCheck()) << where << ' ' << moveToText(m);
        ASSERT_EQ(p.keyAfter(m), child.hashKey) << where << ' ' << moveToText(m);
      }
      const GameResult result = p.gameResult();
      if (p.drawPlyCount > 100 || p.isRepetition())
        ASSERT_EQ(result, RESULT_DRAW) << where;
      else if (legal.empty())
        ASSERT_EQ(result, p.inCheck() ? RESULT_MATE : RESULT_DRAW) << where;
      else
        ASSERT_EQ(result, RESULT_ONGOING) << where;
      if (legal.empty()) break;
      auto it = legal.begin();
      std::advance(it, rng() % legal.size());
      game.emplace_back(&p);
      ASSERT_TRUE(game.back().makeMove(*it));
    }
  }
}

}  // namespace

TEST(MakeMove, PolyglotKeysAfterMoves) {
  std::deque<Position> game(1);
  Position* p = playMoves(game, {"e2e4"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->hashKey, 0x823C9B50FD114196ULL);
  EXPECT_EQ(p->epSquare, SQ_NONE);
  EXPECT_EQ(p->pliesFromRoot, 1);
  EXPECT_EQ(p->previous, &game[0]);
  EXPECT_EQ(p->lastMove, makeMove(sq("e2"), sq("e4")));

  // Published polyglot keys of positions reached by game moves (the book's test paths).
  std::ifstream in(std::string(QUILLFEN_TEST_DATA) + "/book-probes-paths.txt");
  ASSERT_TRUE(in.good());
  int paths = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::vector<std::string> moves;
    for (std::string m; words >> m;) moves.push_back(m);
    std::deque<Position> chain(1);
    Position* last = playMoves(chain, moves);
    ASSERT_TRUE(last) << line;
    EXPECT_EQ(last->hashKey, std::stoull(key, nullptr, 16)) << line;
    EXPECT_EQ(findInconsistency(*last), "") << line;
    ++paths;
  }
  EXPECT_EQ(paths, 60);
}

TEST(MakeMove, RandomGamesStayConsistent) {
  CastlingStateGuard guard;
  randomGames(Position::START_FEN, 6, 120, 1);
  randomGames("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 100, 2);
  randomGames("k7/3PPPPP/8/8/8/8/ppppp3/7K w - - 0 1", 10, 60, 3);  // promotions on both sides
  randomGames("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 4, 80, 4);
  randomGames("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 6, 100, 5);
  randomGames("1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1", 4, 100, 6);
  chess960 = false;  // the same Chess960 arrangement with standard move encoding
  randomGames("1r1k2r1/p1pppppp/8/8/8/8/P1PPPPPP/RKR5 w KQkq - 0 1", 4, 100, 7);
}

TEST(MakeMove, CastlingRights) {
  // Capturing the h8 rook ends Black's king-side right.
  Position p("r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1");
  Position child(&p);
  ASSERT_TRUE(child.makeMove(makePromotion(sq("g7"), sq("h8"), QUEEN)));
  EXPECT_EQ(child.castlingRights, 1 | 2 | 8);
  EXPECT_EQ(findInconsistency(child), "");
  // A king move ends both rights of its side, a rook move its own.
  Position king(&p);
  ASSERT_TRUE(king.makeMove(makeMove(sq("e1"), sq("f1"))));
  EXPECT_EQ(king.castlingRights, 4 | 8);
  Position rook(&p);
  ASSERT_TRUE(rook.makeMove(makeMove(sq("a1"), sq("a5"))));
  EXPECT_EQ(rook.castlingRights, 1 | 4 | 8);
}

TEST(MakeMove, Chess960Castling) {
  CastlingStateGuard guard;
  // King b1, rook a1, queen side in Chess960 encoding (king takes own rook).
  Position p("1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RK6 w Qkq - 0 1");
  ASSERT_TRUE(chess960);
  Position child(&p);
  ASSERT_TRUE(child.makeMove(makeMove(sq("b1"), sq("a1"), CASTLING)));
  EXPECT_EQ(child.board[sq("c1")], WKING);
  EXPECT_EQ(child.board[sq("d1")], WROOK);
  EXPECT_EQ(child.board[sq("a1")], BLANK);
  EXPECT_EQ(child.board[sq("b1")], BLANK);
  EXPECT_EQ(child.capturedPiece, WROOK);
  EXPECT_EQ(child.castlingRights, 4 | 8);
  EXPECT_EQ(findInconsistency(child), "");

  // The same castlings in standard encoding (king to the c- or g-file), which the
  // engine uses when Chess960 mode is off: b1c1 here, and g1g1 for a king on g1.
  chess960 = false;
  Position queenSide(&p);
  ASSERT_TRUE(queenSide.makeMove(makeMove(sq("b1"), sq("c1"), CASTLING)));
  EXPECT_EQ(queenSide.board[sq("c1")], WKING);
  EXPECT_EQ(queenSide.board[sq("d1")], WROOK);
  EXPECT_EQ(findInconsistency(queenSide), "");
  Position g1("6k1/8/8/8/8/8/8/6KR w K - 0 1");
  chess960 = false;
  auto moves = legalMoveTexts(g1);
  ASSERT_NE(std::find(moves.begin(), moves.end(), "g1g1"), moves.end());
  Position kingSide(&g1);
  ASSERT_TRUE(kingSide.makeMove(makeMove(sq("g1"), sq("g1"), CASTLING)));
  EXPECT_EQ(kingSide.board[sq("g1")], WKING);
  EXPECT_EQ(kingSide.board[sq("f1")], WROOK);
  EXPECT_EQ(findInconsistency(kingSide), "");

  // Black's only rook on g8 beside the king on h8: a queen-side castling onto g8.
  chess960 = true;
  Position h8("6rk/8/8/8/8/8/8/4K3 b g - 0 1");
  ASSERT_EQ(h8.castlingRights, 8);
  moves = legalMoveTexts(h8);
  ASSERT_NE(std::find(moves.begin(), moves.end(), "h8g8"), moves.end());
  Position castled(&h8);
  ASSERT_TRUE(castled.makeMove(makeMove(sq("h8"), sq("g8"), CASTLING)));
  EXPECT_EQ(castled.board[sq("c8")], BKING);
  EXPECT_EQ(castled.board[sq("d8")], BROOK);
  EXPECT_EQ(findInconsistency(castled), "");
}

TEST(MakeMove, MaterialKeyThroughPromotionAndCapture) {
  Position p("1r2k3/P7/8/8/8/8/8/3QK3 w - - 0 1");
  Position promoted(&p);
  ASSERT_TRUE(promoted.makeMove(makePromotion(sq("a7"), sq("a8"), QUEEN)));
  EXPECT_EQ(promoted.materialKey, MATERIAL_KEY_UNUSUAL);  // a second White queen
  Position recaptured(&promoted);
  ASSERT_TRUE(recaptured.makeMove(makeMove(sq("b8"), sq("a8"))));
  EXPECT_EQ(recaptured.materialKey, recaptured.materialKeyOf());
  EXPECT_EQ(recaptured.materialKey, 1839 + 729 - 405);
  // A capture promotion inside the table updates the key by its weights.
  Position underpromotion(&p);
  ASSERT_TRUE(underpromotion.makeMove(makePromotion(sq("a7"), sq("b8"), KNIGHT)));
  EXPECT_EQ(underpromotion.materialKey, 1839 + 729 + 246);
}

// makeMove reads the insufficient-material flag only for three men or fewer: no larger
// material in the table may carry it.
TEST(MakeMove, InsufficientMaterialNeedsAtMostThreeMen) {
  constexpr int MOST[5] = {1, 2, 2, 2, 8};  // per colour and type, QUEEN ... PAWN
  int men[2][5] = {};
  int marked = 0;
  // Every configuration of the table, counted like an odometer over both colours.
  for (;;) {
    int key = MATERIAL_KEY_BASE, count = 2;
    for (Color c : {WHITE, BLACK})
      for (int t = QUEEN; t <= PAWN; ++t) {
        key += men[c][t] * MATERIAL_KEY_WEIGHTS[makePiece(PieceType(t), c)];
        count += men[c][t];
      }
    if (MaterialTable[key].flags & MAT_INSUFFICIENT) {
      ++marked;
      ASSERT_LE(count, 3) << "material key " << key;
    }
    int i = 0;
    for (; i < 10 && ++men[i / 5][i % 5] > MOST[i % 5]; ++i) men[i / 5][i % 5] = 0;
    if (i == 10) break;
  }
  EXPECT_EQ(marked, 5);  // KvK, KBvK, KvKB, KNvK, KvKN
}

TEST(GameState, FiftyMovesAndRepetition) {
  Position hundred("4k3/8/8/8/8/8/8/R3K3 w - - 100 1");
  EXPECT_EQ(hundred.gameResult(), RESULT_ONGOING);
  Position hundredOne("4k3/8/8/8/8/8/8/R3K3 w - - 101 1");
  EXPECT_EQ(hundredOne.gameResult(), RESULT_DRAW);

  std::deque<Position> game(1);
  Position* p = playMoves(game, {"g1f3", "g8f6", "f3g1", "f6g8"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->drawPlyCount, 4);
  EXPECT_EQ(p->hashKey, game[0].hashKey);
  EXPECT_TRUE(p->isRepetition());
  EXPECT_EQ(p->gameResult(), RESULT_DRAW);
  EXPECT_FALSE(game[3].isRepetition());

  // Counters that claim more history than the chain holds end the walk safely.
  CastlingStateGuard guard;
  historyPlies = 50;
  Position lonely("4k3/8/8/8/8/8/8/R3K3 w - - 60 1");
  Position child(&lonely);
  ASSERT_TRUE(child.makeMove(makeMove(sq("a1"), sq("a2"))));
  EXPECT_FALSE(child.isRepetition());
}

// The search's rule against the game's: game moves, then a search root (pliesFromRoot
// set to 0, as the search's own copy of the game's head), then moves inside the tree.
// The game's view counts every earlier occurrence; the search's only those at the root
// or after it, and otherwise wants a third occurrence.
TEST(GameState, SearchRepetitionWantsAThirdOccurrenceOfTheGamesPositions) {
  const std::vector<std::string> out = {"g1f3", "g8f6"}, back = {"f3g1", "f6g8"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const struct {
    const char* what;
    std::vector<std::string> game, tree;
    bool searchDraw;
  } cases[] = {
      {"repeated inside the tree", {}, join({{"e2e3", "e7e6"}, out, back}), true},
      {"repeated inside the tree after a game occurrence", out, join({back, out, back}), true},
      {"once before the root", out, back, false},
      {"twice before the root", join({out, back, out}), back, true},
      {"the root repeated once", {}, join({out, back}), true},
      {"the root repeated, once more before it", join({out, back}), join({out, back}), true},
      {"the root's predecessor repeated once", {"e2e4", "g8f6"}, {"g1f3", "f6g8", "f3g1"}, false},
  };
  for (const auto& c : cases) {
    CastlingStateGuard guard;
    std::deque<Position> chain(1);
    ASSERT_TRUE(playMoves(chain, c.game)) << c.what;
    historyPlies = int(c.game.size());
    chain.back().pliesFromRoot = 0;
    Position* node = playMoves(chain, c.tree);
    ASSERT_TRUE(node) << c.what;
    EXPECT_TRUE(node->isRepetition()) << c.what;
    EXPECT_EQ(node->isSearchRepetition(), c.searchDraw) << c.what;
    EXPECT_EQ(node->searchResult(), c.searchDraw ? RESULT_DRAW : RESULT_ONGOING) << c.what;
    Position fresh = *node;
    fresh.result = RESULT_UNKNOWN;
    EXPECT_EQ(fresh.gameResult(), RESULT_DRAW) << c.what;
  }
}

TEST(GameState, MateAndStalemate) {
  struct Case {
    const char* fen;
    GameResult result;
  };
  const Case cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", RESULT_MATE},  // fool's mate
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", RESULT_DRAW},                                 // stalemate
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", RESULT_MATE},
      {"6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", RESULT_MATE},        // smothered
      {"8/8/1p6/1Pp5/K7/8/1k6/8 w - c6 0 40", RESULT_ONGOING},  // only b5xc6 en passant
      {"8/8/1p6/1Pp5/K7/8/1k6/8 w - - 0 40", RESULT_DRAW},
      {"8/8/8/6pP/5k1K/7P/8/8 w - g6 0 40", RESULT_ONGOING},  // h5xg6 ends the check
      {"8/8/8/6pP/5k1K/7P/8/8 w - - 0 40", RESULT_MATE},
      {"4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1", RESULT_ONGOING},  // pinned pawn, king moves
      {"7k/8/8/8/8/8/5PPP/3r2K1 w - - 0 1", RESULT_MATE},
      {"8/8/8/8/8/1q6/2k5/K7 w - - 0 1", RESULT_DRAW},
      {"8/8/8/8/8/2k5/1q6/K7 w - - 0 1", RESULT_MATE},
  };
  for (const auto& c : cases) {
    Position p(c.fen);
    EXPECT_EQ(p.gameResult(), c.result) << c.fen;
    EXPECT_EQ(p.result, c.result) << c.fen;
    EXPECT_EQ(p.gameResult(), c.result) << c.fen;  // cached
  }
}

TEST(MakeMove, NullMoveAndCopies) {
  Position p("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
  ASSERT_EQ(p.epSquare, sq("d6"));
  Position copy(&p);
  copy.copyAttackData(p);
  EXPECT_EQ(std::memcmp(copy.attacksFrom, p.attacksFrom, sizeof p.attacksFrom), 0);
  const uint64_t key = copy.hashKey;
  const Bitboard us = copy.attackedByUs;
  copy.staticEval = 17;
  const uint64_t nullKey = copy.keyAfterNullMove();
  copy.switchSide(SQ_NONE, MOVE_NONE);
  EXPECT_EQ(copy.hashKey, nullKey);
  EXPECT_EQ(copy.sideToMove, BLACK);
  EXPECT_EQ(copy.epSquare, SQ_NONE);
  EXPECT_EQ(copy.attackedByThem, us);
  EXPECT_EQ(copy.staticEval, -17);
  EXPECT_EQ(copy.hashKey, computeHashKey(copy));
  copy.switchSide(sq("d6"), p.lastMove);
  EXPECT_EQ(copy.hashKey, key);
  EXPECT_EQ(copy.attackedByUs, us);
  EXPECT_EQ(findInconsistency(copy), "");

  // The half-move counter saturates instead of wrapping.
  Position late("4k3/8/8/8/8/8/8/R3K3 w - - 255 1");
  Position next(&late);
  ASSERT_TRUE(next.makeMove(makeMove(sq("a1"), sq("a2"))));
  EXPECT_EQ(next.drawPlyCount, 255);
}

#ifndef NDEBUG
// Builds with asserts stop at the first broken invariant instead of searching on.
TEST(MakeMoveDeathTest, AssertsCatchABadMoveAndACorruptPosition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Position start;
  Position fromEmpty(&start);
  EXPECT_DEATH(fromEmpty.makeMove(makeMove(sq("e4"), sq("e5"))), "makeMove");
  Position takesOwn(&start);
  EXPECT_DEATH(takesOwn.makeMove(makeMove(sq("d1"), sq("d2"))), "makeMove");

  // A key the moves did not produce: the validator after the move finds it.
  Position corrupt;
  corrupt.hashKey ^= 1;
  Position child(&corrupt);
  EXPECT_DEATH(child.makeMove(makeMove(sq("e2"), sq("e4"))), "findInconsistency");
}
#endif
