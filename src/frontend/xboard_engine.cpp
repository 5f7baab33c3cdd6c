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
#include "eval/draw.h"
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
    wakeUp.wait(lock, [this] { return engineState == Quit || (engineState != Waiting && !paused); });
    const int32_t state = engineState;
    if (state == Quit) return;
    if (state == Thinking)
      thinkOnMove(lock);
    else if (state == Pondering)
      ponder(lock);
  }
}

ValuedMove XBoard::searchUnlocked(Lock& lock, const Position& root) {
  searching = true;
  lock.unlock();
  ValuedMove result = engine->think(root);
  lock.lock();
  searching = false;
  searchDone.notify_all();
  return result;
}

void XBoard::thinkOnMove(Lock& lock) {
  const bool stopAtOnce = std::exchange(moveNowPending, false);
  const std::optional<Resume> resume = std::exchange(resumed, std::nullopt);
  if (mode == Force) {
    // "force" came before the search started: the engine does not move in force mode.
    setState(Waiting, "# Waiting (force)");
    return;
  }
  Position* root = position;
  const uint64_t version = gameVersion;
  engine->pondering.exchange(false);
  // A search run again after a setting changed keeps the time it has already spent.
  const int64_t start = resume && resume->gameVersion == version ? resume->start : currentTime();
  setupTimeControl(false, start);
  engine->stop.exchange(stopAtOnce);
  // An analysis shows its lines until it is stopped, also when it reaches its depth.
  engine->holdResult.exchange(mode == Analyze);
  engine->searchMoves = std::move(includedMoves);
  includedMoves.clear();
  historyPlies = gamePlies;

  bestMove = searchUnlocked(lock, *root);
  if (engineState == Quit) return;

  // Played only when it still answers the game's head; in force or analysis mode the
  // engine does not move, and a replaced or changed game keeps the state its commands set.
  // A search stopped for a change of setting runs again (the state stays Thinking).
  if (std::exchange(searchInterrupted, false)) {
    resumed = Resume{version, start};
  } else if (engineState == Thinking && gameVersion == version && mode == Normal) {
    const Move best = moveOf(bestMove);
    const Value score = Value(scoreOf(bestMove));
    if (best)
      finishMove(best, score, false);
    else
      setState(Waiting, "# Waiting (run2)");  // no legal move: nothing to play
  }
  engine->perSearchReset();
  releaseRetired();
}

void XBoard::ponder(Lock& lock) {
  resumed.reset();
  if (!ponderEnabled) {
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
  if (position->sideToMove == engineColor) {
    // The opponent's move is in already: think on it instead.
    setState(Thinking, "# Thinking (run6)");
    return;
  }
  Move legal[MAX_MOVES];
  const int count = position->legalMoves(legal);
  const bool predicted = std::find(legal, legal + count, ponderMove) != legal + count;
  ponderMove = predicted ? ponderMove : count > 0 ? legal[0] : MOVE_NONE;
  if (!ponderMove) {
    setState(Waiting, "# Waiting (run3)");
    return;
  }

  delete ponderPosition;
  ponderPosition = newChild(ponderMove);
  const Position* startHead = position;
  const uint64_t version = gameVersion;
  const Move guess = ponderMove;
  historyPlies = gamePlies + 1;
  engine->pondering.exchange(true);
  ponderAbandoned = false;
  setupTimeControl(true, currentTime());
  engine->stop.exchange(false);
  engine->holdResult.exchange(false);

  bestMove = searchUnlocked(lock, *ponderPosition);
  if (engineState == Quit) return;

  // A hit: the predicted move is the one (and only) change since the search started.
  const bool hit = engineState == Thinking && mode == Normal && gameVersion == version + 1 &&
                   position->previous == startHead && !moveHistory.empty() && moveHistory.back() == guess;
  const bool interrupted = std::exchange(searchInterrupted, false);
  if (hit && (interrupted || ponderAbandoned)) {
    // Stopped for a change of setting after the hit (searched again from the hit on),
    // or cut short by "easy" before the move came (searched afresh).
    if (!ponderAbandoned) resumed = Resume{gameVersion, ponderHitAt};
    printLine("# Thinking (run6)");
  } else if (hit) {
    const Move best = moveOf(bestMove);
    if (best)
      finishMove(best, Value(scoreOf(bestMove)), true);
    else
      setState(Waiting, "# Waiting (run3)");
  } else if (engineState == Pondering) {
    // Stopped without a hit. After a miss the engine is to move; otherwise (a "?", an
    // option change) the opponent still is, and the engine ponders on.
    if (mode == Force)
      setState(Waiting, "# Waiting (force)");
    else if (mode == Normal && position->sideToMove != engineColor)
      printLine("# Pondering (resume)");
    else
      setState(Thinking, "# Thinking (run6)");
  } else if (engineState == Thinking) {
    printLine("# Thinking (run6)");
  }
  engine->perSearchReset();
  releaseRetired();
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
  // The reply the search expects: its ponder move, else the second move of its variation.
  Move expected = engine->ponderMove;
  if (!expected && engine->rootPV[0] == best) expected = engine->rootPV[1];
  if (ponderEnabled && expected) {
    ponderMove = expected;
    setState(Pondering, afterPonderHit ? "# Pondering (run4)" : "# Pondering (run1)");
  } else {
    setState(Waiting, afterPonderHit ? "# Waiting (run5)" : "# Waiting (run2)");
  }
}

void XBoard::answerDrawOffer(Value score) {
  if (drawOffered && score < -contempt) {
    printLine("offer draw");
    drawOffered = false;
  }
}

bool XBoard::checkGameEnd(Value score) {
  historyPlies = gamePlies;
  const std::string result = gameEndClaim(*position, score);
  if (result.empty()) return true;
  printLine(result);
  return false;
}

}  // namespace cecp
