#include "eval/bitbase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

#include "support/board_test_util.h"

// The bitbases are checked against solvers written here from scratch: plain
// coordinates, ray walking and forward iteration, sharing nothing with the
// build-time generator. Promotions are judged by the rule that king and queen (or
// rook) against king wins unless the new piece is lost at once or Black is
// stalemated.

namespace {

struct Sq {
  int f, r;
  bool operator==(const Sq&) const = default;
};

bool onBoard(Sq s) { return s.f >= 0 && s.f < 8 && s.r >= 0 && s.r < 8; }
bool adjacent(Sq a, Sq b) { return std::abs(a.f - b.f) <= 1 && std::abs(a.r - b.r) <= 1 && !(a == b); }
Square index(Sq s) { return Square(8 * s.r + s.f); }
Sq fromIndex(int i) { return {i % 8, i / 8}; }

constexpr int KING_STEPS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
constexpr int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Does a slider on `from` reach `target` along `dirs`, with `blockers` in the way?
template <class Blocked>
bool slides(Sq from, Sq target, bool diagonalsToo, Blocked blocked) {
  for (int d = 0; d < 8; ++d) {
    if (d >= 4 && !diagonalsToo) break;
    const int df = d < 4 ? ROOK_DIRS[d][0] : KING_STEPS[d == 4 ? 0 : d == 5 ? 2 : d == 6 ? 5 : 7][0];
    const int dr = d < 4 ? ROOK_DIRS[d][1] : KING_STEPS[d == 4 ? 0 : d == 5 ? 2 : d == 6 ? 5 : 7][1];
    for (Sq s{from.f + df, from.r + dr}; onBoard(s); s = {s.f + df, s.r + dr}) {
      if (s == target) return true;
      if (blocked(s)) break;
    }
  }
  return false;
}

// After White promotes on `piece` (a queen or rook) with Black to move: is it a win?
bool promotionWins(Sq wk, Sq piece, Sq bk, bool queen) {
  auto attackedByWhite = [&](Sq s) {
    return adjacent(wk, s) || slides(piece, s, queen, [&](Sq b) { return b == wk; });
  };
  bool hasMove = false;
  for (const auto& step : KING_STEPS) {
    Sq to{bk.f + step[0], bk.r + step[1]};
    if (!onBoard(to) || to == wk) continue;
    if (to == piece) {
      if (!adjacent(wk, piece)) return false;  // the new piece is taken
      continue;
    }
    if (!attackedByWhite(to)) hasMove = true;
  }
  return hasMove || attackedByWhite(bk);  // no move: mate wins, stalemate does not
}

// King and pawn (files a-d) against king, by forward iteration to a fixed point.
class KpkSolver {
 public:
  KpkSolver() : win_(2 * 64 * 64 * 64, 0) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int p = 8; p < 56; ++p) {
        if (p % 8 > 3) continue;
        for (int wk = 0; wk < 64; ++wk)
          for (int bk = 0; bk < 64; ++bk)
            for (int stm = 0; stm < 2; ++stm) {
              if (!legal(wk, p, bk, stm) || win_[key(wk, p, bk, stm)]) continue;
              if (stm == 0 ? whiteWins(fromIndex(wk), fromIndex(p), fromIndex(bk))
                           : blackLoses(fromIndex(wk), fromIndex(p), fromIndex(bk))) {
                win_[key(wk, p, bk, stm)] = 1;
                changed = true;
              }
            }
      }
    }
  }

  static bool legal(int wk, int p, int bk, int stm) {
    Sq w = fromIndex(wk), b = fromIndex(bk), pawn = fromIndex(p);
    if (wk == bk || wk == p || bk == p || adjacent(w, b)) return false;
    // With White to move the Black king must not stand in check.
    return !(stm == 0 && pawnAttacks(pawn, b));
  }
  bool wins(int wk, int p, int bk, int stm) const { return win_[key(wk, p, bk, stm)]; }

 private:
  static int key(int wk, int p, int bk, int stm) { return ((stm * 64 + p) * 64 + wk) * 64 + bk; }
  static bool pawnAttacks(Sq pawn, Sq s) { return s.r == pawn.r + 1 && std::abs(s.f - pawn.f) == 1; }

  bool whiteWins(Sq wk, Sq p, Sq bk) const {
    for (const auto& step : KING_STEPS) {
      Sq to{wk.f + step[0], wk.r + step[1]};
      if (onBoard(to) && !(to == p) && !adjacent(to, bk) && !(to == bk) && wins(index(to), index(p), index(bk), 1))
        return true;
    }
    Sq one{p.f, p.r + 1};
    if (one == wk || one == bk) return false;
    if (one.r == 7) return promotionWins(wk, one, bk, true) || promotionWins(wk, one, bk, false);
    if (wins(index(wk), index(one), index(bk), 1)) return true;
    Sq two{p.f, p.r + 2};
    return p.r == 1 && !(two == wk) && !(two == bk) && wins(index(wk), index(two), index(bk), 1);
  }

  bool blackLoses(Sq wk, Sq p, Sq bk) const {
    bool hasMove = false;
    for (const auto& step : KING_STEPS) {
      Sq to{bk.f + step[0], bk.r + step[1]};
      if (!onBoard(to) || adjacent(to, wk) || to == wk || pawnAttacks(p, to)) continue;
      if (to == p) return false;  // takes the undefended pawn (a defended one is adjacent to White's king)
      hasMove = true;
      if (!wins(index(wk), index(p), index(to), 0)) return false;
    }
    return hasMove || pawnAttacks(p, bk);  // checkmate by the pawn, or stalemate
  }

  std::vector<uint8_t> win_;
};

