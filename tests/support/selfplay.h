// Plays the engine against itself with real clocks, as a tournament manager or a GUI
// does, over UCI or XBoard, checking that every answer is a legal move and no side
// oversteps its clock.
#pragma once

#include <string>
#include <vector>

struct SelfPlayOutcome {
  int games = 0, forfeits = 0, illegal = 0, plies = 0;
};

enum class Protocol { Uci, XBoard };

// Games at base + increment milliseconds, alternating colours and a few openings.
// Over XBoard the engines ponder when `ponder` is set. Both engines get the protocol
// lines of `setup` (options) before their first game.
SelfPlayOutcome playSeries(int games, int baseMs, int incMs, int maxPlies, Protocol protocol = Protocol::Uci,
                           bool ponder = false, const std::vector<std::string>& setup = {});
