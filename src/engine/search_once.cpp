#include "engine/search_once.h"

#include <utility>

namespace engine {

SearchResult searchOnce(Session& session, const SearchLimits& limits) {
  SearchRequest request;
  request.root = &session.game().head();
  request.historyPlies = session.game().plies();
  request.limits = limits;
  session.prepare(std::move(request));
  SearchResult result = session.think();
  session.endSearch();
  return result;
}

}  // namespace engine
