#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <random>

#include "support/board_test_util.h"

namespace {

PawnEntry structure(Bitboard white, Bitboard black) {
  PawnEntry e{};
  computePawnStructure(white, black, e);
  return e;
}

// A square-by-square restatement of the pawn terms, written from the definitions
// rather than from bitboard fills, to check the real code on random structures.
class Reference {
 public:
  Reference(Bitboard white, Bitboard black) : pawns_{white, black} {}

  Eval score() const { return side(WHITE) - side(BLACK); }
  Bitboard passed() const { return passedOf(WHITE) | passedOf(BLACK); }

 private:
  bool has(Color c, int file, int rank) const {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8 && ((pawns_[c] >> (8 * rank + file)) & 1);
  }
  // Rank index `d` steps ahead of `rank` for colour c.
  static int ahead(Color c, int rank, int d) { return c == WHITE ? rank + d : rank - d; }
  static int relative(Color c, int rank) { return c == WHITE ? rank : 7 - rank; }

  bool enemyAheadOnFile(Color c, int f, int r) const {
    for (int k = 1; k < 8; ++k)
      if (has(opponent(c), f, ahead(c, r, k))) return true;
    return false;
  }
  // An enemy pawn that attacks, or after advancing can attack, the square.
  bool enemyCanAttack(Color c, int f, int r) const {
    for (int df : {-1, 1})
      for (int k = 1; k < 8; ++k)
        if (has(opponent(c), f + df, ahead(c, r, k))) return true;
    return false;
  }
  bool attackedByEnemy(Color c, int f, int r) const {
    return has(opponent(c), f - 1, ahead(c, r, 1)) || has(opponent(c), f + 1, ahead(c, r, 1));
  }
  bool ownCanCover(Color c, int f, int r) const {
    for (int df : {-1, 1})
      for (int k = 1; k < 8; ++k)
        if (has(c, f + df, ahead(c, r, -k))) return true;
    return false;
  }
  bool passedAt(Color c, int f, int r) const { return !enemyAheadOnFile(c, f, r) && !enemyCanAttack(c, f, r); }

  Bitboard passedOf(Color c) const {
    Bitboard b = 0;
    for (int s = 0; s < 64; ++s)
      if (has(c, s & 7, s >> 3) && passedAt(c, s & 7, s >> 3)) b |= 1ULL << s;
    return b;
  }

  Eval side(Color c) const {
    static const int PASSED[8] = {0, 0, 0, 23, 39, 81, 101, 0};
    static const int PROTECTED[8] = {0, 0, 0, 0, 30, 30, 30, 0};
    int both = 0, eg = 0;  // terms on both halves, endgame-only terms
    bool files[8] = {};
    for (int s = 0; s < 64; ++s) {
      const int f = s & 7, r = s >> 3;
      if (!has(c, f, r)) continue;
      files[f] = true;
      const int rel = relative(c, r);
      if (passedAt(c, f, r)) {
        both += PASSED[rel];
        if (rel > 1 && (has(c, f - 1, ahead(c, r, -1)) || has(c, f + 1, ahead(c, r, -1)))) both += PROTECTED[rel];
      } else if (!enemyAheadOnFile(c, f, r) && !attackedByEnemy(c, f, r)) {
        int sentries = 0;
        Bitboard helpers = 0;
        for (int df : {-1, 1})
          for (int k = 2; k < 8; ++k) {
            const int sentryRank = ahead(c, r, k);
            if (!has(opponent(c), f + df, sentryRank)) continue;
            ++sentries;
            for (int j = 2; j < 8; ++j)
              if (has(c, f + df, ahead(c, sentryRank, -j))) helpers |= 1ULL << (8 * ahead(c, sentryRank, -j) + f + df);
          }
        if (__builtin_popcountll(helpers) >= sentries) both += 5 * rel;
      }
      if ((rel == 4 || rel == 5) && attackedByEnemy(c, f, r)) both += 5 * (rel - 3);
      if (!enemyAheadOnFile(c, f, r)) {
        for (int k = 1; k < 8; ++k) {
          const int t = ahead(c, r, k);
          if (t < 0 || t > 7) break;
          if (attackedByEnemy(c, f, t) && !ownCanCover(c, f, t)) {
            both -= 20;
            break;
          }
        }
      }
      for (int k = 1; k < 8; ++k)
        if (has(c, f, ahead(c, r, -k))) {
          eg -= 20;
          break;
        }
    }
    for (int f = 0; f < 8; ++f) {
      if (!files[f]) continue;
      if (!(f > 0 && files[f - 1]) && !(f < 7 && files[f + 1])) both -= 5;  // isolated file
      if (!(f > 0 && files[f - 1])) both -= 5;                              // first file of an island
    }
    return Eval(both, both + eg);
  }

