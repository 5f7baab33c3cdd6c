/*
 * Runs engine processes against each other while a chain of Position objects acts as referee. The
 * series function creates two players and reuses them for all its games; the game loop asks the
 * side to move for a move, charges the elapsed wall time to its clock, checks legality and only
 * then extends the chain. Player hides the difference between the protocols: UCI receives the
 * whole game with each request, XBoard only the opponent's last move. Forfeits and illegal moves
 * are counted in the shared outcome and also reported as test failures.
 */
#include "support/selfplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/position.h"
#include "support/engine_lines.h"
#include "support/engine_process.h"
#include "support/uci_client.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// One engine process as the manager sees it.
class Player {
 public:
  // Players are deleted through a pointer to this base, so it must be virtual for the derived
  // engine members to be destroyed.
  virtual ~Player() = default;
  // A new game whose opening moves (coordinate text) are already played.
  virtual void newGame(const std::vector<std::string>& opening) = 0;
  // The engine's move for the game so far (`last` is the opponent's move, empty at the
  // start), or nothing when it does not answer within `wait`.
  virtual std::optional<std::string> move(const std::vector<std::string>& game, const std::string& last,
                                          const int64_t clock[2], Color side, int incMs, milliseconds wait) = 0;
  virtual void endGame() {}
  virtual void send(const std::string& line) = 0;
  // What the engine printed while it was asked for its last move.
  const std::vector<std::string>& lastLines() const { return lines_; }

 protected:
  // Empty after a timeout, so a forfeit message has engine output only when the answer came late.
  std::vector<std::string> lines_;
};

// Keeps no game state: each request rebuilds the position from the start, which is why newGame can
// ignore the opening.
class UciPlayer : public Player {
 public:
  void send(const std::string& line) override { engine_.send(line); }
  void newGame(const std::vector<std::string>&) override { engine_.send("ucinewgame"); }
  std::optional<std::string> move(const std::vector<std::string>& game, const std::string&, const int64_t clock[2],
                                  Color, int incMs, milliseconds wait) override {
    std::string moves;
    for (const auto& m : game) moves += " " + m;
    lines_ = engine_.go("startpos" + (moves.empty() ? std::string() : " moves" + moves),
                        "wtime " + std::to_string(clock[WHITE]) + " btime " + std::to_string(clock[BLACK]) + " winc " +
                            std::to_string(incMs) + " binc " + std::to_string(incMs),
                        wait);
    if (lines_.empty()) return std::nullopt;
    return uci_client::bestMoveOf(lines_);
  }

 private:
  uci_client::UciEngine engine_;
};

// Driven as XBoard drives an engine: the opening in force mode, "go" for its first
// move, then "time", "otim" and the opponent's move, to which it answers by itself.
class XBoardPlayer : public Player {
 public:
  void send(const std::string& line) override { engine_.send(line); }
  XBoardPlayer(int baseMs, int incMs, bool ponder) : baseMs_(baseMs), incMs_(incMs), ponder_(ponder) {
    engine_.send("xboard");
    engine_.send("protover 2");
    engine_.readUntil("feature done=1");
    engine_.send("cores 1");
    engine_.send("memory 16");
  }
  void newGame(const std::vector<std::string>& opening) override {
    engine_.send("new");
    engine_.send(ponder_ ? "hard" : "easy");
    // For example, 75000 ms and an increment of 100 ms give "level 0 1:15 0.100000".
    const int seconds = baseMs_ / 1000;
    engine_.send("level 0 " + std::to_string(seconds / 60) + ":" + std::to_string(seconds % 60) + " " +
                 std::to_string(incMs_ / 1000.0));
    engine_.send("force");
    for (const auto& m : opening) engine_.send("usermove " + m);
    // The engine is in force mode again, so its first move of this game needs a new "go".
    started_ = false;
  }
  std::optional<std::string> move(const std::vector<std::string>&, const std::string& last, const int64_t clock[2],
                                  Color side, int, milliseconds wait) override {
    // XBoard clocks are in centiseconds: 12340 ms is sent as 1234.
    engine_.send("time " + std::to_string(clock[side] / 10));
    engine_.send("otim " + std::to_string(clock[opponent(side)] / 10));
    // Must come before "go": in force mode the move is only recorded, and "go" then makes the
    // engine play the side to move. Later in the game the move itself triggers the reply. `last`
    // is empty for the side that starts after the opening, whose moves were sent by newGame.
    if (!last.empty()) engine_.send("usermove " + last);
    if (!started_) engine_.send("go");
    started_ = true;
    lines_ = engine_.readUntil("move ", wait);
    for (const auto& line : lines_)
      if (startsWith(line, "Illegal move")) ADD_FAILURE() << "the engine refused " << last << ": " << line;
    if (lines_.empty()) return std::nullopt;
    // Drops the five characters of "move ".
    return lines_.back().substr(5);
  }
  // As XBoard does at the end of a game.
  void endGame() override { engine_.send("force"); }

