#include "frontend/uci.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "board/notation.h"
#include "engine/options.h"
#include "eval/evaluate.h"
#include "tools/perft.h"
#include "util/file.h"
#include "util/number.h"
#include "util/output.h"
#include "util/version.h"

namespace {

constexpr const char* SETTINGS_FILE = "quillfen.ini";

const char* fenErrorText(FenError why) {
  switch (why) {
    case FenError::KINGS: return "not one king of each colour";
    case FenError::PAWN_ON_BACK_RANK: return "a pawn on the first or last rank";
    case FenError::TOO_MANY_MEN: return "too many men";
    case FenError::IMPOSSIBLE_MATERIAL: return "more promoted pieces than missing pawns";
    case FenError::SIDE_TO_MOVE: return "no side to move";
    case FenError::OPPONENT_IN_CHECK: return "the side not to move is in check";
    // PLACEMENT ends up here. It is also the value setPosition() starts with, so a "position fen"
    // without any fields gets this text.
    default: return "not eight ranks of eight squares";
  }
}

}  // namespace

namespace uci {

UCIInterface::UCIInterface() = default;

UCIInterface::~UCIInterface() { stopEngineThread(); }

// Commands: uci isready setoption ucinewgame position go stop ponderhit quit,
// and the debug commands print perft divide bench eval qscore see dumpTT tb.
void UCIInterface::loop(std::istream& in) {
  // The console loop has already consumed the "uci" line that led here, so the first handshake is
  // sent without waiting for another.
  handshake();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!dispatch(line)) return;
  }
  // End of input: a GUI closing the pipe ends the engine, but never under a running search.
  stopEngineThread();
}

bool UCIInterface::dispatch(const std::string& line) {
  Tokens tokens = splitWords(line);
  if (tokens.empty()) return true;
  const std::string& command = tokens[0];
  if (command == "uci")
    handshake();
  else if (command == "isready") {
    engine::reapplyOptions(&session);
    std::cout << OutputSync::Lock << "readyok" << std::endl << OutputSync::Unlock;
  } else if (command == "setoption")
    setOptionCommand(tokens);
  else if (command == "ucinewgame")
    newGame();
  else if (command == "position")
    setPosition(tokens);
  else if (command == "go")
    go(tokens);
  else if (command == "stop") {
    printInfo("Trying to stop...");
    stopEngineThread();
  } else if (command == "ponderhit") {
    session.ponderHit();
  } else if (command == "quit") {
    stopEngineThread();
    return false;
  } else if (isDebugCommand(command)) {
    // Debug commands read and write the game position: never beside a running search.
    stopEngineThread();
    runDebugCommand(tokens, line);
  }
  return true;
}

bool UCIInterface::isDebugCommand(const std::string& command) {
  // A word added here also needs a branch in runDebugCommand(); without one it would stop the
  // search and do nothing else.
  for (const char* word : {"print", "perft", "divide", "bench", "eval", "qscore", "see", "dumpTT", "tb"})
    if (command == word) return true;
  return false;
}

void UCIInterface::runDebugCommand(const Tokens& tokens, const std::string& line) {
  const std::string& command = tokens[0];
  if (command == "print") {
    std::cout << session.game().head().print() << std::endl;
  } else if (command == "perft")
    debugPerft(tokens, false);
  else if (command == "divide")
    debugPerft(tokens, true);
  else if (command == "bench")
    debugBench(line);
  else if (command == "eval") {
    std::cout << printEvaluation(session.game().head()) << std::endl;
  } else if (command == "qscore")
    debugQscore(tokens);
  else if (command == "see")
    debugSee(tokens);
  else if (command == "dumpTT")
    session.dumpTable(tokens.size() > 1 ? tokens[1] : "dumpTT.dat");
  else if (command == "tb")
    debugTablebases();
}

void UCIInterface::handshake() {
  std::cout << OutputSync::Lock << "id name " << engineName() << std::endl << OutputSync::Unlock;
  std::cout << OutputSync::Lock << "id author Varnholt" << std::endl << OutputSync::Unlock;
  applySettingsFile();
  settings::listUci();
  std::cout << OutputSync::Lock << "uciok" << std::endl << OutputSync::Unlock;
}

