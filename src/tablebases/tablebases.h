// What the Syzygy tablebases offer the rest of the engine, and the only header of this
// folder that the rest includes: loading the tables of a path and the size of the
// largest, filtering the root moves, the probe inside the search and the "tb" report.
// Probes from different threads are serialised by one process-wide mutex.
#pragma once

#include <string>

#include "board/position.h"

namespace tb {

// Loads the tables found under `path` (directories separated by ':' or ';'; "<empty>"
// loads none) and rebuilds the material table, whose probe flag depends on them. When
// no table is found it says so through printInfo and leaves tablebases off; the
// return value tells whether tables were found. For the UCI tablebase path option and
// the XBoard "egtpath" command; only while no search runs.
bool setTablebasePath(const std::string& path);

// Men of the largest loaded table that may be probed (at most the probe limit), kings
// included; 0 without tablebases. The search probes only when it is above 0, and the
// material table marks the configurations of at most this many men as worth probing.
int maxMen();

// WDL tables registered by the last path.
int tableCount();

// Tables of more men than `men` (0 to 7) are not probed; rebuilds the material table.
// Only while no search runs.
void setProbeLimit(int men);

// With the rule off a cursed win counts as a win and a blessed loss as a loss, in the
// root filter, the search's probe and the "tb" report.
void setFiftyMoveRule(bool on);
bool fiftyMoveRuleApplies();

// Root score of a tablebase class: loss, blessed loss, draw, cursed win, win.
constexpr int ROOT_SCORES[5] = {-10000, -1, 0, 1, 10000};

// Keeps the root moves that preserve the tablebase result within the 50-move rule,
// first in the list, and drops the rest; `score` becomes the root's score. False (moves
// unchanged) when the position cannot be probed.
bool filterRootMoves(const Position& pos, ValuedMove* rootMoves, int32_t& count, Value& score);

// Win/draw/loss of a position inside the search (-2 ... 2); only without castling
// rights and right after a zeroing move.
bool probeWdlForSearch(const Position& pos, int& wdl);

// The "tb" command: the verdict of the position and of every legal move.
void printTablebaseInfo(const Position& pos);

}  // namespace tb
