// The XBoard front end (Chess Engine Communication Protocol, version 2). Unlike the
// UCI front end it keeps the whole game itself: the chain of positions, the clocks,
// the time control and the engine's colour, and a permanent engine thread that
// follows a small state machine to think, ponder and move on its own.
//
// Two threads share the object: the protocol thread reads standard input and runs
// the commands, the engine thread runs the searches. Everything below is guarded by
// engineMutex, which the engine thread never holds while it searches; the protocol
// thread holds it for the whole of each command, so commands never wait for a search
// to end by itself. Commands that stop a search wait (a moment) until it has returned,
// and "ping" until the engine thread has done what the commands before it asked.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "engine/options.h"
#include "engine/session.h"
#include "frontend/reporters.h"
#include "frontend/xboard_time.h"

namespace cecp {

enum Mode : int32_t { Normal = 0, Force = 1, Analyze = 2 };
enum EngineState : int32_t { Waiting = 0, Thinking = 1, Pondering = 2, Quit = 3 };
static_assert(std::atomic<EngineState>::is_always_lock_free);

class XBoard {
 public:
  // Builds the session with the start position, then starts the engine thread (Waiting).
  XBoard();
  // Shuts the engine thread down if that has not happened yet and frees the game.
  ~XBoard();
  XBoard(const XBoard&) = delete;
  XBoard& operator=(const XBoard&) = delete;

  // Reads commands until "quit" or the end of input; "ping" is answered once the
  // commands before it are done (a ponder search or an analysis goes on meanwhile).
  void loop(std::istream& in);
  // Runs one command line; false after "quit".
  bool dispatch(const std::string& line);
  // Ends the engine thread (state Quit, search stopped, thread joined). Idempotent.
  void shutdown();

 private:
  using Lock = std::unique_lock<std::mutex>;
  using Words = std::vector<std::string>;
  // One command line as the command handlers see it.
  struct Request {
    Lock& lock;
    const Words& words;
    const std::string& line;
  };

  // --- Commands (xboard.cpp, xboard_game.cpp, xboard_settings.cpp) ---
  void announceFeatures() const;
  void newGame(Lock& lock);
  void setVariant(Lock& lock, const Words& words);
  void userMove(Lock& lock, const std::string& text);
  void go();
  void enterForceMode(Lock& lock);
  void moveNow();
  void setEngineColor(Color color);
  void analyze();
  void setBoard(Lock& lock, const std::string& line);
  bool stepBack();
  void undo(int steps);
  void include(const Words& words);
  void setTime(const Words& words, bool own);
  void setLevel(const Words& words);
  void setMoveTime(const Words& words);
  void setDepth(const Words& words);
  void setNodeRate(const Words& words);
  void setMemory(Lock& lock, const Words& words);
  void setCores(Lock& lock, const Words& words);
  void setRating(Lock& lock, const Words& words);
  void setEgtPath(Lock& lock, const Words& words);
  void optionCommand(Lock& lock, const Words& words);
  // Sets an option; one that a running search reads is set with the engine thread held.
  void changeOption(Lock& lock, engine::OptionId id, const std::optional<std::string>& value);
  void printStatusLine() const;
  void answerPing(std::string line);

  // --- Engine thread (xboard_engine.cpp) ---
  void run();
  void thinkOnMove(Lock& lock);
  void ponder(Lock& lock);
  void finishMove(Move best, Value score, bool afterPonderHit);
  bool checkGameEnd(Value score);
  void answerDrawOffer(Value score);
  void playMove(Move move);
  // A request on the game's head as it stands: the time control, the book and what is searched.
  engine::SearchRequest searchRequest(bool ponder, int64_t start);
  TimeControlState timeControlState(bool ponder, int64_t start) const;
  void ponderHit();
  void stopPondering(Lock& lock);
  engine::SearchResult searchUnlocked(Lock& lock, engine::SearchRequest request);

  // --- Shared helpers ---
  // Clears the search's pondering (and result-holding) flag and sets its stop flag.
  void stopSearch() {
    session.stop();
    if (searching) searchStopped = true;
  }
  // Stops the running search and waits until it has returned and the engine thread has
  // dealt with its result, so that its last lines come before anything that follows.
  void stopAndWait(Lock& lock);
  // Whether the engine thread has done what the commands so far asked of it: it waits,
  // or runs a search that only a command ends (pondering, analysis, no limit at all).
  bool settled() const;
  // Stores a state the engine thread must act on and wakes it; never leaves Quit.
  void setState(EngineState state, const char* line);
  // Stops any running search and waits until the engine thread has left it; until the
  // command ends no new search starts, so the caller may change what searches read.
  void holdEngineThread(Lock& lock);
  // A change of the game: whatever a running search returns belongs to the old one.
  void gameChanged() { ++gameVersion; }
  engine::Game& game() { return session.game(); }
  const engine::Game& game() const { return session.game(); }
  const Position& head() const { return session.game().head(); }

  XBoardReporter reporter;
  // The search and the game: the game since "new" or "setboard", its head the position to move in.
  engine::Session session{reporter};
  std::unique_ptr<std::thread> engineThread;
  engine::SearchResult result;
  Move ponderMove = MOVE_NONE;
  Color engineColor = BLACK;
  // Milliseconds, as last reported by "time" and "otim"; nothing before the first report.
  std::optional<int64_t> clocks[2];
  Mode mode = Normal;
  int32_t increment = 0;
  int32_t movesPerSession = 0;
  int32_t moveTime = 0;
  int32_t depthLimit = 128;
  int32_t nodeRate = 0;  // "nps": nodes per second of the clock; 0: the clock is time
  std::condition_variable wakeUp;
  std::mutex engineMutex;
  std::atomic<EngineState> engineState{Waiting};
  std::atomic<bool> drawOffered{false};

  // Counts every change of the game: a result is played only into the game it was computed for.
  uint64_t gameVersion = 0;
  bool searching = false;       // the engine thread is inside a search
  bool searchStopped = false;   // a command (or "?" before its start) stopped the running search
  bool openEnded = false;       // the running search has no limit: it ends only when told to
  uint64_t searchesDone = 0;    // searches that have returned
  bool paused = false;          // a command has the engine thread held between searches
  bool moveNowPending = false;  // "?" came before the search it stops had started
  // A command changed a setting under the running search: its result is not played,
  // and the search runs again on the new setting with the time it has already spent.
  bool searchInterrupted = false;
  struct Resume {
    uint64_t gameVersion;
    int64_t start;
  };
  std::optional<Resume> resumed;  // the interrupted search's game and start
  int64_t ponderHitAt = 0;
  bool ponderAbandoned = false;  // "easy" ended the running ponder search
  // The engine thread has moved on: a search started or returned, or it goes to sleep.
  std::condition_variable engineProgress;
  // Moves given by "include" for the next search.
  std::vector<Move> includedMoves;
};

}  // namespace cecp
