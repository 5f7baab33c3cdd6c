/*
 * Runs helpers in rounds: start publishes a plan and a new generation under the mutex, each thread
 * in run searches once for it, and wait blocks until busy_ falls to zero. resize calls wait first,
 * so slots and threads change only between rounds.
 */
#include "search/helper_pool.h"

#include <new>
#include <system_error>

#include "search/search.h"

void HelperPool::resize(int count) {
  wait();
  if (count < size()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kept_ = count;
    }
    wake_.notify_all();
    // Joined with the mutex released, since an ending helper must retake it to see kept_: going
    // from 4 to 2, helpers 2 and 3 return.
    for (size_t i = size_t(count); i < threads_.size(); ++i) threads_[i].join();
    threads_.resize(size_t(count));
    slots_.resize(size_t(count));
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  kept_ = count;
  try {
    threads_.reserve(size_t(count));
    slots_.reserve(size_t(count));
  } catch (const std::bad_alloc&) {
  }
  while (size() < count) {
    // A new slot is left uninitialised here: its helper clears the tables itself at
    // its first search, in parallel with the others.
    std::unique_ptr<HelperThread> h(new (std::nothrow) HelperThread);
    if (!h) break;
    try {
      slots_.push_back(std::move(h));
      // It waits for the lock held here and then for the next search.
      threads_.emplace_back(&HelperPool::run, this, size(), generation_);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  // When a thread fails to start, its slot is already in place; dropping it keeps slot i paired
  // with thread i.
  slots_.resize(threads_.size());
  kept_ = size();
}

void HelperPool::start(const HelperPlan& plan) {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = plan;
    ++generation_;
    busy_ = size();
  }
  searching_ = true;
  wake_.notify_all();
}

void HelperPool::wait() {
  if (!searching_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  searching_ = false;
}

void HelperPool::run(int index, uint64_t seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Comparing generations ignores spurious wake-ups and catches a start made before this helper
    // began waiting.
    wake_.wait(lock, [&] { return index >= kept_ || generation_ != seen; });
    if (index >= kept_) return;
    seen = generation_;
    const HelperPlan plan = plan_;
    HelperThread* slot = slots_[size_t(index)].get();
    lock.unlock();
    helperMain(&search_, slot, plan);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}