 private:
  EngineProcess engine_;
  int baseMs_, incMs_;
  bool ponder_;
  bool started_ = false;
};

// Splits at single spaces. Empty text gives no words, so the first opening of the series means the
// plain starting position.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

void playGame(Player* players[2], int baseMs, int incMs, int maxPlies, SelfPlayOutcome& out,
              const std::vector<std::string>& opening) {
  // Each position is built from a pointer to its predecessor. Holding them by unique_ptr keeps
  // their addresses, and the `pos` references below, valid when the vector grows.
  std::vector<std::unique_ptr<Position>> chain;
  chain.push_back(std::make_unique<Position>());
  std::vector<std::string> game;
  for (const auto& text : opening) {
    Position& pos = *chain.back();
    chain.push_back(std::make_unique<Position>(&pos));
    chain.back()->makeMove(textToMove(text, pos));
    game.push_back(text);
  }
  for (Player* p : {players[0], players[1]}) p->newGame(opening);

  int64_t clock[2] = {baseMs, baseMs};
  std::string last;
  // The limit and the ply count leave out the opening moves.
  for (int ply = 0; ply < maxPlies; ++ply) {
    Position& pos = *chain.back();
    if (pos.gameResult() != RESULT_ONGOING) break;
    const Color side = Color(pos.sideToMove);
    auto sent = steady_clock::now();
    // Waits five seconds beyond the remaining time, so that a slow answer is measured and reported
    // with its overrun instead of just timing out.
    auto text = players[side]->move(game, last, clock, side, incMs, milliseconds(clock[side] + 5000));
    int64_t used = duration_cast<milliseconds>(steady_clock::now() - sent).count();
    clock[side] -= used;
    // Checked before the increment is added, so the increment cannot rescue a late move: with 50
    // ms left, 60 ms used and 100 ms increment, the clock stands at -10 and the game is lost.
    if (!text || clock[side] < 0) {
      ++out.forfeits;
      std::string said;
      for (const auto& line : players[side]->lastLines()) said += "\n  " + line;
      ADD_FAILURE() << "forfeit on time at ply " << ply << " (" << clock[side] << " ms, " << used
                    << " ms used); the engine said:" << said;
      break;
    }
    clock[side] += incMs;
    const Move m = xboardTextToMove(*text, pos);
    if (!pos.isLegal(m)) {
      ++out.illegal;
      ADD_FAILURE() << "illegal move " << *text << " in " << pos.fen();
      break;
    }
    chain.push_back(std::make_unique<Position>(&pos));
    chain.back()->makeMove(m);
    // Stores the move as moveToText writes it, not as the engine did, since this text goes back to
    // the engines.
    game.push_back(moveToText(m));
    last = game.back();
    ++out.plies;
  }
  for (Player* p : {players[0], players[1]}) p->endGame();
  // Also counts games ended early by a forfeit or an illegal move.
  ++out.games;
}

}  // namespace

SelfPlayOutcome playSeries(int games, int baseMs, int incMs, int maxPlies, Protocol protocol, bool ponder,
                           const std::vector<std::string>& setup) {
  const char* openings[] = {"", "e2e4 c7c5", "d2d4 g8f6 c2c4 e7e6", "e2e4 e7e5 g1f3 b8c6", "c2c4", "g1f3 d7d5"};
  std::unique_ptr<Player> a, b;
  if (protocol == Protocol::Uci) {
    a = std::make_unique<UciPlayer>();
    b = std::make_unique<UciPlayer>();
  } else {
    a = std::make_unique<XBoardPlayer>(baseMs, incMs, ponder);
    b = std::make_unique<XBoardPlayer>(baseMs, incMs, ponder);
  }
  for (const auto& line : setup)
    for (Player* p : {a.get(), b.get()}) p->send(line);
  SelfPlayOutcome out;
  for (int g = 0; g < games; ++g) {
    // Indexed by colour, White first: `a` has White in even games, `b` in odd ones.
    Player* players[2] = {g % 2 ? b.get() : a.get(), g % 2 ? a.get() : b.get()};
    playGame(players, baseMs, incMs, maxPlies, out, words(openings[g % 6]));
  }
  return out;
}
