// Playing below full strength, for people: a rating on the scale of the common
// UCI_Elo option becomes a node budget per move and a choice among the best few root
// lines, so that a weaker level sees less and now and then prefers a move that looks
// almost as good as the best one.
#pragma once

#include <cstdint>

namespace strength {

// The rating range of the limit. The top is the engine's own strength at full power
// on that scale (measured in matches at 10 s + 0.1 s); there the limit is off.
constexpr int MIN_ELO = 1350;
constexpr int MAX_ELO = 2200;
// Root lines compared at most, at the weak levels' wide margins.
constexpr int MAX_LINES = 4;

struct Level {
  bool limited = false;  // false: full strength, nothing below applies
  int64_t nodes = 0;     // nodes per move at most, summed over the iterations
  int lines = 1;         // root lines scored side by side
  int margin = 0;        // centipawns a line may lie below the best one and still be played
};

// The level of a rating, clamped to the range: a higher rating never gets fewer nodes,
// a wider margin or more lines.
Level levelFor(int elo);

// Which of `count` lines (scores best first) a level plays: each line within the margin
// of the best one gets a bonus from 0 to the margin, drawn from `key`, and the highest
// sum wins. The same key gives the same choice.
int chooseLine(const Level& level, const int* scores, int count, uint64_t key);

}  // namespace strength
