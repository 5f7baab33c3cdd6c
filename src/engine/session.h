// The engine under the protocols: one session owns the search, the game and what the
// options do. The UCI and XBoard front ends read their protocol, keep their threads,
// and call the session for everything else: set up the game, prepare a request and
// think on it, stop, take a ponder hit, change an option.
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

// One search request.
struct SearchRequest {
  const Position* root = nullptr;  // the game's head or a ponder position; alive until think() returns
  int historyPlies = 0;            // plies of the game linked behind the root
  SearchLimits limits;
  bool ponder = false;              // the result waits for the ponder hit, the deadlines too
  bool holdResult = false;          // the result waits for stop (infinite, analysis)
  bool stopAtOnce = false;          // a stop that came before the search started: answer after the first iteration
  bool useBook = false;             // OwnBook at the time of the request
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
  Move ponder = MOVE_NONE;  // from the last line shown, or the book; not yet checked for legality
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
  // Clears what the next search would carry over from the last one (flags, ordering ages).
  void endSearch();

  // --- The game's life ---
  // A new game for the search: ordering tables cleared, the book file taken from the options.
  void newGame();
  // The book file from the options, for the searches from now on.
  void reloadBookFile();

  // --- Settings ---
  // MultiPV, at least 1, from the next search on (a running one keeps its lines).
  void setMultiPV(int lines);
  int multiPV() const;
  // Empties the transposition table and the pawn cache.
  void clearHash();
  // The strength limit of the searches from the next one on (UCI_LimitStrength,
  // UCI_Elo): off, or the level of the rating.
  void setStrengthLimit(bool on, int elo);
  // Whether "bestmove" names a ponder move (the Ponder option).
  bool ponderEnabled() const { return ponderEnabled_; }
  void setPonderEnabled(bool on) { ponderEnabled_ = on; }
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
  std::unique_ptr<Search> search_;
  Game game_;
  std::string bookFile_;
  const Position* root_ = nullptr;
  int multiPV_ = 1;
  std::atomic<bool> ponderEnabled_{false};  // read by the thread that prints the answer
  bool limitStrength_ = false;
  int elo_ = 0;
};

// --- What the options do: each option's one effect and its clamp. ---
// Sets a stored option from "setoption name <declared name> [value ...]" tokens and
// applies it. `session` may be null (no protocol yet): then only the process-wide
// effects apply. Unknown options are left alone.
void setOption(const std::string& name, const std::vector<std::string>& tokens, Session* session);
// Applies the stored value again (the UCI "isready" picks up values set by "setvalue").
void applyStoredOption(const std::string& name, Session* session);
// The same from a name and a value text.
void setOption(const std::string& name, const std::string& value, Session* session);
// Whether changing the option replaces what a running search reads (the table, the
// castling rules, the tablebases): the caller stops the search first.
bool replacesSearchData(const std::string& name);

// The settings behind the options, also set by XBoard's own commands ("cores", "rating",
// "option ..."), which leave the stored option as it is.
void setThreads(int threads);
void setContempt(int centipawns);
// The contempt asked for (by the option or XBoard's "rating"), also while an analysis
// plays with none.
int contemptValue();
// An analysis (UCI_AnalyseMode) wants the true score: the draw value is 0 for both sides.
void setAnalyseMode(bool on);
void setMoveOverhead(int ms);
void setSyzygyProbeDepth(int depth);
// A path without tables is reported and leaves tablebases off.
void setTablebasePath(const std::string& path);

}  // namespace engine