// Outcome of a bounded proof search in king and queen against king and pawn.
enum class Proof { WIN, NO_WIN, UNKNOWN };

// White: king, queen (or none when taken). Black: king and a pawn moving down the
// board (type 'p', or the promoted piece 'q', 'r', 'b', 'n', or 0 when taken).
struct Kqkp {
  Sq wk, wq, bk, bp;
  bool hasQueen = true;
  char black = 'p';
  bool whiteToMove;

  bool occupiedBy(Sq s) const { return s == wk || (hasQueen && s == wq) || s == bk || (black && s == bp); }
  bool whiteAttacks(Sq s, Sq ignore) const {
    if (adjacent(wk, s)) return true;
    return hasQueen && slides(wq, s, true, [&](Sq b) { return !(b == ignore) && occupiedBy(b); });
  }
  bool blackAttacks(Sq s) const {
    if (adjacent(bk, s)) return true;
    if (black == 'p') return s.r == bp.r - 1 && std::abs(s.f - bp.f) == 1;
    if (black == 'n') {
      int df = std::abs(s.f - bp.f), dr = std::abs(s.r - bp.r);
      return (df == 1 && dr == 2) || (df == 2 && dr == 1);
    }
    if (black == 'q' || black == 'r' || black == 'b') {
      auto blocked = [&](Sq b) { return occupiedBy(b); };
      if (black == 'b') {
        if (std::abs(s.f - bp.f) != std::abs(s.r - bp.r)) return false;
        return slides(bp, s, true, blocked);
      }
      if (black == 'r') return (s.f == bp.f || s.r == bp.r) && slides(bp, s, false, blocked);
      return slides(bp, s, true, blocked);
    }
    return false;
  }
};

class KqkpProver {
 public:
  Proof prove(const Kqkp& p, int depth) {
    if (!p.hasQueen) return Proof::NO_WIN;
    if (!p.black) return p.whiteToMove ? Proof::WIN : kqkBlackToMove(p);
    if (depth == 0) return Proof::UNKNOWN;
    const uint64_t k = key(p, depth);
    if (auto it = memo_.find(k); it != memo_.end()) return it->second;
    Proof result = p.whiteToMove ? whiteNode(p, depth) : blackNode(p, depth);
    memo_[k] = result;
    return result;
  }

 private:
  static uint64_t key(const Kqkp& p, int depth) {
    const uint64_t black = p.black == 'p'   ? 1
                           : p.black == 'q' ? 2
                           : p.black == 'r' ? 3
                           : p.black == 'b' ? 4
                           : p.black == 'n' ? 5
                                            : 0;
    return ((((((uint64_t(index(p.wk)) * 64 + index(p.wq)) * 64 + index(p.bk)) * 64 + index(p.bp)) * 8 + black) * 2 +
             p.whiteToMove) *
                2 +
            p.hasQueen) *
               16 +
           depth;
  }

  // King and queen against a bare king with Black to move.
  static Proof kqkBlackToMove(const Kqkp& p) {
    return promotionWins(p.wk, p.wq, p.bk, true) ? Proof::WIN : Proof::NO_WIN;
  }

