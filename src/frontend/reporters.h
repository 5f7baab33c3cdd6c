// The protocols' text of a search's reports: the UCI "info" lines and the XBoard
// thinking output with its analysis status line.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/messages.h"

namespace uci {

class UCIReporter : public engine::MessageReporter {
 public:
  bool showsIteration(int) const override { return true; }
  void iteration(const IterationReport& r) override;
  void rootMove(const RootMoveReport& r) override;
  void event(SearchEvent event, Move first, Move second) override;
};

}  // namespace uci

namespace cecp {

class XBoardReporter : public engine::MessageReporter {
 public:
  // "post" and "nopost": switched by the protocol thread, also during a search.
  void setPost(bool on) { post_ = on; }
  // A ponder search's lines start from the predicted move until the opponent plays it,
  // also the last line of one stopped without that.
  void setPredictedMove(Move move) { predicted_ = move; }
  bool showsIteration(int) const override { return post_; }
  void iteration(const IterationReport& r) override;
  // In an analysis: the status line that "." prints.
  void rootMove(const RootMoveReport& r) override;
  void event(SearchEvent event, Move first, Move second) override;
  std::string statusLine() const;
  // A new search: the last one's status is no longer news.
  void clearStatusLine();

 private:
  std::atomic<bool> post_{false};
  std::atomic<Move> predicted_{MOVE_NONE};
  mutable std::mutex statusLock_;
  std::string statusLine_;
};

}  // namespace cecp
