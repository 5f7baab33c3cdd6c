// Drives the built engine binary as a GUI does: writes lines to its standard input
// and reads its standard output line by line, every wait bounded by a timeout.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class EngineProcess {
 public:
  // With `withStderr` the engine's standard error arrives in the same line stream. A
  // non-zero addressSpaceMb limits the engine's address space, as a small machine would.
  explicit EngineProcess(std::vector<std::string> args = {}, std::string workDir = "", bool withStderr = false,
                         size_t addressSpaceMb = 0);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  void send(const std::string& line);
  // Closes the engine's standard input (end of input).
  void closeInput();

  // Next output line, or nothing when the timeout passes or the output ends.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads until a line starting with prefix arrives; returns every line read, that one last.
  // Empty when the timeout passes first.
  std::vector<std::string> readUntil(const std::string& prefix,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Every line that arrives within the given time.
  std::vector<std::string> readFor(std::chrono::milliseconds duration);

  pid_t pid() const { return pid_; }

  // Waits for the process to end; the exit code, or nothing on timeout or a signal.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
  bool eof_ = false;
  bool exited_ = false;
  int status_ = 0;
};
