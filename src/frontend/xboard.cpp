// The XBoard object's life, its command loop and dispatch, and the helpers that keep
// the protocol thread and the engine thread apart.
#include "frontend/xboard.h"

#include <iostream>
#include <string_view>
#include <utility>

#include "board/notation.h"
#include "util/output.h"
#include "util/version.h"

namespace cecp {

XBoard::XBoard() {
  game().head();  // the start position
  std::cout << OutputSync::Lock << "# Waiting (constructor)" << std::endl << OutputSync::Unlock;
  engineThread = std::make_unique<std::thread>(&XBoard::run, this);
}

XBoard::~XBoard() { shutdown(); }

void XBoard::loop(std::istream& in) {
  reporter.setPost(true);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 4, "ping") == 0) {
      answerPing(std::move(line));
      continue;
    }
    if (!dispatch(line)) return;
  }
}

// Commands: protover new variant usermove go force exit ? analyze playother draw time
// otim level st sd nps setboard undo remove hard easy post nopost include memory cores
// option rating egtpath quit, and "." (the analysis status). A bare move is taken as
// "usermove"; anything else is ignored.
bool XBoard::dispatch(const std::string& line) {
  Words words = splitWords(line);
  if (words.empty()) return true;
  const std::string& command = words[0];
  if (command == "quit") {
    shutdown();
    return false;
  }
  if (!line.empty() && line[0] == '.') {
    printStatusLine();
    return true;
  }

  Lock lock(engineMutex);
  if (engineState == Quit) return true;
  using Handler = void (*)(XBoard&, Request&);
  static const std::pair<std::string_view, Handler> COMMANDS[] = {
      {"protover", [](XBoard& x, Request&) { x.announceFeatures(); }},
      {"new", [](XBoard& x, Request& r) { x.newGame(r.lock); }},
      {"variant", [](XBoard& x, Request& r) { x.setVariant(r.lock, r.words); }},
      // Exactly one move: without one, or with more words, the line is malformed and ignored.
      {"usermove",
       [](XBoard& x, Request& r) {
         if (r.words.size() == 2) x.userMove(r.lock, r.words[1]);
       }},
      {"go", [](XBoard& x, Request&) { x.go(); }},
      {"force", [](XBoard& x, Request& r) { x.enterForceMode(r.lock); }},
      {"exit", [](XBoard& x, Request& r) { x.enterForceMode(r.lock); }},
      {"?", [](XBoard& x, Request&) { x.moveNow(); }},
      {"analyze", [](XBoard& x, Request&) { x.analyze(); }},
      {"playother", [](XBoard& x, Request&) { x.setEngineColor(opponent(x.engineColor)); }},
      {"draw", [](XBoard& x, Request&) { x.drawOffered = true; }},
      {"time", [](XBoard& x, Request& r) { x.setTime(r.words, true); }},
      {"otim", [](XBoard& x, Request& r) { x.setTime(r.words, false); }},
      {"level", [](XBoard& x, Request& r) { x.setLevel(r.words); }},
      {"st", [](XBoard& x, Request& r) { x.setMoveTime(r.words); }},
      {"sd", [](XBoard& x, Request& r) { x.setDepth(r.words); }},
      {"nps", [](XBoard& x, Request& r) { x.setNodeRate(r.words); }},
      {"setboard", [](XBoard& x, Request& r) { x.setBoard(r.lock, r.line); }},
      {"undo", [](XBoard& x, Request&) { x.undo(1); }},
      {"remove", [](XBoard& x, Request&) { x.undo(2); }},
      {"hard", [](XBoard& x, Request&) { x.session.setPonder(true); }},
      {"easy", [](XBoard& x, Request& r) { x.stopPondering(r.lock); }},
      {"post", [](XBoard& x, Request&) { x.reporter.setPost(true); }},
      {"nopost", [](XBoard& x, Request&) { x.reporter.setPost(false); }},
      {"include", [](XBoard& x, Request& r) { x.include(r.words); }},
      {"memory", [](XBoard& x, Request& r) { x.setMemory(r.lock, r.words); }},
      {"cores", [](XBoard& x, Request& r) { x.setCores(r.lock, r.words); }},
      {"option", [](XBoard& x, Request& r) { x.optionCommand(r.lock, r.words); }},
      {"rating", [](XBoard& x, Request& r) { x.setRating(r.lock, r.words); }},
      {"egtpath", [](XBoard& x, Request& r) { x.setEgtPath(r.lock, r.words); }},
  };
  Request request{lock, words, line};
  bool known = false;
  for (const auto& [word, handler] : COMMANDS) {
    if (command != word) continue;
    handler(*this, request);
    known = true;
    break;
  }
  // A move without "usermove", as older clients send it.
  if (!known && words.size() == 1 && xboardTextToMove(command, head())) userMove(lock, command);

  if (paused) {
    paused = false;
    wakeUp.notify_all();
  }
  if (!searching) game().releaseRetired();
  return true;
}

