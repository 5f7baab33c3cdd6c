// One search of a game's head, as the benchmark and the analyser run it: no book, no
// pondering, every legal move, nothing held back.
#pragma once

#include "engine/session.h"

namespace engine {

// Searches the head of the session's game, its moves seen for repetitions, within
// `limits`; then clears what a next search would carry over, as after any search.
SearchResult searchOnce(Session& session, const SearchLimits& limits);

}  // namespace engine
