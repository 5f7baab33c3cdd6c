// The engine's search: one object answers one request at a time through think().
// It owns the root move list, the main thread's ordering tables, the time manager
// and the helper threads; the protocol front ends and the benchmark drive it.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "board/movepicker.h"
#include "board/position.h"
#include "book/book.h"
#include "eval/pawns.h"
#include "search/helper_pool.h"
#include "search/report.h"
#include "search/statistics.h"
#include "search/strength.h"
#include "search/timeman.h"

// Room for a Position that is only ever copied into: constructing one reads a FEN,
// which would reset the process-wide castling configuration.
struct PositionBuffer {
  alignas(Position) unsigned char bytes[sizeof(Position)];
  Position& get() { return *std::launder(reinterpret_cast<Position*>(bytes)); }
  const Position& get() const { return *std::launder(reinterpret_cast<const Position*>(bytes)); }
  void assign(const Position& p) { std::memcpy(static_cast<void*>(bytes), &p, sizeof(Position)); }
};

// Depth of the short search that scores a forced move in timed play.
constexpr int FORCED_MOVE_DEPTH = 6;

// The main thread reads the clock once per this many of its nodes (a power of two).
constexpr uint64_t CLOCK_CHECK_NODES = 1024;

struct Search {
  Search();
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // The answer: the best move with its score.
  ValuedMove think(const Position& position);
  void perSearchReset();
  void newGameReset();
  // Hands the reporter the line `line` of the current iteration, when it shows that depth.
  void reportLine(int line, InfoBound bound);
  void reportRootMove(int depth, int index, Move move);
  // The variation of the last line as far as `depth` moves: the stored line, then what
  // the table knows beyond its end; its second move becomes ponderMove. Returns its length.
  int principalVariation(Move* out, int depth);
  // Nodes searched so far by all threads of the search: the main thread's and every helper's.
  uint64_t totalNodes() const;
  // The slow path of the node count, taken when nodes reaches nextLimitCheck: reads the
  // clock every CLOCK_CHECK_NODES of the main thread's nodes and checks the node limit against the
  // sum of all threads, setting the stop flag when one is reached.
  [[gnu::noinline]] void checkLimits();
  // The beta cutoffs of the last search, summed over its threads; read once it has ended.
  struct Cutoffs {
    uint64_t count = 0, indexSum = 0, firstMove = 0;
  };
  Cutoffs cutoffs() const;

  // Where the lines and events go; the silent reporter by default.
  SearchReporter* reporter;
  std::atomic<bool> pondering{false};
  Move bestMove = MOVE_NONE;
  Value bestScore = VALUE_NOTYETDETERMINED;
  uint64_t nodes = 0;  // the main thread's own count
  uint64_t qnodes = 0;
  int32_t selDepth = 0;
  // Read at every node by every thread: a cache line of its own, so that the main
  // thread's counters beside it do not make the helpers reload it at every node.
  alignas(64) std::atomic<bool> stop{false};
  // Set by a front end for "go infinite" and analysis: the result is held back until
  // the front end stops the search, even when the search ends by itself.
  alignas(64) std::atomic<bool> holdResult{false};
  std::string bookFile;       // empty: no book
  bool ownBook = false;       // the OwnBook option, copied in by the front end before each search
  int bookDepth = 1000;       // book moves only at roots fewer plies than this from the game's start
  bool bestBookMove = false;  // the entry of the largest weight instead of a weighted draw
  int32_t rootMoveCount = 0;
  ValuedMove rootMoves[MAX_MOVES] = {};
  PositionBuffer rootPosition;
  std::vector<Move> searchMoves;
  int32_t multiPV = 1;
  // Set before each search: off, or the budget and the choice of a weaker level.
  strength::Level strength;
  TimeManager timeManager;
  std::mutex thinkLock;
  std::unique_ptr<polyglot::Book> book;        // opened at the first book probe
  std::unique_ptr<HistoryBlock> historyBlock;  // the main thread's tables (large: on the heap)
  Move rootPV[PV_LENGTH] = {};
  Move ponderMove = MOVE_NONE;
  int32_t iterationDepth = 0;
  int64_t elapsed = 1;
  std::atomic<uint64_t> tbHits{0};  // counted by every thread that probes
  bool useTablebases = true;
  uint64_t nextLimitCheck = 0;  // the main thread's node count at which checkLimits runs next
  // The helper threads and their slots, kept across searches. Each helper clears or
  // ages its own tables, so a search with many threads does not wait for one thread
  // to do all that.
  HelperPool helpers{*this};
  // Threads searching each iteration depth, for the helpers' choice of the next depth.
  std::atomic<int> searchersAt[129] = {};

 private:
  void iterate(Value center, int maxDepth, bool report);
  bool answersAtOnce() const;
  bool provenMate() const;
  bool playBookMove();
  void waitWhilePondering();
  void startHelpers(Value center);
  void waitForHelpers();
  const HelperThread* deeperHelper() const;
  void adoptDeeperHelperResult();
  void keepLine(int line);
  void playChosenLine();
  int helpersRun = 0;          // helpers started by the current search, whose nodes count
  int mainCompletedDepth = 0;  // the main thread's deepest iteration that ended inside its window
  // The table's key check of this search: lockless whenever helpers searched beside the
  // main thread. It outlives the helpers, for the variation printed after the search.
  bool sharedTable() const { return tableShared; }
  bool tableShared = false;
  Move firstLinePV[PV_LENGTH] = {};
  // Lines searched each iteration: multiPV, or more under a strength limit, where only
  // the first multiPV of them are reported.
  int32_t searchedLines = 1;
  // A weaker level's lines: those of the iteration in progress, and those of the last
  // one that completed them all, from which it picks its move.
  struct ScoredLine {
    Value score;
    Move pv[PV_LENGTH];
  };
  ScoredLine pendingLines[strength::MAX_LINES] = {};
  ScoredLine completeLines[strength::MAX_LINES] = {};
  int32_t completeLineCount = 0;
};

// An aspiration window around the last iteration's score. After a result v outside
// it, the window moves halfway towards v, reaches delta beyond it, and delta grows.
struct AspirationWindow {
  int alpha, beta, delta;
};
AspirationWindow widenWindow(AspirationWindow w, int v);

// The body of a helper thread: its own iterative deepening over the root, with the
// tables and the result slot of `helper`.
void helperMain(Search* search, HelperThread* helper, HelperPlan plan);

// Process-wide search parameters.
extern int helperCount;       // helper threads of the next search (Threads - 1)
extern int syzygyProbeDepth;  // minimum remaining depth for tablebase probes in the tree

// Log-log reduction table for late moves, built once at start-up.
extern int8_t Reduction[64][64];
void initReductionTable();
