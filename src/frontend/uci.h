// The UCI front end: reads the GUI's commands, sets up the session's game, runs each
// search on a thread of its own and prints its best move.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/session.h"
#include "frontend/reporters.h"

namespace uci {

class UCIInterface {
 public:
  UCIInterface();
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
  void setOptionCommand(const Tokens& tokens);
  void changeOption(const std::string& name, const std::optional<std::string>& value);
  void newGame();
  void setPosition(const Tokens& tokens);
  void go(const Tokens& tokens);
  void perftByMove(int depth);
  void engineThreadMain();
  void stopEngineThread();

  // Debug commands for a person or a tuning script.
  static bool isDebugCommand(const std::string& command);
  void runDebugCommand(const Tokens& tokens, const std::string& line);
  void debugPerft(const Tokens& tokens, bool divideToo);
  void debugBench(const std::string& line);
  void debugQscore(const Tokens& tokens);
  void debugSee(const Tokens& tokens);
  void debugTablebases();

  UCIReporter reporter;
  engine::Session session{reporter};
  std::unique_ptr<std::thread> engineThread;
  bool newGameSeen = false;
};

}  // namespace uci