// quillfen.ini: name=value lines, ";" comments; only registered names are applied.
// Anything under the name but a regular file (a FIFO would never end its first read)
// is reported and skipped, and so is what lies past the first megabyte.
void UCIInterface::applySettingsFile() {
  constexpr size_t MAX_SETTINGS_BYTES = 1 << 20;
  const RegularFile file(SETTINGS_FILE);
  if (!file.isOpen()) {
    if (!file.missing()) printInfo(std::string(SETTINGS_FILE) + " ignored: " + file.error());
    return;
  }
  if (file.size() > MAX_SETTINGS_BYTES) printInfo(std::string(SETTINGS_FILE) + " is read up to its first megabyte");
  std::istringstream text(file.read(MAX_SETTINGS_BYTES));
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (const engine::OptionRow* row = engine::findRow(line.substr(0, eq)))
      changeOption(row->name, line.substr(eq + 1));
  }
}

// "setoption name <id> [value <x>]": the name may have several words and any case; the
// value is the rest of the line after "value", blanks as given.
void UCIInterface::setOptionCommand(const Tokens& tokens) {
  if (tokens.size() < 3 || tokens[1] != "name") return;
  size_t at = 2;
  std::string given;
  for (; at < tokens.size() && tokens[at] != "value"; ++at)
    if (!tokens[at].empty()) given += (given.empty() ? "" : " ") + tokens[at];
  if (given.empty()) return;
  const engine::OptionRow* row = engine::findRow(given);
  if (!row) {
    printInfo("No such option: " + echo(given));
    return;
  }
  std::optional<std::string> value;
  for (size_t i = at + 1; i < tokens.size(); ++i) value = (i > at + 1 ? *value + " " : "") + tokens[i];
  changeOption(row->name, value);
}

void UCIInterface::changeOption(const std::string& name, const std::optional<std::string>& value) {
  // An option that replaces what a running search reads (the table, the castling rules)
  // stops the search first rather than pulling the data away under it.
  engine::changeOption(&session, name, value, [this](const engine::OptionRow& row) {
    if (row.timing == engine::Timing::STOP_FIRST) stopEngineThread();
  });
}

void UCIInterface::newGame() {
  newGameSeen = true;
  stopEngineThread();
  session.newGame();
}

// "position startpos|fen <fields> [moves ...]". A FEN the board refuses keeps the
// game as it was; moves are applied up to the first one that is not legal.
void UCIInterface::setPosition(const Tokens& tokens) {
  if (!newGameSeen) newGame();
  // A new game position changes the process-wide castling configuration that a running
  // search reads: the search (finished or not, GUIs send "stop" first) is joined before.
  stopEngineThread();
  if (tokens.size() < 2) return;

  engine::Game& game = session.game();
  size_t next = 2;
  if (tokens[1] == "startpos") {
    game.restart();
  } else if (tokens[1] == "fen") {
    std::string fen;
    for (; next < tokens.size() && tokens[next] != "moves"; ++next) fen += (fen.empty() ? "" : " ") + tokens[next];
    FenError why = FenError::PLACEMENT;
    if (fen.empty() || !game.setFromFEN(fen, &why)) {
      printInfo("FEN refused (" + std::string(fenErrorText(why)) + "), position unchanged: " + echo(fen));
      return;
    }
  } else {
    // Unknown sub-command: the game is cleared; a later "go" searches the start position.
    game.clear();
    return;
  }

  if (next < tokens.size() && tokens[next] == "moves") {
    for (size_t i = next + 1; i < tokens.size(); ++i) {
      if (tokens[i].empty()) continue;
      Move m = legalMoveFromText(tokens[i], game.head());
      if (!m) {
        printInfo("Illegal move " + echo(tokens[i]) + ", moves after it ignored");
        break;
      }
      game.play(m);
    }
  }
}