void XBoard::shutdown() {
  {
    Lock lock(engineMutex);
    engineState = Quit;
    wakeUp.notify_all();
    stopSearch();
  }
  if (!engineThread) return;
  if (engineThread->joinable())
    engineThread->join();
  else
    std::cout << OutputSync::Lock << "info string Can't stop Engine Thread!" << std::endl << OutputSync::Unlock;
  engineThread.reset();
  session.finishSearch();
}

void XBoard::announceFeatures() const {
  auto feature = [](const std::string& text) {
    std::cout << OutputSync::Lock << "feature " << text << std::endl << OutputSync::Unlock;
  };
  feature("ping=1 setboard=1 usermove=1 time=1 draw=1 sigint=0 sigterm=0 reuse=1 nps=1 myname=\"" + engineName() +
          "\" variants=\"normal,fischerandom\" colors=0 ics=1 name=1 include=1 memory=1 smp=1 name=1 egt=\"syzygy\"");
  for (const engine::OptionRow& row : engine::optionRows()) {
    if (row.xboard != engine::XBoardUse::ANNOUNCED) continue;
    std::string option = row.name;
    switch (row.type) {
      case settings::Button: option += " -button"; break;
      case settings::Check: option += std::string(" -check ") + (engine::boolOption(row.id) ? "1" : "0"); break;
      case settings::Spin:
        option += " -spin " + std::to_string(engine::intOption(row.id)) + " " + std::to_string(row.min) + " " +
                  std::to_string(row.max);
        break;
      case settings::String: option += " -file " + engine::stringOption(row.id); break;
    }
    feature("option=\"" + option + "\"");
  }
  feature("done=1");
}

// "pong" tells the GUI that everything before "ping" is done: a move being thought
// about has been played, a stopped search has printed its last line. A ponder search,
// an analysis or a search without any limit goes on: it does not hold the answer.
void XBoard::answerPing(std::string line) {
  Lock lock(engineMutex);
  engineProgress.wait(lock, [this] { return settled(); });
  line[1] = 'o';
  std::cout << OutputSync::Lock << printable(line) << std::endl << OutputSync::Unlock;
}

bool XBoard::settled() const {
  if (engineState == Quit) return true;
  if (!searching) return engineState == Waiting;
  return !searchStopped && (engineState == Pondering || mode == Analyze || openEnded);
}

void XBoard::stopAndWait(Lock& lock) {
  stopSearch();
  if (!searching) return;
  const uint64_t running = searchesDone;
  // The engine thread gives the lock up only to sleep or to search again: once the
  // stopped search has returned, the lock comes back after its result is dealt with.
  engineProgress.wait(lock, [&] { return searchesDone != running; });
}

// The status of the analysis running now; nothing outside an analysis.
void XBoard::printStatusLine() const {
  if (mode != Analyze) return;
  const std::string status = reporter.statusLine();
  if (!status.empty()) std::cout << OutputSync::Lock << status << std::endl << OutputSync::Unlock;
}

// The search running now ends (a move being thought about is not played).
void XBoard::enterForceMode(Lock& lock) {
  mode = Force;
  stopAndWait(lock);
}

void XBoard::setEngineColor(Color color) {
  // "time" always reports the engine's clock and "otim" the opponent's, whichever
  // colour the engine had when they came: the two go with the colours.
  if (color != engineColor) std::swap(clocks[WHITE], clocks[BLACK]);
  engineColor = color;
}

void XBoard::moveNow() {
  stopSearch();
  // Before its search has started the engine thread would clear the stop flag.
  if (engineState == Thinking && !searching) moveNowPending = true;
}

// Pondering off; a ponder search running now ends at once (the game goes on).
void XBoard::stopPondering(Lock& lock) {
  session.setPonder(false);
  if (engineState != Pondering) return;
  setState(Waiting, "# Waiting (easy)");
  ponderAbandoned = true;  // its cut-short result answers no move that follows
  stopAndWait(lock);
}

void XBoard::setState(EngineState state, const char* line) {
  if (engineState == Quit) return;
  engineState = state;
  if (line) std::cout << OutputSync::Lock << line << std::endl << OutputSync::Unlock;
  if (state != Waiting) wakeUp.notify_all();
}

void XBoard::holdEngineThread(Lock& lock) {
  paused = true;
  // The search stops for the change, not to move: its result is dropped and it runs
  // again. One already stopped ("?", or at its own end) keeps its result.
  if (searching && engineState == Thinking && !session.stopping()) searchInterrupted = true;
  stopSearch();
  engineProgress.wait(lock, [this] { return !searching; });
}

}  // namespace cecp
