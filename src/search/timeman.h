// Time management for one search request: turns the clock, a fixed move time, a
// depth or a node limit into deadlines, and decides after each iteration whether
// another one may start.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

#include "board/types.h"
#include "util/clock.h"

// Milliseconds kept back per move for communication lag (the Move Overhead option).
// 0 leaves it to each search: the larger of 100 and a thousandth of its budget.
extern int moveOverhead;

enum TimeMode : int32_t {
  TIME_CLOCK = 0,         // clock, not yet allocated
  TIME_SUDDEN_DEATH = 1,  // clock, no increment, no moves to go
  TIME_INCREMENT = 2,     // clock with increment
  TIME_MOVES_TO_GO = 3,   // clock with moves to go
  TIME_INCREMENT_AND_MOVES_TO_GO = 4,
  TIME_FIXED = 5,     // fixed time per move
  TIME_INFINITE = 6,  // no deadlines
  TIME_DEPTH = 7,     // fixed depth
  TIME_NODES = 8,     // node limit
};

constexpr int64_t UNLIMITED = std::numeric_limits<int64_t>::max();

// The limits of one search request, filled by field name, for example
//   timeManager.initialise({.mode = TIME_DEPTH, .depth = 12});
struct SearchLimits {
  TimeMode mode = TIME_CLOCK;  // TIME_CLOCK, TIME_FIXED, TIME_INFINITE, TIME_DEPTH or TIME_NODES
  int depth = 128;             // iterations; more than 128 counts as 128
  int64_t nodes = UNLIMITED;
  int time = 0;                   // own clock, or the fixed time of TIME_FIXED (ms)
  int increment = 0;              // own increment per move (ms)
  int movesToGo = 0;              // moves to the next time control; 0: none
  int64_t start = currentTime();  // clock reading when the request arrived
  bool ponder = false;            // the deadlines are kept aside until the ponder hit
  int nodesTime = 0;              // the Nodestime option: nodes per ms instead of the clock; 0: off
  // The request named a clock (either side's time or increment). Without own time the
  // search then answers after its first iteration; a request without any clock and
  // without own time searches until stopped.
  bool clockGiven = false;
  int mate = 0;  // moves: the search ends once it has proven a mate in at most this many; 0: off
};

struct TimeManager {
  TimeMode mode = TIME_CLOCK;
  int32_t time = std::numeric_limits<int32_t>::max();
  int32_t increment = 0;
  int32_t movesToGo = 0;
  int64_t start = currentTime();
  int32_t depthLimit = 128;
  int64_t nodeLimit = UNLIMITED;
  int32_t lastDepth = 0;
  int64_t lastIterationEnd = 0;
  int32_t nodesTime = 0;
  int32_t mateLimit = 0;
  int64_t nodeCap = UNLIMITED;
  std::atomic<int64_t> hardDeadline{UNLIMITED};
  std::atomic<int64_t> softDeadline{UNLIMITED};
  int64_t savedHard = UNLIMITED, savedSoft = UNLIMITED;
  // This search's lag margin: the Move Overhead option, or its default from the
  // budget; for a fixed move time a small share of that time.
  int32_t overhead = 0;
  // Milliseconds after the start (or after the ponder hit) at which a started
  // iteration is stopped, so that one move cannot spend most of the clock.
  int64_t moveCap = UNLIMITED;
  std::atomic<int32_t> failLow{0};  // written by the driver while a ponder hit may read it
  // Set by the search when the root has one legal move: nothing is left to think
  // about once the ponder hit turns the request into timed play.
  std::atomic<bool> singleLegalMove{false};
  int64_t elapsedAt[128] = {};
  ValuedMove bestAt[128] = {};  // best move and its score
  int64_t nodesAt[128] = {};
  // A ponder hit arrives on the protocol thread while the driver records its
  // iterations: both read and write the iteration history under this lock.
  std::mutex historyLock;

  void initialise(const SearchLimits& limits);
  // A budget of the engine's own on top of the request's limits (a weaker level's):
  // the node limit stays at most `nodes`, also after a ponder hit.
  void capNodes(int64_t nodes);
  // The opponent played the expected move: re-arm the deadlines from now.
  void ponderHit(int64_t now);
  // Called after each completed iteration; false means stop searching.
  bool continueSearch(int depth, ValuedMove best, int64_t nodes, int64_t now);

 private:
  void allocate(bool clockGiven);
  double iterationFactor() const;
};
