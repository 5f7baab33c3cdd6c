// Helper threads: each runs its own iterative deepening over the root with its own
// ordering tables; they share only the transposition table, the stop flag and the
// counter moves with the main thread, and never print, count nodes or read the clock.
#include <algorithm>
#include <new>
#include <system_error>

#include "eval/pawns.h"
#include "search/node.h"

void helperMain(Search* s, std::vector<ValuedMove> rootMoves) {
  Move pv[PV_LENGTH] = {};
  // Without memory for its tables the helper simply does not take part.
  std::unique_ptr<HistoryBlock> hb(new (std::nothrow) HistoryBlock());
  if (!hb || !reservePawnCache()) return;
  const Position& root = s->rootPosition.get();
  for (int d = 1; d < 128 && !s->stop.load(std::memory_order_relaxed); ++d)
    searchRoot<Variant::HELPER>(*s, root, Value(-VALUE_MATE), VALUE_MATE, d, rootMoves.data(), int(rootMoves.size()), 0,
                                pv, *hb);
}

void Search::startHelpers() {
  // The helpers get their copy of the root moves before they start, while no one
  // else writes the list.
  std::vector<ValuedMove> moves(rootMoves, rootMoves + rootMoveCount);
  for (int i = 0; i < helperCount; ++i) {
    // No thread or no memory for its start: search with the helpers that could be started.
    try {
      helperThreads.emplace_back(helperMain, this, moves);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

void Search::joinHelpers() {
  for (auto& t : helperThreads)
    if (t.joinable()) t.join();
  helperThreads.clear();
}