  Proof combine(bool white, const std::vector<Proof>& children, bool inCheck) {
    if (children.empty()) return white ? Proof::NO_WIN : (inCheck ? Proof::WIN : Proof::NO_WIN);
    const Proof good = white ? Proof::WIN : Proof::NO_WIN;
    bool unknown = false;
    for (Proof c : children) {
      if (c == good) return good;
      unknown = unknown || c == Proof::UNKNOWN;
    }
    return unknown ? Proof::UNKNOWN : (white ? Proof::NO_WIN : Proof::WIN);
  }

  Proof whiteNode(const Kqkp& p, int depth) {
    std::vector<Proof> children;
    auto tryMove = [&](Kqkp n) {
      n.whiteToMove = false;
      if (n.blackAttacks(n.wk)) return;
      children.push_back(prove(n, depth - 1));
    };
    for (const auto& step : KING_STEPS) {
      Sq to{p.wk.f + step[0], p.wk.r + step[1]};
      if (!onBoard(to) || to == p.wq || adjacent(to, p.bk) || to == p.bk) continue;
      Kqkp n = p;
      n.wk = to;
      if (p.black && to == p.bp) n.black = 0;
      tryMove(n);
    }
    for (int d = 0; d < 8; ++d) {
      const int df = d < 4 ? ROOK_DIRS[d][0] : KING_STEPS[d == 4 ? 0 : d == 5 ? 2 : d == 6 ? 5 : 7][0];
      const int dr = d < 4 ? ROOK_DIRS[d][1] : KING_STEPS[d == 4 ? 0 : d == 5 ? 2 : d == 6 ? 5 : 7][1];
      for (Sq to{p.wq.f + df, p.wq.r + dr}; onBoard(to); to = {to.f + df, to.r + dr}) {
        if (to == p.wk || to == p.bk) break;
        Kqkp n = p;
        n.wq = to;
        const bool capture = p.black && to == p.bp;
        if (capture) n.black = 0;
        tryMove(n);
        if (capture) break;
      }
    }
    // A promotion just happened when Black's piece is no longer a pawn; White's
    // answers are searched like any other position.
    return combine(true, children, false);
  }

  Proof blackNode(const Kqkp& p, int depth) {
    std::vector<Proof> children;
    auto tryMove = [&](Kqkp n) {
      n.whiteToMove = true;
      if (n.whiteAttacks(n.bk, Sq{-1, -1})) return;
      children.push_back(prove(n, depth - 1));
    };
    for (const auto& step : KING_STEPS) {
      Sq to{p.bk.f + step[0], p.bk.r + step[1]};
      if (!onBoard(to) || to == p.wk || (p.black && to == p.bp) || adjacent(to, p.wk)) continue;
      Kqkp n = p;
      n.bk = to;
      if (to == p.wq) n.hasQueen = false;
      tryMove(n);
    }
    if (p.black == 'p') {
      Sq one{p.bp.f, p.bp.r - 1};
      std::vector<Sq> targets;
      if (!p.occupiedBy(one)) targets.push_back(one);
      for (int df : {-1, 1}) {
        Sq c{p.bp.f + df, p.bp.r - 1};
        if (onBoard(c) && c == p.wq) targets.push_back(c);
      }
      for (Sq to : targets) {
        Kqkp n = p;
        n.bp = to;
        if (to == p.wq) n.hasQueen = false;
        if (to.r > 0) {
          tryMove(n);
          continue;
        }
        for (char promoted : {'q', 'r', 'b', 'n'}) {
          n.black = promoted;
          tryMove(n);
        }
      }
    } else if (p.black) {
      // Promoted pieces are not followed further: their positions stay unknown.
      return Proof::UNKNOWN;
    }
    return combine(false, children, p.whiteAttacks(p.bk, Sq{-1, -1}));
  }

  std::unordered_map<uint64_t, Proof> memo_;
};

}  // namespace

TEST(Bitbases, KpkMatchesAnIndependentSolverEverywhere) {
  KpkSolver solver;
  int checked = 0, wins = 0;
  for (int p = 8; p < 56; ++p) {
    if (p % 8 > 3) continue;
    for (int wk = 0; wk < 64; ++wk)
      for (int bk = 0; bk < 64; ++bk)
        for (int stm = 0; stm < 2; ++stm) {
          if (!KpkSolver::legal(wk, p, bk, stm)) continue;
          ++checked;
          const bool expected = solver.wins(wk, p, bk, stm);
          wins += expected;
          ASSERT_EQ(probeKPK(Square(wk), Square(p), Square(bk), stm == 0), expected)
              << "wk " << wk << " pawn " << p << " bk " << bk << " stm " << stm;
        }
  }
  EXPECT_GT(checked, 150000);
  EXPECT_GT(wins, checked / 3);
}