void UCIInterface::go(const Tokens& tokens) {
  SearchLimits limits{.movesToGo = 30, .start = currentTime()};
  stopEngineThread();
  const Position& pos = session.game().head();
  std::vector<Move> searchMoves;

  const bool white = pos.sideToMove == WHITE;
  bool infinite = false, inSearchMoves = false;
  auto value = [&](size_t& i, auto& out) {
    // A keyword takes the next token only when it is a number; otherwise the keyword is ignored.
    if (i + 1 < tokens.size() && parseNumber(tokens[i + 1], out)) return ++i, true;
    return false;
  };
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    bool keyword = true;
    if (t == (white ? "wtime" : "btime"))
      limits.clockGiven |= value(i, limits.time);
    else if (t == (white ? "winc" : "binc"))
      limits.clockGiven |= value(i, limits.increment);
    else if (t == (white ? "btime" : "wtime") || t == (white ? "binc" : "winc")) {
      int ignored;
      limits.clockGiven |= value(i, ignored);
    } else if (t == "depth")
      value(i, limits.depth);
    else if (t == "nodes")
      value(i, limits.nodes);
    else if (t == "movestogo")
      value(i, limits.movesToGo);
    else if (t == "movetime") {
      int fixed;
      size_t before = i;
      value(i, fixed);
      if (i != before) {
        limits.time = fixed;
        limits.movesToGo = 1;
        limits.mode = TIME_FIXED;
      }
    } else if (t == "ponder")
      limits.ponder = true;
    else if (t == "infinite") {
      limits.time = INT32_MAX;
      limits.movesToGo = 1;
      limits.mode = TIME_INFINITE;
      infinite = true;
    } else if (t == "searchmoves")
      inSearchMoves = true;
    else if (t == "mate")
      value(i, limits.mate);
    else if (t == "perft" && i == 1) {
      int depth;
      if (value(i, depth)) return perftByMove(depth);
    } else
      keyword = false;
    if (keyword && t != "searchmoves") inSearchMoves = false;
    if (!keyword && inSearchMoves) {
      if (Move m = legalMoveFromText(t, pos))
        searchMoves.push_back(m);
      else if (!t.empty())
        printInfo("Illegal search move " + echo(t) + " ignored");
    }
  }
  limits.time = std::max(limits.time, 0);
  limits.increment = std::max(limits.increment, 0);
  limits.movesToGo = std::max(limits.movesToGo, 0);
  limits.depth = std::clamp(limits.depth, 0, 128);
  limits.nodes = std::max<int64_t>(limits.nodes, 0);
  limits.mate = std::max(limits.mate, 0);
  if (limits.mode == TIME_CLOCK && !limits.clockGiven && limits.nodes < UNLIMITED) limits.mode = TIME_NODES;

  session.prepare(
      {.limits = limits, .ponder = limits.ponder, .holdResult = infinite, .searchMoves = std::move(searchMoves)});
  engineThread = std::make_unique<std::thread>(&UCIInterface::engineThreadMain, this);
}

// "go perft N": the count of each root move, a blank line and the total; no best move.
void UCIInterface::perftByMove(int depth) {
  Position& pos = session.game().head();
  const uint64_t total = ::perftByMove(pos, depth, [](Move move, uint64_t count, const Position&) {
    std::cout << OutputSync::Lock << moveToText(move) << ": " << count << std::endl << OutputSync::Unlock;
  });
  std::cout << OutputSync::Lock << '\n' << "Nodes searched: " << total << std::endl << OutputSync::Unlock;
}

void UCIInterface::engineThreadMain() {
  const engine::SearchResult result = session.think();
  std::string line = "bestmove " + (result.best ? moveToText(result.best) : std::string("0000"));
  if (result.ponder && session.ponderOn()) line += " ponder " + moveToText(result.ponder);
  std::cout << OutputSync::Lock << line << std::endl << OutputSync::Unlock;
  session.finishSearch();
}

void UCIInterface::stopEngineThread() {
  session.stop();
  if (engineThread) {
    if (engineThread->joinable())
      engineThread->join();
    else
      printInfo("Can't stop Engine Thread!");
    engineThread.reset();
  }
  session.finishSearch();
}

}  // namespace uci
