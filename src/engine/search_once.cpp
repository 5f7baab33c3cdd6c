/*
 * Runs one search through prepare(), think() and finishSearch() with the engine's options switched
 * off.
 */
#include "engine/search_once.h"

namespace engine {

SearchResult searchOnce(Session& session, const SearchLimits& limits) {
  session.prepare({.limits = limits, .useOptions = false});
  SearchResult result = session.think();
  session.finishSearch();
  return result;
}

}  // namespace engine
