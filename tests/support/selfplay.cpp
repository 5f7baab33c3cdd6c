#include "support/selfplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/position.h"
#include "support/engine_process.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {



class Player {
 public:
  Player() {
    engine_.send("uci");
    engine_.readUntil("uciok");
    engine_.send("setoption name Threads value 1");
    engine_.send("setoption name Hash value 16");
    engine_.send("isready");
    engine_.readUntil("readyok");
  }
  EngineProcess& engine() { return engine_; }

 private:
  EngineProcess engine_;
};

// One game; returns false when a side lost on time or answered illegally.
void playGame(Player* players[2], int baseMs, int incMs, int maxPlies, SelfPlayOutcome& out, const std::string& opening) {
  std::vector<std::unique_ptr<Position>> game;
  game.push_back(std::make_unique<Position>());
  std::string moves;
  for (size_t start = 0; start < opening.size();) {
    size_t end = opening.find(' ', start);
    std::string text = opening.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Position& pos = *game.back();
    auto next = std::make_unique<Position>(&pos);
    next->makeMove(textToMove(text, pos));
    game.push_back(std::move(next));
    moves += " " + text;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (Player* p : {players[0], players[1]}) p->engine().send("ucinewgame");

  int64_t clock[2] = {baseMs, baseMs};
  for (int ply = 0; ply < maxPlies; ++ply) {
    Position& pos = *game.back();
    if (pos.gameResult() != RESULT_ONGOING) break;
    const Color side = pos.sideToMove;
    EngineProcess& engine = players[side]->engine();
    engine.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
    auto sent = steady_clock::now();
    engine.send("go wtime " + std::to_string(clock[WHITE]) + " btime " + std::to_string(clock[BLACK]) + " winc " +
                std::to_string(incMs) + " binc " + std::to_string(incMs));
    auto lines = engine.readUntil("bestmove", milliseconds(clock[side] + 5000));
    int64_t used = duration_cast<milliseconds>(steady_clock::now() - sent).count();
    clock[side] -= used;
    if (lines.empty() || clock[side] < 0) {
      ++out.forfeits;
      ADD_FAILURE() << "forfeit on time at ply " << ply << " (" << clock[side] << " ms)";
      return;
    }
    clock[side] += incMs;
    std::string text = lines.back().substr(9);
    text = text.substr(0, text.find(' '));
    const Move m = legalMoveFromText(text, pos);
    if (!m) {
      ++out.illegal;
      ADD_FAILURE() << "illegal move " << text << " in " << pos.fen();
      return;
    }
    auto next = std::make_unique<Position>(&pos);
    next->makeMove(m);
    game.push_back(std::move(next));
    moves += " " + text;
    ++out.plies;
  }
  ++out.games;
}

}  // namespace

SelfPlayOutcome playSeries(int games, int baseMs, int incMs, int maxPlies) {
  const char* openings[] = {"", "e2e4 c7c5", "d2d4 g8f6 c2c4 e7e6", "e2e4 e7e5 g1f3 b8c6", "c2c4", "g1f3 d7d5"};
  Player a, b;
  SelfPlayOutcome out;
  for (int g = 0; g < games; ++g) {
    Player* players[2] = {g % 2 ? &b : &a, g % 2 ? &a : &b};
    playGame(players, baseMs, incMs, maxPlies, out, openings[g % 6]);
  }
  return out;
}

