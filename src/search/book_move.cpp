// The opening book at the root: a book move is played without a search, with the
// book's expected reply as the move to ponder on.
#include <algorithm>

#include "search/search.h"

// True when the book answered: bestMove and ponderMove are set and the line reported.
// Analysis and infinite searches are asked for the search's own lines: no book.
bool Search::playBookMove() {
  if (bookFile.empty() || !ownBook || holdResult.load() || historyPlies >= bookDepth) return false;
  // A new file name reopens the book, so a corrected BookFile takes effect at the next game.
  if (!book || book->path != bookFile) book = std::make_unique<polyglot::Book>(bookFile);

  const Position& root = rootPosition.get();
  const Move move = book->probeBook(root, bestBookMove, rootMoves, rootMoveCount);
  if (!move) return false;
  bestMove = move;
  bestScore = 0;
  reporter->event(SearchEvent::BOOK_MOVE);

  Position child(&root);
  child.makeMove(move);
  child.generateLegal();
  Move reply = book->probeBook(child, true, child.moves, child.moveCount - 1);
  if (!reply && child.moveCount > 1) reply = moveOf(child.moves[0]);

  // The information line shows the book line; printing it walks rootPV and would
  // otherwise replace the reply with whatever the table holds.
  std::fill(std::begin(rootPV), std::end(rootPV), MOVE_NONE);
  rootPV[0] = move;
  rootPV[1] = reply;
  iterationDepth = reply ? 2 : 1;
  reportLine(0, InfoBound::BOOK);
  ponderMove = reply;
  return true;
}
