// The engine under the protocols: one session owns the search and the game, and takes
// what a search reads of the options (engine/options.h) as it sets the search up. The
// UCI and XBoard front ends read their protocol and keep their threads; they call the
// session to set up the game, prepare a request and think on it, stop, take a ponder
// hit, and finish the search; the tools call it the same way.
//
// Threads: prepare() arms a request on the caller's thread, so that a stop or a ponder
// hit that arrives right after it finds the search armed; think() then runs it to the
// end, blocking, on whichever thread the front end gives it. stop(), ponderHit() and
// the deadline cap may come from another thread while think() runs; everything else
// runs while no search does.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/game.h"
#include "search/report.h"
#include "search/timeman.h"

struct Search;

namespace engine {

// One search request, on the session's game: its head, or the head with the predicted
// reply made (a ponder search on the opponent's time).
struct SearchRequest {
  SearchLimits limits;
  Move predicted = MOVE_NONE;  // made on the head before the search; none: the head itself
  bool ponder = false;         // the result waits for the ponder hit, the deadlines too
  bool holdResult = false;     // the result waits for stop (infinite, analysis)
  bool stopAtOnce = false;     // a stop that came before the search started: answer after the first iteration
  // The options' book, lines, strength limit and node rate; without them (the tools'
  // fixed searches) no book, one line, full strength and the limits as given.
  bool useOptions = true;
  std::vector<Move> searchMoves{};  // empty: every legal move
};

// How a search went, for the benchmark's table; counts of every thread unless named.
struct SearchStatistics {
  int64_t elapsed = 0;  // ms from the request's start to the answer
  uint64_t qnodes = 0;  // the main thread's quiescence nodes
  // Nodes at the end of iteration d at [d - 1]. An iteration the search did not finish
  // keeps the entry of the session's earlier search (0 in a new session).
  int64_t nodesAt[128] = {};
  // The transposition table's counts since it was last sized; searches with helpers add none.
  uint64_t tableProbes = 0, tableHits = 0;
  uint64_t cutoffs = 0, cutoffIndexSum = 0, firstMoveCutoffs = 0;
};

// What a search answers: its move, the reply it expects, its score and its variation.
struct SearchResult {
  Move best = MOVE_NONE;
  // The reply to ponder on: legal after `best`; from the line shown last, the book, or
  // else the first legal reply; none when there is no reply.
  Move ponder = MOVE_NONE;
  Value score = 0;
  Move pv[PV_LENGTH] = {};
  // The depth of the last iteration, also when a limit cut it short (0: no search).
  int depth = 0;
  uint64_t nodes = 0;
  // The variation as far as it goes: the searched line, then what the table knows
  // beyond its end, each move legal after the ones before.
  int lineLength = 0;
  Move line[MAX_PLY + 1] = {};
  SearchStatistics statistics = {};
};

class Session {
 public:
  explicit Session(SearchReporter& reporter);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Game& game() { return game_; }
  const Game& game() const { return game_; }

  // --- Searching ---
  void prepare(SearchRequest request);
  SearchResult think();
  // Stops the running search (the held result too) and clears the ponder flag.
  void stop();
  bool stopping() const;
  // The opponent played the predicted move: the ponder search becomes a timed one.
  // Ignored unless the running search is a ponder search.
  void ponderHit();
  // The same, with the deadlines computed anew from `limits` (the clock as it is now).
  void ponderHit(const SearchLimits& limits, int64_t now);
  // The running search ends by `latest` at the latest.
  void limitDeadline(int64_t latest);
  int64_t searchStart() const;
  // The lag margin (milliseconds) of the search set up last.
  int moveOverhead() const;
  // What follows every search, once its answer is dealt with: the flags cleared and the
  // ordering statistics aged for the next one, and the positions taken out of the game
  // freed. Only while nothing else changes the game.
  void finishSearch();

  // --- The game's life ---
  // A new game for the search: ordering tables cleared, the book file taken from the options.
  void newGame();
  // The book file from the options, for the searches from now on.
  void reloadBookFile();

  // --- Settings ---
  // The options a search reads (MultiPV, the book, the strength limit) are taken from the
  // option table when it is set up; these are the ones the session holds.
  // Empties the transposition table and the pawn cache.
  void clearHash();
  // Whether the engine ponders: "bestmove" names a ponder move, XBoard thinks on the
  // opponent's time (the Ponder option, XBoard's "hard" and "easy").
  bool ponderOn() const { return ponder_; }
  void setPonder(bool on) { ponder_ = on; }
  // Whether the reporter shows scores with their win/draw/loss chances (UCI_ShowWDL);
  // may change during a search.
  void setShowWinDrawLoss(bool on);

  // --- Console and debugging ---
  // Mean squared error between `result` and a logistic curve of the quiescence score,
  // over the quiet positions of the game; `count` gets their number.
  double quiescenceError(double result, int& count);
  bool dumpTable(const std::string& fileName) const;
  // The tablebase verdicts of the head and its moves, printed; false when the head is
  // not a tablebase position.
  bool printTablebaseInfo() const;

 private:
  // The game's plies behind `root`, where the search's repetition rule looks.
  void linkHistory(const Position& root) const;

  std::unique_ptr<Search> search_;
  Game game_;
  std::string bookFile_;
  const Position* root_ = nullptr;
  std::atomic<bool> ponder_{false};  // read by the thread that prints the answer
};

}  // namespace engine
