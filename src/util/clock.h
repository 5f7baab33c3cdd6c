// The engine's clock: milliseconds of the monotonic clock. Every time the search,
// the benchmark, perft and the front ends measure or compare is one of these.
#pragma once

#include <chrono>
#include <cstdint>

inline int64_t currentTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