  Bitboard pawns_[2];
};

}  // namespace

TEST(PawnStructure, StartPositionIsNeutral) {
  PawnEntry e = structure(0xFF00ULL, 0xFF000000000000ULL);
  EXPECT_EQ(e.score, Eval(0, 0));
  EXPECT_EQ(e.passedPawns, 0u);
  EXPECT_EQ(e.openFiles, 0);
  EXPECT_EQ(e.halfOpenFiles[WHITE], 0);
  EXPECT_EQ(e.halfOpenFiles[BLACK], 0);
}

TEST(PawnStructure, NamedExamples) {
  struct Case {
    const char* name;
    Bitboard white, black;
    Eval score;
  };
  const Case cases[] = {
      // Passed on the 5th rank (39), an isolated file and one island.
      {"lone e5", bb({"e5"}), 0, {29, 29}},
      // Both passed (23 + 39), only e5 doubled, the e-file isolated once, one island.
      {"e4 e5", bb({"e4", "e5"}), 0, {52, 32}},
      // Two pawns on one isolated file count as one isolated file.
      {"d3 d4", bb({"d3", "d4"}), 0, {13, -7}},
      // d4 is backward (d5 attacked by e6, never coverable); e6 likewise (e5), so the
      // two sides' penalties cancel.
      {"d4 against e6", bb({"d4"}), bb({"e6"}), {0, 0}},
      // With c2 the d5 square can still be covered: d4 is not backward; c2 is a passed
      // pawn on its first rank (no bonus); Black keeps its backward e6.
      {"c2 d4 against e6", bb({"c2", "d4"}), bb({"e6"}), {25, 25}},
      // A protected passed pawn on the 6th rank (81 + 30) and a passed e5 (39).
      {"e5 f6", bb({"e5", "f6"}), 0, {145, 145}},
      // b4 is a candidate with a6 as sentry and a3 as helper: 3 x 5.
      {"a3 b4 against a6", bb({"a3", "b4"}), bb({"a6"}), {20, 20}},
      // The same without the helper: c4 is passed instead, b4 no candidate bonus.
      {"b4 c4 against a6", bb({"b4", "c4"}), bb({"a6"}), {48, 48}},
      // e5 attacked by d6: a lever on the 5th rank, (4 - 3) x 5.
      {"e5 against d6", bb({"e5"}), bb({"d6"}), {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PawnEntry e = structure(c.white, c.black);
    EXPECT_EQ(e.score, c.score);
    EXPECT_EQ(e.score, Reference(c.white, c.black).score());
  }
  EXPECT_EQ(structure(bb({"e5"}), 0).passedPawns, bb({"e5"}));
  EXPECT_EQ(structure(bb({"e4", "e5"}), 0).passedPawns, bb({"e4", "e5"}));
  EXPECT_EQ(structure(bb({"d4"}), bb({"e6"})).passedPawns, 0u);
}

TEST(PawnStructure, FileMasks) {
  PawnEntry e = structure(bb({"a2", "c3", "d4"}), bb({"c6", "e7", "h7"}));
  EXPECT_EQ(e.openFiles, 0b01100010);             // b, f and g
  EXPECT_EQ(e.halfOpenFiles[WHITE], 0b10010000);  // e and h: Black pawns only
  EXPECT_EQ(e.halfOpenFiles[BLACK], 0b00001001);  // a and d: White pawns only
  EXPECT_EQ(structure(0, 0).openFiles, 0xFF);
  EXPECT_EQ(structure(0, 0).score, Eval(0, 0));
}

TEST(PawnStructure, MatchesSquareBySquareDefinitionsOnRandomStructures) {
  std::mt19937_64 rng(2024);
  for (int i = 0; i < 20000; ++i) {
    const Bitboard inner = 0x00FFFFFFFFFFFF00ULL;
    Bitboard white = rng() & rng() & inner;
    Bitboard black = rng() & rng() & inner & ~white;
    if (i % 2) {
      white &= rng();
      black &= rng();
    }
    PawnEntry e = structure(white, black);
    Reference ref(white, black);
    ASSERT_EQ(e.score, ref.score()) << std::hex << white << " " << black;
    ASSERT_EQ(e.passedPawns, ref.passed()) << std::hex << white << " " << black;
  }
}
