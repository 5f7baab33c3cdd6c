// An XBoard GUI as the process tests play it: the engine binary after "protover 2",
// and the game as the GUI keeps it to check the engine's moves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "support/board_test_util.h"
#include "support/engine_lines.h"
#include "support/engine_process.h"
#include "util/output.h"

namespace xboard_client {

using namespace std::chrono_literals;

// Index of the first line equal to `line`, or the number of lines.
inline size_t indexOf(const Lines& lines, const std::string& line) {
  return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

inline std::string last(const Lines& lines) { return lines.empty() ? "" : lines.back(); }

// The move of the last "move ..." line, or empty.
inline std::string moveIn(const Lines& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (startsWith(*it, "move ")) return it->substr(5);
  return "";
}

// Words of a thinking line ("depth score time nodes pv..." and a bound mark), empty for other lines.
inline Lines thinkingWords(const std::string& line) {
  if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return {};
  Lines words = splitWords(line);
  if (words.size() < 5) return {};
  if (words.back().back() == '!' || words.back().back() == '?') words.back().pop_back();
  return words;
}

// The game as the GUI keeps it: checks the engine's moves and finds replies.
class Board {
 public:
  explicit Board(const char* fen = Position::START_FEN) { game_.emplace_back(fen); }
  // Plays a move in XBoard notation; false when it is not legal.
  bool play(const std::string& text) {
    Position& last = game_.back();
    Move m = xboardTextToMove(text, last);
    std::vector<std::string> legal = legalMoveTexts(last);
    if (!m || std::find(legal.begin(), legal.end(), moveToText(m)) == legal.end()) return false;
    game_.emplace_back(&last);
    game_.back().makeMove(m);
    return true;
  }
  std::vector<std::string> legal() const { return legalMoveTexts(game_.back()); }

 private:
  std::deque<Position> game_;
};

// An engine in XBoard mode after "protover 2", on one search thread with a small table.
class XBoardEngine {
 public:
  XBoardEngine() {
    engine_.send("xboard");
    engine_.send("protover 2");
    features = engine_.readUntil("feature done=1");
    send("cores 1");
    send("memory 16");
    sync();
  }
  void send(const std::string& line) { engine_.send(line); }
  // Every line up to the answer to a fresh ping.
  Lines sync(std::chrono::milliseconds t = 20s) {
    const std::string n = std::to_string(++pings_);
    send("ping " + n);
    Lines lines = engine_.readUntil("pong " + n, t);
    EXPECT_FALSE(lines.empty()) << "no pong " << n;
    return lines;
  }
  Lines until(const std::string& prefix, std::chrono::milliseconds t = 20s) {
    Lines lines = engine_.readUntil(prefix, t);
    EXPECT_FALSE(lines.empty()) << "no line starting with " << prefix;
    return lines;
  }
  // Lines up to the engine's move; its move is checked against the board and played on it.
  Lines untilMove(Board& board, std::chrono::milliseconds t = 20s) {
    Lines lines = until("move ", t);
    EXPECT_TRUE(board.play(moveIn(lines))) << "illegal move " << moveIn(lines);
    return lines;
  }
  EngineProcess& process() { return engine_; }

  Lines features;

 private:
  EngineProcess engine_;
  int pings_ = 0;
};

}  // namespace xboard_client
