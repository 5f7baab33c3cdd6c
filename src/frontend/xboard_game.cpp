// The commands that change the game or set the engine going: new, variant, setboard,
// usermove, go, analyze, undo, remove, include; and the move the engine plays.
#include <cctype>
#include <iostream>

#include "board/castling.h"
#include "board/notation.h"
#include "frontend/xboard.h"
#include "util/output.h"

namespace cecp {

namespace {

// The legal move of `pos` that the text names exactly: coordinate notation (a
// promotion letter in either case), or "O-O"/"O-O-O" in Chess960; MOVE_NONE otherwise.
Move legalXBoardMove(const std::string& text, const Position& pos) {
  Move m = xboardTextToMove(text, pos);
  if (!m) return MOVE_NONE;
  std::string lower = text;
  if (lower.size() == 5) lower[4] = char(std::tolower(static_cast<unsigned char>(lower[4])));
  if (moveToXBoardText(m) != text && moveToText(m) != lower) return MOVE_NONE;
  return pos.isLegal(m) ? m : MOVE_NONE;
}

}  // namespace

void XBoard::playMove(Move move) {
  game().play(move);
  gameChanged();
}

void XBoard::newGame(Lock& lock) {
  setState(Waiting, "# Waiting (newGame)");
  gameChanged();  // whatever the stopped search returns belongs to the old game
  holdEngineThread(lock);
  // A new game is standard chess in its own right ("variant" follows for others) and
  // is played, not set up: the engine answers as Black again.
  chess960 = false;
  if (mode == Force) mode = Normal;
  game().restart();
  setEngineColor(BLACK);
  // What belonged to the last game: its depth limit and a draw offer made in it.
  depthLimit = 128;
  drawOffered = false;
}

void XBoard::setVariant(Lock& lock, const Words& words) {
  // The castling rules change under a running search: none may run.
  holdEngineThread(lock);
  chess960 = words.size() > 1 && words[1] == "fischerandom";
}

void XBoard::setBoard(Lock& lock, const std::string& line) {
  if (line.size() <= 9) return;
  gameChanged();
  // Reading a FEN rewrites the castling configuration that searches read.
  holdEngineThread(lock);
  if (!game().setFromFEN(std::string_view(line).substr(9))) {
    std::cout << OutputSync::Lock << "tellusererror Illegal position" << std::endl << OutputSync::Unlock;
    return;
  }
  if (mode == Analyze) go();
}

void XBoard::userMove(Lock& lock, const std::string& text) {
  const Move m = legalXBoardMove(text, head());
  if (m) {
    playMove(m);
  } else {
    // The game and the engine's state stay as they were: it is still the opponent's turn.
    std::cout << OutputSync::Lock << "Illegal move: " << echo(text) << std::endl << OutputSync::Unlock;
  }
  if (m && mode != Force) {
    if (engineState == Pondering) {
      if (m == ponderMove) {
        setState(Thinking, "# Thinking (usermove)");
        ponderHit();
      } else {
        // A miss: the ponder search's last line comes before the search of the real move.
        stopAndWait(lock);
      }
    } else if (engineState == Waiting) {
      go();
    } else if (mode == Analyze) {
      // The analysis starts again on the new position.
      stopSearch();
    }
  }
  includedMoves.clear();
}

void XBoard::go() {
  if (mode == Force) mode = Normal;
  setEngineColor(Color(head().sideToMove));
  // A ponder search would otherwise wait for a reply that is not coming.
  if (engineState == Pondering) stopSearch();
  setState(Thinking, "# Thinking (go)");
}

void XBoard::analyze() {
  mode = Analyze;
  if (engineState == Thinking) {
    // The search restarts as an analysis without deadlines.
    stopSearch();
    return;
  }
  go();
}

bool XBoard::stepBack() {
  if (!game().undo()) return false;
  gameChanged();
  return true;
}

void XBoard::undo(int steps) {
  if (!stepBack()) return;
  if (steps == 2 && game().plies() > 0) stepBack();
  if (mode == Analyze) {
    stopSearch();
    go();
  }
}

void XBoard::include(const Words& words) {
  if (words.size() > 1 && words[1] == "all") {
    includedMoves.clear();
    return;
  }
  for (size_t i = 1; i < words.size(); ++i)
    if (Move m = xboardTextToMove(words[i], head())) includedMoves.push_back(m);
}

}  // namespace cecp
