// A game as the front ends keep it: its positions linked from the first to the one to
// move in (the search follows the links to find repetitions), the moves made since
// the first, and the positions taken out of it while a search may still read them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "board/position.h"

namespace engine {

class Game {
 public:
  // The position to move in. A game without one (new, or cleared) makes the start
  // position when it is first asked for.
  Position& head();
  const Position& head() const;
  bool empty() const { return chain_.empty(); }
  // Moves made since the game's first position.
  int plies() const { return int(moves_.size()); }
  const std::vector<Move>& moves() const { return moves_; }

  // A game from the FEN; a refused text leaves the game as it was and says why.
  bool setFromFEN(std::string_view fen, FenError* why = nullptr);
  // A game from the start position, read into a copy of the head, so that the first
  // position of a new game is set up like any other (see Position::setFromFEN).
  void restart();
  // No position: head() makes the start position.
  void clear();
  // Makes a move that is legal in head().
  void play(Move move);
  // Takes the last move back; false when the head is the first position.
  bool undo();
  // The head with `move` made, outside the game: the root of a ponder search. It stays
  // until the next call or the game's end.
  const Position& ponderPosition(Move move);

  // Frees the positions taken out of the game (replaced, taken back). Only while no
  // search reads them.
  void releaseRetired() { retired_.clear(); }

 private:
  void replace(std::unique_ptr<Position> first);

  std::vector<std::unique_ptr<Position>> chain_;  // the first position at the front, the head at the back
  std::vector<Move> moves_;
  std::unique_ptr<Position> ponder_;
  std::vector<std::unique_ptr<Position>> retired_;
};

}  // namespace engine
