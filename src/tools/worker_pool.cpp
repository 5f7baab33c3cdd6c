#include "tools/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A result travels as one line of numbers: job, terminal, score, depth, nodes, then
// the moves of the variation.
std::string encodeResult(size_t job, const PositionAnalysis& r) {
  std::ostringstream out;
  out << job << ' ' << r.terminal << ' ' << r.score << ' ' << r.depth << ' ' << r.nodes;
  for (Move m : r.pv) out << ' ' << m;
  out << '\n';
  return out.str();
}

bool decodeResult(const std::string& text, int& job, PositionAnalysis& r) {
  std::istringstream in(text);
  if (!(in >> job >> r.terminal >> r.score >> r.depth >> r.nodes)) return false;
  for (unsigned m; in >> m;) r.pv.push_back(Move(m));
  return true;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// A worker: job numbers in, result lines out, until its input ends.
[[noreturn]] void workerMain(int in, int out, size_t jobs, const std::function<PositionAnalysis(size_t)>& analyse) {
  FILE* input = fdopen(in, "r");
  char buffer[64];
  while (input && std::fgets(buffer, sizeof buffer, input)) {
    const int job = std::atoi(buffer);
    if (job < 0 || size_t(job) >= jobs) break;
    if (!writeAll(out, encodeResult(size_t(job), analyse(size_t(job))))) break;
  }
  // Not exit(): the parent's buffers and handlers, copied by fork, are not the worker's.
  _exit(0);
}

struct Worker {
  pid_t pid = -1;
  int toWorker = -1, fromWorker = -1;
  std::string pending;  // result text not yet ended by a line break
  int busy = 0;         // jobs sent and not yet answered
};

// Forks the workers, each with its two pipes; false when a pipe or a process could
// not be made.
bool startWorkers(std::vector<Worker>& workers, size_t jobs, const std::function<PositionAnalysis(size_t)>& analyse) {
  // What is buffered now would otherwise be written again by every worker.
  std::cout.flush();
  std::cerr.flush();
  for (Worker& w : workers) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return false;
    w.pid = fork();
    if (w.pid < 0) return false;
    if (w.pid == 0) {
      // The search's diagnostics go nowhere; results travel through the pipe.
      int devNull = open("/dev/null", O_WRONLY);
      if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
      close(down[1]);
      close(up[0]);
      // Holding another worker's pipe end would keep that worker from seeing its input end.
      for (const Worker& other : workers)
        if (&other != &w && other.pid > 0) {
          close(other.toWorker);
          close(other.fromWorker);
        }
      workerMain(down[0], up[1], jobs, analyse);
    }
    close(down[0]);
    close(up[1]);
    w.toWorker = down[1];
    w.fromWorker = up[0];
  }
  return true;
}

}  // namespace

bool runWorkers(int workerCount, size_t jobs, const std::function<PositionAnalysis(size_t job)>& analyse,
                const ResultSink& sink) {
  // A worker that has died makes writing to its pipe fail instead of ending the analyser.
  signal(SIGPIPE, SIG_IGN);
  std::vector<Worker> workers(std::min<size_t>(size_t(workerCount), std::max<size_t>(jobs, 1)));
  if (!startWorkers(workers, jobs, analyse)) return false;

  size_t next = 0, done = 0;
  bool ok = true;
  auto feed = [&](Worker& w) {
    if (next < jobs) {
      ok &= writeAll(w.toWorker, std::to_string(next++) + "\n");  // fails when the worker is gone
      ++w.busy;
    } else if (w.toWorker >= 0) {
      close(w.toWorker);  // no more work: the worker ends
      w.toWorker = -1;
    }
  };
  for (Worker& w : workers) feed(w);
  while (done < jobs && ok) {
    if (std::none_of(workers.begin(), workers.end(), [](const Worker& w) { return w.fromWorker >= 0; })) break;
    std::vector<pollfd> fds;
    for (const Worker& w : workers) fds.push_back({w.fromWorker, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < workers.size(); ++i) {
      Worker& w = workers[i];
      if (w.fromWorker < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(w.fromWorker, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        close(w.fromWorker);
        w.fromWorker = -1;
        if (w.busy > 0) ok = false;  // the worker died with a job in hand
        continue;
      }
      // A result may come in pieces, or several in one read.
      w.pending.append(buffer, size_t(n));
      for (size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
        int job = -1;
        PositionAnalysis r;
        if (!decodeResult(w.pending.substr(0, end), job, r) || job < 0 || size_t(job) >= jobs)
          ok = false;
        else {
          ++done;
          --w.busy;
          ok &= sink(size_t(job), std::move(r));
          if (ok) feed(w);
        }
        w.pending.erase(0, end + 1);
      }
    }
  }
  for (Worker& w : workers) {
    if (!ok) kill(w.pid, SIGTERM);  // what the others still search is of no use now
    if (w.toWorker >= 0) close(w.toWorker);
    if (w.fromWorker >= 0) close(w.fromWorker);
    int status = 0;
    waitpid(w.pid, &status, 0);
  }
  return ok && done == jobs;
}
