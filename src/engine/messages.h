// The reporter every front end starts from: a search's events as diagnostic lines
// with the active protocol's prefix, and the static evaluation of a depth-0 request.
// Lines of iterations and root moves are left to the protocol reporters.
// It also keeps whether scores carry their win/draw/loss chances, which the UCI lines
// show; switched by the protocol thread, also during a search.
#pragma once

#include <atomic>
#include <string>

#include "eval/wdl.h"
#include "search/report.h"

namespace engine {

// The text of an event as the protocols show it (each decides which events it shows).
std::string eventText(SearchEvent event, Move first, Move second);

class MessageReporter : public SearchReporter {
 public:
  void event(SearchEvent event, Move first, Move second) override;
  void staticEvaluation(Value score, int material) override;
  void showWinDrawLoss(bool on) override { showWdl_ = on; }

 protected:
  // " wdl W D L" when the chances are shown, else nothing.
  std::string wdlText(const WinDrawLoss& chances) const;

 private:
  std::atomic<bool> showWdl_{false};
};

}  // namespace engine
