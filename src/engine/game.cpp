/*
 * Keeps the game as a chain of positions with the list of moves between them, so a chain that is
 * not empty holds one position more than there are moves. Positions leaving the chain go to the
 * retired list instead of being freed, which keeps a search's pointers valid until
 * releaseRetired().
 */
#include "engine/game.h"

namespace engine {

Position& Game::head() {
  if (chain_.empty()) chain_.push_back(std::make_unique<Position>());
  return *chain_.back();
}

const Position& Game::head() const { return const_cast<Game*>(this)->head(); }

void Game::replace(std::unique_ptr<Position> first) {
  // Cuts any link the copy brought along, so a walk back for repetitions ends at this position.
  first->previous = nullptr;
  for (auto& p : chain_) retired_.push_back(std::move(p));
  chain_.clear();
  chain_.push_back(std::move(first));
  moves_.clear();
}

bool Game::setFromFEN(std::string_view fen, FenError* why) {
  // Read into a copy: constructing a position reads a FEN, which would reset the castling setup.
  auto first = empty() ? std::make_unique<Position>() : std::make_unique<Position>(head());
  if (!first->setFromFEN(fen, why)) return false;
  replace(std::move(first));
  return true;
}

void Game::restart() { setFromFEN(Position::START_FEN); }

void Game::clear() {
  for (auto& p : chain_) retired_.push_back(std::move(p));
  chain_.clear();
  moves_.clear();
}

void Game::play(Move move) {
  auto child = std::make_unique<Position>(&head());
  child->makeMove(move);
  chain_.push_back(std::move(child));
  moves_.push_back(move);
}

bool Game::undo() {
  if (chain_.size() < 2) return false;
  retired_.push_back(std::move(chain_.back()));
  chain_.pop_back();
  moves_.pop_back();
  return true;
}

const Position& Game::ponderPosition(Move move) {
  // The earlier ponder position is freed here, not retired, so no search may still be reading it.
  ponder_ = std::make_unique<Position>(&head());
  ponder_->makeMove(move);
  return *ponder_;
}

}  // namespace engine
