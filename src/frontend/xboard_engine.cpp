// The XBoard engine thread: sleeps while Waiting, searches and plays the game's head
// when Thinking, searches the head with the predicted reply made when Pondering, and
// ends at Quit. It holds engineMutex except while a search runs, so whatever it
// decides after a search (play the move, claim a result, ponder next) happens in one
// step that no command can interleave with, and a reply the GUI sends at once to the
// printed move always finds the move played.
#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "board/notation.h"
#include "frontend/game_end.h"
#include "frontend/xboard.h"
#include "util/output.h"

namespace cecp {

namespace {

void printLine(const std::string& line) { std::cout << OutputSync::Lock << line << std::endl << OutputSync::Unlock; }

}  // namespace

void XBoard::run() {
  Lock lock(engineMutex);
  for (;;) {
    engineProgress.notify_all();  // a command waiting for the engine thread looks again
    wakeUp.wait(lock, [this] { return engineState == Quit || (engineState != Waiting && !paused); });
    const int32_t state = engineState;
    if (state == Quit) return;
    if (state == Thinking)
      thinkOnMove(lock);
    else if (state == Pondering)
      ponder(lock);
  }
}

engine::SearchResult XBoard::searchUnlocked(Lock& lock, engine::SearchRequest request) {
  // Only a command ends an infinite search in play, as it ends a ponder search or an analysis.
  openEnded = request.limits.mode == TIME_INFINITE && request.limits.depth >= 128;
  searchStopped = request.stopAtOnce;
  session.prepare(std::move(request));
  reporter.clearStatusLine();
  searching = true;
  engineProgress.notify_all();
  lock.unlock();
  engine::SearchResult answer = session.think();
  lock.lock();
  searching = false;
  ++searchesDone;
  engineProgress.notify_all();
  return answer;
}

void XBoard::thinkOnMove(Lock& lock) {
  const bool stopAtOnce = std::exchange(moveNowPending, false);
  const std::optional<Resume> resume = std::exchange(resumed, std::nullopt);
  if (mode == Force) {
    // "force" came before the search started: the engine does not move in force mode.
    setState(Waiting, "# Waiting (force)");
    return;
  }
  const uint64_t version = gameVersion;
  // A search run again after a setting changed keeps the time it has already spent.
  const int64_t start = resume && resume->gameVersion == version ? resume->start : currentTime();
  engine::SearchRequest request = searchRequest(false, start);
  request.stopAtOnce = stopAtOnce;
  // An analysis shows its lines until it is stopped, also when it reaches its depth.
  request.holdResult = mode == Analyze;
  request.searchMoves = std::move(includedMoves);
  includedMoves.clear();

  result = searchUnlocked(lock, std::move(request));
  if (engineState == Quit) return;

  // Played only when it still answers the game's head; in force or analysis mode the
  // engine does not move, and a replaced or changed game keeps the state its commands set.
  // A search stopped for a change of setting runs again (the state stays Thinking).
  if (std::exchange(searchInterrupted, false)) {
    resumed = Resume{version, start};
  } else if (engineState == Thinking && gameVersion == version && mode == Normal) {
    if (result.best)
      finishMove(result.best, result.score, false);
    else
      setState(Waiting, "# Waiting (run2)");  // no legal move: nothing to play
  }
  session.finishSearch();
}

void XBoard::ponder(Lock& lock) {
  resumed.reset();
  if (!session.ponderOn()) {
    setState(Waiting, "# Waiting (easy)");
    return;
  }
  if (mode != Normal) {
    if (mode == Force)
      setState(Waiting, "# Waiting (force)");
    else
      setState(Thinking, "# Thinking (run6)");
    return;
  }
  if (head().sideToMove == engineColor) {
    // The opponent's move is in already: think on it instead.
    setState(Thinking, "# Thinking (run6)");
    return;
  }
  // The predicted reply was chosen legal in the head after the engine's move; a game
  // taken back since may have another head.
  if (!head().isLegal(ponderMove)) {
    setState(Waiting, "# Waiting (run3)");
    return;
  }

  const Position* startHead = &head();
  const uint64_t version = gameVersion;
  const Move guess = ponderMove;
  ponderAbandoned = false;
  engine::SearchRequest request = searchRequest(true, currentTime());
  request.predicted = ponderMove;

  reporter.setPredictedMove(guess);
  result = searchUnlocked(lock, std::move(request));
  reporter.setPredictedMove(MOVE_NONE);
  if (engineState == Quit) return;

  // A hit: the predicted move is the one (and only) change since the search started.
  const bool hit = engineState == Thinking && mode == Normal && gameVersion == version + 1 &&
                   head().previous == startHead && game().plies() > 0 && game().moves().back() == guess;
  const bool interrupted = std::exchange(searchInterrupted, false);
  if (hit && (interrupted || ponderAbandoned)) {
    // Stopped for a change of setting after the hit (searched again from the hit on),
    // or cut short by "easy" before the move came (searched afresh).
    if (!ponderAbandoned) resumed = Resume{gameVersion, ponderHitAt};
    printLine("# Thinking (run6)");
  } else if (hit) {
    if (result.best)
      finishMove(result.best, result.score, true);
    else
      setState(Waiting, "# Waiting (run3)");
  } else if (engineState == Pondering) {
    // Stopped without a hit. After a miss the engine is to move; otherwise (a "?", an
    // option change) the opponent still is, and the engine ponders on.
    if (mode == Force)
      setState(Waiting, "# Waiting (force)");
    else if (mode == Normal && head().sideToMove != engineColor)
      printLine("# Pondering (resume)");
    else
      setState(Thinking, "# Thinking (run6)");
  } else if (engineState == Thinking) {
    printLine("# Thinking (run6)");
  }
  session.finishSearch();
}

// The search's answer is played; then the result, a draw answer and what comes next.
void XBoard::finishMove(Move best, Value score, bool afterPonderHit) {
  answerDrawOffer(score);
  drawOffered = false;  // an offer stands until the engine's next move
  printLine("move " + moveToXBoardText(best));
  playMove(best);
  if (!checkGameEnd(score)) {
    setState(Waiting, afterPonderHit ? "# Waiting (run3)" : "# Waiting (run2)");
    return;
  }
  if (session.ponderOn() && result.ponder) {
    ponderMove = result.ponder;
    setState(Pondering, afterPonderHit ? "# Pondering (run4)" : "# Pondering (run1)");
  } else {
    setState(Waiting, afterPonderHit ? "# Waiting (run5)" : "# Waiting (run2)");
  }
}

void XBoard::answerDrawOffer(Value score) {
  if (drawOffered && acceptsDrawOffer(score)) {
    printLine("offer draw");
    drawOffered = false;
  }
}

bool XBoard::checkGameEnd(Value score) {
  const std::string claim = gameEndClaim(game().head(), score);
  if (claim.empty()) return true;
  printLine(claim);
  return false;
}

}  // namespace cecp
