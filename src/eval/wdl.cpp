#include "eval/wdl.h"

#include <algorithm>
#include <cmath>

#include "board/bitboard.h"
#include "board/position.h"

namespace {

// a(x) and b(x) as a0 + a1 x + a2 x^2, x = material / 78 within [0.1, 1]: the fit of
// scripts/fit_wdl.py to 2600 games of the engine against itself at 1 s + 10 ms. Both
// stay positive over the range (a at least 70, b at least 71).
constexpr double A[3] = {259.9, -530.1, 370.5};
constexpr double B[3] = {78.6, -44.9, 72.0};

// Permille of a win for the side whose score is `s`: 1 / (1 + exp(-(s - a) / b)). The
// loss is the same curve at -s, so the chances turn over exactly with the side.
int winPermille(double s, double a, double b) { return int(std::lround(1000.0 / (1.0 + std::exp(-(s - a) / b)))); }

}  // namespace

int wdlMaterial(const Position& pos) {
  auto count = [&pos](PieceType t) { return popcount(pos.byType[t]); };
  return count(PAWN) + 3 * (count(KNIGHT) + count(BISHOP)) + 5 * count(ROOK) + 9 * count(QUEEN);
}

WinDrawLoss winDrawLoss(int score, int material) {
  if (score > VALUE_MATE_THRESHOLD) return {1000, 0, 0};
  if (score < -VALUE_MATE_THRESHOLD) return {0, 0, 1000};
  const double x = std::clamp(material / 78.0, 0.1, 1.0);
  const double a = A[0] + x * (A[1] + x * A[2]);
  const double b = B[0] + x * (B[1] + x * B[2]);
  // With a > 0 the two curves never add up to more than 1000, rounded or not.
  const int win = winPermille(score, a, b);
  const int loss = winPermille(-score, a, b);
  return {win, 1000 - win - loss, loss};
}
