#include "search/strength.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace strength {

namespace {

// Rating, node budget and margin at a few ratings, found by matches; between two of
// them the budget grows geometrically and the margin shrinks linearly.
struct Anchor {
  int elo;
  double nodes;
  int margin;
};
constexpr Anchor ANCHORS[] = {
    {MIN_ELO, 1300, 140}, {1500, 3700, 100}, {1800, 24000, 50}, {2100, 250000, 12}, {MAX_ELO, 600000, 0},
};

// Each line beyond the first takes this much margin to be worth its search.
constexpr int MARGIN_PER_LINE = 15;

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

Level levelFor(int elo) {
  if (elo >= MAX_ELO) return {};
  elo = std::max(elo, MIN_ELO);
  const Anchor* hi = std::begin(ANCHORS) + 1;
  while (hi->elo <= elo) ++hi;
  const Anchor& lo = hi[-1];
  const double t = double(elo - lo.elo) / double(hi->elo - lo.elo);
  Level level;
  level.limited = true;
  level.nodes = int64_t(lo.nodes * std::pow(hi->nodes / lo.nodes, t));
  level.margin = int(std::lround(lo.margin + (hi->margin - lo.margin) * t));
  // A narrow margin leaves little to choose from: fewer lines, and more depth for them.
  level.lines = std::min(MAX_LINES, 1 + level.margin / MARGIN_PER_LINE);
  return level;
}

int chooseLine(const Level& level, const int* scores, int count, uint64_t key) {
  int chosen = 0;
  int64_t chosenValue = INT64_MIN;
  for (int i = 0; i < count; ++i) {
    if (scores[i] < scores[0] - level.margin) continue;
    const int64_t value = int64_t(scores[i]) + int64_t(mix(key + uint64_t(i)) % uint64_t(level.margin + 1));
    if (value > chosenValue) {
      chosenValue = value;
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace strength