TEST(Bitbases, KqkpAgreesWithABoundedProofSearchOnASample) {
  std::mt19937 rng(77);
  KqkpProver prover;
  int proven = 0, sampled = 0, won = 0;
  for (int i = 0; i < 1000; ++i) {
    const int table = i % 2;
    Kqkp p;
    p.bp = Sq{table == 0 ? 0 : 2, 1};
    p.wk = fromIndex(rng() % 64);
    p.wq = fromIndex(rng() % 64);
    p.bk = fromIndex(rng() % 64);
    p.whiteToMove = rng() % 2;
    if (p.wk == p.wq || p.wk == p.bk || p.wq == p.bk || p.wk == p.bp || p.wq == p.bp || p.bk == p.bp ||
        adjacent(p.wk, p.bk))
      continue;
    // The side not to move must not be in check.
    if (p.whiteToMove ? p.whiteAttacks(p.bk, Sq{-1, -1}) : p.blackAttacks(p.wk)) continue;
    ++sampled;
    const Proof proof = prover.prove(p, 4);
    if (proof == Proof::UNKNOWN) continue;
    ++proven;
    won += proof == Proof::WIN;
    EXPECT_EQ(probeKQKP(table, index(p.wk), index(p.wq), index(p.bk), p.whiteToMove), proof == Proof::WIN)
        << "table " << table << " wk " << int(index(p.wk)) << " wq " << int(index(p.wq)) << " bk " << int(index(p.bk))
        << (p.whiteToMove ? " white" : " black") << " to move";
  }
  // Enough decided positions, wins and non-wins, to mean something.
  EXPECT_GT(proven, sampled / 2);
  EXPECT_GT(won, proven / 10);
  EXPECT_GT(proven - won, proven / 10);
}

// Results of published tablebases for positions of the reference probe set, brought
// into the bitbases' normal form by hand.
TEST(Bitbases, AgreeWithPublishedTablebaseResults) {
  // 7K/2k5/8/8/5P2/8/8/8 w: mirrored to c4, a8, f7; White to move wins.
  EXPECT_TRUE(probeKPK(sq("a8"), sq("c4"), sq("f7"), true));
  // 8/8/2K1P3/8/8/8/8/6k1 b: e6 to d6, f6, b1; Black to move loses.
  EXPECT_TRUE(probeKPK(sq("f6"), sq("d6"), sq("b1"), false));
  // 8/8/8/k2p1K2/8/8/8/8 w: Black's pawn side flipped to d4, a4 against f4; a draw.
  EXPECT_FALSE(probeKPK(sq("a4"), sq("d4"), sq("f4"), false));
  // 4K3/8/3k4/2p5/8/8/8/8 b: flipped to c4, d3 against e1; the pawn side to move wins.
  EXPECT_TRUE(probeKPK(sq("d3"), sq("c4"), sq("e1"), true));
  // 6k1/2K3p1/8/8/8/8/8/8 b: flipped and mirrored to b2, b1 against f2; wins.
  EXPECT_TRUE(probeKPK(sq("b1"), sq("b2"), sq("f2"), true));
  // 8/Q7/8/8/6k1/1K6/5p2/8 w: the f2 pawn mirrored to c2; White to move wins.
  EXPECT_TRUE(probeKQKP(1, sq("g3"), sq("h7"), sq("b4"), true));
  // 3K4/8/1k6/6Q1/8/8/7p/8 b: the h2 pawn mirrored to a2; Black to move holds the draw.
  EXPECT_FALSE(probeKQKP(0, sq("e8"), sq("b5"), sq("g6"), false));
}

TEST(Bitbases, KpkClassicPositions) {
  // The defending king in front of a rook pawn holds.
  EXPECT_FALSE(probeKPK(sq("b6"), sq("a6"), sq("a8"), true));
  // Kd5 and d4 against Kd7: with White to move Black keeps the opposition and draws...
  EXPECT_FALSE(probeKPK(sq("d5"), sq("d4"), sq("d7"), true));
  // ... with Black to move he must give way.
  EXPECT_TRUE(probeKPK(sq("d5"), sq("d4"), sq("d7"), false));
  // The king on the sixth rank in front of its pawn wins whoever moves.
  EXPECT_TRUE(probeKPK(sq("d6"), sq("d5"), sq("d8"), true));
  EXPECT_TRUE(probeKPK(sq("d6"), sq("d5"), sq("d8"), false));
}
