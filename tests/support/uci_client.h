// A UCI GUI as the process tests play it: the engine binary after the handshake.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "support/engine_lines.h"
#include "support/engine_process.h"

namespace uci_client {

using namespace std::chrono_literals;

// The move of a closing "bestmove ..." line, or empty.
inline std::string bestMoveOf(const Lines& lines) {
  if (lines.empty() || !startsWith(lines.back(), "bestmove ")) return "";
  std::string rest = lines.back().substr(9);
  return rest.substr(0, rest.find(' '));
}

// An engine after "uci" on one search thread with a small table, then the `setup`
// lines (more options and the like), synchronised with "isready".
class UciEngine {
 public:
  explicit UciEngine(const Lines& setup = {}, std::string workDir = "") : engine_({}, std::move(workDir)) {
    send("uci");
    EXPECT_FALSE(engine_.readUntil("uciok").empty()) << "no uciok";
    send("setoption name Threads value 1");
    send("setoption name Hash value 16");
    for (const auto& line : setup) send(line);
    sync();
  }
  void send(const std::string& line) { engine_.send(line); }
  // Every line up to the answer to "isready".
  Lines sync() {
    send("isready");
    Lines lines = engine_.readUntil("readyok");
    EXPECT_FALSE(lines.empty()) << "no readyok";
    return lines;
  }
  // Lines up to the first that starts with prefix; empty when the timeout passes first.
  Lines until(const std::string& prefix, std::chrono::milliseconds t = 20s) { return engine_.readUntil(prefix, t); }
  std::optional<std::string> line(std::chrono::milliseconds t = 10s) { return engine_.readLine(t); }
  Lines readFor(std::chrono::milliseconds t) { return engine_.readFor(t); }
  // Sets the position (what follows "position ") and searches with the limits: the
  // lines up to bestmove, or none when the timeout passes first.
  Lines go(const std::string& position, const std::string& limits, std::chrono::milliseconds t = 20s) {
    send("position " + position);
    send("go " + limits);
    return until("bestmove", t);
  }
  EngineProcess& process() { return engine_; }

 private:
  EngineProcess engine_;
};

}  // namespace uci_client
