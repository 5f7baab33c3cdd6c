// The helper threads of a search, kept from one search to the next. An idle helper
// waits on a condition variable; a search wakes them all and, at its end, waits until
// each has returned to its place, so that no search starts or joins a thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/pawns.h"
#include "search/report.h"
#include "search/statistics.h"

struct Search;

// What a helper thread keeps between searches and what it leaves of the current one.
// The main thread reads the result only once the helper has returned from the search.
// The slot holds all the thread needs, so that the thread allocates nothing while it
// searches.
struct HelperThread {
  HistoryBlock block;          // ordering tables, aged at each search like the main thread's
  PawnCache pawns;             // its pawn cache, kept across searches
  bool clearBeforeUse = true;  // a new block, or a new game: the helper empties the tables first
  int agesOwed = 0;            // searches it sat out, whose ageing its tables still owe
  int completedDepth = 0;      // deepest iteration that ended inside its window; 0: none
  Value score = 0;
  Move pv[PV_LENGTH] = {};
  ValuedMove rootMoves[MAX_MOVES];  // its copy of the root moves, in its own order
  int rootMoveCount = 0;
};

// What every helper of a search is told when it is woken.
struct HelperPlan {
  int threads;       // search threads, the main one included
  Value center;      // the score the first aspiration window is centred on
  int maxDepth;      // the request's depth limit
  bool endsAtDepth;  // a helper that completes maxDepth ends the search (one line, a depth limit)
};

class HelperPool {
 public:
  explicit HelperPool(Search& search) : search_(search) {}
  ~HelperPool() { resize(0); }
  HelperPool(const HelperPool&) = delete;
  HelperPool& operator=(const HelperPool&) = delete;

  // Between searches: makes the pool `count` threads, each with its slot; fewer when
  // the memory or the system's threads run out. Surplus threads end and are joined.
  void resize(int count);
  int size() const { return int(threads_.size()); }
  // A slot's node counter is read while its thread writes it, so even a const pool
  // hands out the slot itself.
  HelperThread& slot(int i) const { return *slots_[size_t(i)]; }

  // Wakes every thread to search the search's root with `plan`; returns at once.
  void start(const HelperPlan& plan);
  // Waits until every thread woken by start has returned from its search; at once
  // when none is searching. The search's stop flag is what ends them.
  void wait();
  bool searching() const { return searching_; }

 private:
  void run(int index, uint64_t seen);

  Search& search_;
  std::mutex mutex_;
  std::condition_variable wake_;  // idle helpers wait here for the next search
  std::condition_variable done_;  // the search waits here for the last helper
  std::vector<std::unique_ptr<HelperThread>> slots_;
  std::vector<std::thread> threads_;
  // Guarded by mutex_:
  HelperPlan plan_{};
  uint64_t generation_ = 0;  // searches started
  int kept_ = 0;             // threads of index kept_ and above end
  int busy_ = 0;             // threads still in the current search
  // Only the searching thread reads and writes it.
  bool searching_ = false;
};
