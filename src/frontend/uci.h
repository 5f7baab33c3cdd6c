// The UCI front end: reads the GUI's commands, keeps the game as a chain of
// positions, runs each search on an engine thread and prints its best move.
#pragma once

#include <atomic>
#include <istream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "search/search.h"

namespace settings {
class Option;
}

class UCIInterface {
 public:
  explicit UCIInterface(Search* engine_) : engine(engine_) {}
  ~UCIInterface();
  UCIInterface(const UCIInterface&) = delete;
  UCIInterface& operator=(const UCIInterface&) = delete;

  // Answers the handshake, then dispatches every input line until "quit" or the end of input.
  void loop(std::istream& in);
  // Handles one line; false after "quit".
  bool dispatch(const std::string& line);

 private:
  using Tokens = std::vector<std::string>;

  void handshake();
  void applySettingsFile();
  void setOption(const Tokens& tokens);
  void applyOption(settings::Option& option, const Tokens& tokens);
  void newGame();
  void setPosition(const Tokens& tokens);
  void go(const Tokens& tokens);
  void engineThreadMain();
  void stopEngineThread();
  Position& currentPosition();
  void copyOverhead();
  void releaseChains();

  // Debug commands for a person or a tuning script.
  static bool isDebugCommand(const std::string& command);
  void runDebugCommand(const Tokens& tokens, const std::string& line);
  void debugPerft(const Tokens& tokens, bool divideToo);
  void debugBench(const std::string& line);
  void debugQscore(const Tokens& tokens);
  void debugSee(const Tokens& tokens);
  void debugDumpTT(const Tokens& tokens);
  void debugTablebases();

  Search* engine;
  Position* position = nullptr;  // newest position of the game chain
  std::unique_ptr<std::thread> engineThread;
  std::atomic<bool> ponderEnabled{false};  // read by the engine thread when it prints
  bool newGameSeen = false;
  // Game chains replaced while a search may still read them; freed after the join.
  std::vector<Position*> retiredChains;
  Position* searchedPosition = nullptr;
};
