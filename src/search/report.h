// What a search tells whoever shows it: the facts of each iteration's line, the root
// move being searched, and the events of a search (a forced move, a book move, ...).
// The search only reports; the protocol front ends turn the reports into their text.
#pragma once

#include <cstdint>

#include "board/types.h"

// The kind of score of a reported line, or why the answer needed no search.
enum class InfoBound : int {
  EXACT = 0,
  UPPER = 1,  // the line failed low
  LOWER = 2,  // the line failed high
  TABLEBASE = 3,
  NO_MOVE = 4,
  BOOK = 5,
};

// Largest ply of the tree; deeper nodes only evaluate. A reported line is never longer.
constexpr int MAX_PLY = 127;

// Moves kept of a line the search carries back up the tree (the answer's variation).
constexpr int PV_LENGTH = 32;

// One line of an iteration: scores from the side to move, nodes of every thread.
struct IterationReport {
  int depth = 0;
  int selDepth = 0;
  int line = 0;  // 0 for the best line, 1 for the second (MultiPV), ...
  Value score = 0;
  InfoBound bound = InfoBound::EXACT;
  uint64_t nodes = 0;
  int hashfull = 0;  // permille of the table used by this search
  uint64_t tbHits = 0;
  int64_t elapsed = 1;      // ms since the search started, at least 1
  int material = 0;         // of the root, for the win/draw/loss chances (eval/wdl.h)
  bool mated = false;       // a root without moves (InfoBound::NO_MOVE) is checkmate, not stalemate
  Move before = MOVE_NONE;  // a ponder search: the predicted move, shown in front of the line
  int pvLength = 0;
  Move pv[MAX_PLY + 1] = {};
};

// The root move about to be searched.
struct RootMoveReport {
  int depth = 0;
  int index = 0;  // 0 for the first move searched
  int count = 0;  // root moves of this iteration
  Move move = MOVE_NONE;
  int64_t start = 0;  // when the search started (ms, util/clock)
  uint64_t nodes = 0;
  bool infinite = false;  // an analysis or an infinite search
};

enum class SearchEvent : int {
  NO_LEGAL_MOVE,
  ONLY_ONE_MOVE,
  BOOK_MOVE,
  TABLEBASE_MOVE,        // first: the move
  WAITING_FOR_OPPONENT,  // a finished ponder search waits for the ponder hit
  PV_DIFFERS,            // first: the variation's move, second: the best move it replaces
  ITERATION_CANCELLED,
};

// Receives a search's reports, on the searching thread (the main search thread).
// Every method does nothing unless overridden.
class SearchReporter {
 public:
  virtual ~SearchReporter() = default;
  // Whether lines of this depth are shown: a line not shown is not built, and then
  // leaves the search's ponder move as it was.
  virtual bool showsIteration(int /*depth*/) const { return false; }
  virtual void iteration(const IterationReport& /*report*/) {}
  virtual void rootMove(const RootMoveReport& /*report*/) {}
  virtual void event(SearchEvent /*event*/, Move /*first*/ = MOVE_NONE, Move /*second*/ = MOVE_NONE) {}
  // A depth-0 request: the static evaluation instead of a search; `material` as in
  // IterationReport.
  virtual void staticEvaluation(Value /*score*/, int /*material*/) {}
  // Whether scores are shown with their win/draw/loss chances (UCI_ShowWDL), by the
  // reporters that can show them.
  virtual void showWinDrawLoss(bool /*on*/) {}
};

// Mate number of a score for the information lines: moves to mate, negative when mated.
constexpr int mateNumber(int s) { return s > 0 ? (32001 - s) / 2 : (-32000 - s) / 2; }
