// The reporter every front end starts from: a search's events as diagnostic lines
// with the active protocol's prefix, and the static evaluation of a depth-0 request.
// Lines of iterations and root moves are left to the protocol reporters.
#pragma once

#include <string>

#include "search/report.h"

namespace engine {

// The text of an event, or empty for one shown only by the protocols that show it.
std::string eventText(SearchEvent event, Move first, Move second);

class MessageReporter : public SearchReporter {
 public:
  void event(SearchEvent event, Move first, Move second) override;
  void staticEvaluation(Value score) override;
};

}  // namespace engine
