// The protocols' text of a search's reports: the UCI "info" lines and the XBoard
// thinking output with its analysis status line.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/messages.h"

class UCIReporter : public engine::MessageReporter {
 public:
  bool showsIteration(int) const override { return true; }
  void iteration(const IterationReport& r) override;
  void rootMove(const RootMoveReport& r) override;
  void event(SearchEvent event, Move first, Move second) override;
};

namespace cecp {

class XBoardReporter : public engine::MessageReporter {
 public:
  // "post" and "nopost": switched by the protocol thread, also during a search.
  void setPost(bool on) { post_ = on; }
  bool showsIteration(int depth) const override { return post_ && depth >= 5; }
  void iteration(const IterationReport& r) override;
  // In an analysis: the status line that "." prints.
  void rootMove(const RootMoveReport& r) override;
  void event(SearchEvent event, Move first, Move second) override;
  std::string statusLine() const;

 private:
  std::atomic<bool> post_{false};
  mutable std::mutex statusLock_;
  std::string statusLine_;
};

}  // namespace cecp
