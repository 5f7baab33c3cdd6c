// Plays the engine against itself over UCI with real clocks, as a tournament manager
// does, checking that every answer is a legal move and no side oversteps its clock.
#pragma once

struct SelfPlayOutcome {
  int games = 0, forfeits = 0, illegal = 0, plies = 0;
};

// Games at base + increment milliseconds, alternating colours and a few openings.
SelfPlayOutcome playSeries(int games, int baseMs, int incMs, int maxPlies);
