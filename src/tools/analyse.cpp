#include "tools/analyse.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "board/castling.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/san.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "engine/session.h"
#include "eval/pawns.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "settings/options.h"
#include "tools/analyse_input.h"
#include "tools/annotated_pgn.h"
#include "tools/epd.h"
#include "tools/eval_graph.h"
#include "tools/game_over.h"
#include "tools/pgn.h"
#include "util/number.h"
#include "util/text.h"
#include "util/version.h"

namespace {

constexpr const char* USAGE =
    "Usage: quillfen analyse FILE [OPTION]...\n"
    "Searches every position of FILE (the position after each move of the games of a\n"
    "PGN file, or each line of an EPD file) on one thread per worker process.\n"
    "\n"
    "  --nodes N       nodes per position (default 1000000)\n"
    "  --depth D       depth per position (instead of, or as well as, a node count)\n"
    "  --jobs N        worker processes side by side (default 1)\n"
    "  --hash MB       transposition table of each worker (default 16)\n"
    "  --format F      pgn or epd (default: pgn for a .pgn file, else epd)\n"
    "  --output FILE   the annotated PGN or the EPD lines (default: standard output)\n"
    "  --svg FILE      the evaluation graph of a PGN's games (default: none)\n"
    "  --part K/N      only the K-th of N equal runs of games or lines, so that N jobs\n"
    "                  (on other machines) share a file: their outputs, joined in order\n"
    "                  of K, are the output of the whole file\n"
    "  --quiet         no progress lines on standard error\n"
    "\n"
    "Every problem is named on standard error. A game with an illegal move is\n"
    "analysed up to it and comes back whole, with a comment where the analysis\n"
    "stopped; an EPD line that is no position comes back as written, with an\n"
    "error operation.\n"
    "\n"
    "Exit status: 0 every game or line analysed; 1 the output is written, but\n"
    "some games or lines were not analysed (in full); 2 bad arguments, an input\n"
    "that is missing, empty, a directory or no PGN or EPD file, an output that\n"
    "could not be written, or a worker that failed.\n";

struct Options {
  std::string input;
  int64_t nodes = 0;
  int depth = 0;
  int jobs = 1;
  int hashMb = 16;
  std::string format;
  std::string output = "-";
  std::string svg;
  int part = 1, parts = 1;
  bool quiet = false;
};

// One line of play to analyse: a start position and the moves made from it.
struct Line {
  std::string fen;
  bool chess960 = false;
  std::vector<Move> moves;
  std::vector<std::string> san;
  std::string stop;  // why the moves after these are not analysed, or empty
};

struct Job {
  int line;
  int ply;  // moves of the line made before the searched position
};

struct Result {
  bool terminal = false;  // the game is over by the rules: its result, not searched
  int score = 0;          // side to move's view
  int depth = 0;
  uint64_t nodes = 0;
  std::vector<Move> pv;
};

bool readNumber(const std::string& text, int64_t& out, int64_t min, int64_t max) {
  int64_t value = 0;
  if (!parseNumber(text, value) || value < min || value > max) return false;
  out = value;
  return true;
}

std::optional<Options> parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    int64_t n = 0;
    if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--part" && hasValue) {
      const std::string& value = args[++i];
      const size_t slash = value.find('/');
      int64_t k = 0, total = 0;
      if (slash == std::string::npos || !readNumber(value.substr(slash + 1), total, 1, 1 << 20) ||
          !readNumber(value.substr(0, slash), k, 1, total)) {
        std::cerr << "analyse: --part takes K/N with 1 <= K <= N\n";
        return std::nullopt;
      }
      o.part = int(k);
      o.parts = int(total);
    } else if (a == "--nodes" && hasValue && readNumber(args[++i], n, 1, INT64_MAX / 2)) {
      o.nodes = n;
    } else if (a == "--depth" && hasValue && readNumber(args[++i], n, 1, 127)) {
      o.depth = int(n);
    } else if (a == "--jobs" && hasValue && readNumber(args[++i], n, 1, 256)) {
      o.jobs = int(n);
    } else if (a == "--hash" && hasValue && readNumber(args[++i], n, 1, 16384)) {
      o.hashMb = int(n);
    } else if (a == "--format" && hasValue && (args[i + 1] == "pgn" || args[i + 1] == "epd")) {
      o.format = args[++i];
    } else if (a == "--output" && hasValue) {
      o.output = args[++i];
    } else if (a == "--svg" && hasValue) {
      o.svg = args[++i];
    } else if (o.input.empty() && !a.empty() && a[0] != '-') {
      o.input = a;
    } else {
      std::cerr << "analyse: bad argument " << a << "\n";
      return std::nullopt;
    }
  }
  if (o.input.empty()) return std::nullopt;
  if (o.nodes == 0 && o.depth == 0) o.nodes = 1000000;
  if (o.format.empty()) {
    const bool pgn = o.input.size() >= 4 &&
                     (o.input.substr(o.input.size() - 4) == ".pgn" || o.input.substr(o.input.size() - 4) == ".PGN");
    o.format = pgn ? "pgn" : "epd";
  }
  return o;
}

// Sets up the line's start position; false when the FEN is refused.
bool setStart(Position& position, const Line& line) {
  chess960 = line.chess960;
  return position.setFromFEN(line.fen);
}

// The positions of a line up to `ply`, each linked to its predecessor, so that the
// search sees the game's repetitions.
class Chain {
 public:
  Chain(const Line& line, int ply) {
    positions_.emplace_back();
    setStart(positions_.back(), line);
    for (int i = 0; i < ply; ++i) {
      positions_.emplace_back(&positions_.back());
      positions_.back().makeMove(line.moves[size_t(i)]);
      ++historyPlies;
    }
  }
  Position& head() { return positions_.back(); }

 private:
  std::deque<Position> positions_;
};

Result analysePosition(const Line& line, int ply, const Options& o) {
  Chain chain(line, ply);
  Position& position = chain.head();
  Result r;
  if (const GameOver over = gameOver(position); over != GameOver::NO) {
    r.terminal = true;
    r.score = over == GameOver::CHECKMATE ? -VALUE_MATE : 0;
    return r;
  }
  // Every position starts from empty tables, so that its result does not depend on
  // which positions the same worker searched before.
  transpositionTable.clear();
  clearPawnCache();
  engine::MessageReporter reporter;
  auto search = std::make_unique<Search>();
  search->reporter = &reporter;
  search->newGameReset();
  SearchLimits limits{.mode = o.nodes ? TIME_NODES : TIME_DEPTH, .depth = o.depth ? o.depth : 128};
  if (o.nodes) limits.nodes = o.nodes;
  search->timeManager.initialise(limits);
  const ValuedMove best = search->think(position);
  r.score = scoreOf(best);
  r.depth = search->iterationDepth;
  r.nodes = search->totalNodes();
  // The searched line, continued from the table as the search's own output does.
  Move pv[MAX_PLY + 1];
  const int length = search->principalVariation(pv, std::max(r.depth, 1));
  r.pv.assign(pv, pv + length);
  if (r.pv.empty() || r.pv[0] != moveOf(best)) r.pv.assign(1, moveOf(best));
  return r;
}

std::string encodeResult(int job, const Result& r) {
  std::ostringstream out;
  out << job << ' ' << r.terminal << ' ' << r.score << ' ' << r.depth << ' ' << r.nodes;
  for (Move m : r.pv) out << ' ' << m;
  out << '\n';
  return out.str();
}

bool decodeResult(const std::string& text, int& job, Result& r) {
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
[[noreturn]] void workerMain(int in, int out, const std::vector<Line>& lines, const std::vector<Job>& jobs,
                             const Options& o) {
  FILE* input = fdopen(in, "r");
  char buffer[64];
  while (input && std::fgets(buffer, sizeof buffer, input)) {
    const int job = std::atoi(buffer);
    if (job < 0 || size_t(job) >= jobs.size()) break;
    const Result r = analysePosition(lines[size_t(jobs[size_t(job)].line)], jobs[size_t(job)].ply, o);
    if (!writeAll(out, encodeResult(job, r))) break;
  }
  _exit(0);
}

struct Worker {
  pid_t pid = -1;
  int toWorker = -1, fromWorker = -1;
  std::string pending;  // result text not yet ended by a line break
  int busy = 0;         // jobs sent and not yet answered
};

class Progress {
 public:
  Progress(size_t total, bool quiet) : total_(total), quiet_(quiet), start_(currentTime()), last_(start_) {}
  void update(size_t done, bool final = false) {
    const int64_t now = currentTime();
    if (quiet_ || (!final && now - last_ < 2000)) return;
    last_ = now;
    const double seconds = double(now - start_) / 1000;
    std::cerr << "analyse: " << done << "/" << total_ << " positions, " << std::fixed << std::setprecision(1) << seconds
              << " s";
    if (!final && done > 0) std::cerr << ", about " << seconds * double(total_ - done) / double(done) << " s left";
    std::cerr << std::endl;
  }

 private:
  size_t total_;
  bool quiet_;
  int64_t start_, last_;
};

// Runs the jobs on o.jobs worker processes, handing each worker its next job as it
// answers; false when a worker failed.
bool runWorkers(const std::vector<Line>& lines, const std::vector<Job>& jobs, const Options& o,
                std::vector<Result>& results) {
  std::cout.flush();
  std::cerr.flush();
  signal(SIGPIPE, SIG_IGN);
  std::vector<Worker> workers(size_t(std::min<size_t>(size_t(o.jobs), std::max<size_t>(jobs.size(), 1))));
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
      for (const Worker& other : workers)
        if (&other != &w && other.pid > 0) {
          close(other.toWorker);
          close(other.fromWorker);
        }
      workerMain(down[0], up[1], lines, jobs, o);
    }
    close(down[0]);
    close(up[1]);
    w.toWorker = down[1];
    w.fromWorker = up[0];
  }

  size_t next = 0, done = 0;
  Progress progress(jobs.size(), o.quiet);
  bool ok = true;
  auto feed = [&](Worker& w) {
    if (next < jobs.size()) {
      ok &= writeAll(w.toWorker, std::to_string(next++) + "\n");  // fails when the worker is gone
      ++w.busy;
    } else if (w.toWorker >= 0) {
      close(w.toWorker);  // no more work: the worker ends
      w.toWorker = -1;
    }
  };
  for (Worker& w : workers) feed(w);
  while (done < jobs.size() && ok) {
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
      w.pending.append(buffer, size_t(n));
      for (size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
        int job = -1;
        Result r;
        if (!decodeResult(w.pending.substr(0, end), job, r) || job < 0 || size_t(job) >= jobs.size())
          ok = false;
        else {
          results[size_t(job)] = r;
          ++done;
          --w.busy;
          feed(w);
        }
        w.pending.erase(0, end + 1);
      }
    }
    progress.update(done);
  }
  for (Worker& w : workers) {
    if (!ok) kill(w.pid, SIGTERM);  // what the others still search is of no use now
    if (w.toWorker >= 0) close(w.toWorker);
    if (w.fromWorker >= 0) close(w.fromWorker);
    int status = 0;
    waitpid(w.pid, &status, 0);
  }
  progress.update(done, true);
  return ok && done == jobs.size();
}

// [%eval ...] text: White's view, pawns with two decimals, or #N moves to mate.
std::string evalText(const Result& r, Color sideToMove) {
  const int white = sideToMove == WHITE ? r.score : -r.score;
  char text[32];
  if (r.terminal && r.score != 0)
    std::snprintf(text, sizeof text, "#%s0", white > 0 ? "+" : "-");
  else if (isMateScore(white))
    std::snprintf(text, sizeof text, "#%d", sideToMove == WHITE ? mateNumber(r.score) : -mateNumber(r.score));
  else
    std::snprintf(text, sizeof text, "%s%d.%02d", white < 0 ? "-" : "", std::abs(white) / 100, std::abs(white) % 100);
  return text;
}

// The graph's value: White's view in pawns, a mate at the edge of the range.
double graphValue(const Result& r, Color sideToMove) {
  const int white = sideToMove == WHITE ? r.score : -r.score;
  if (isMateScore(white) || (r.terminal && white != 0)) return white > 0 ? EVAL_GRAPH_LIMIT : -EVAL_GRAPH_LIMIT;
  return std::clamp(white / 100.0, -EVAL_GRAPH_LIMIT, EVAL_GRAPH_LIMIT);
}

// The part's run of the items: the K-th of N runs that differ in length by one at most.
template <typename T>
size_t keepPart(std::vector<T>& items, const Options& o) {
  const size_t first = items.size() * size_t(o.part - 1) / size_t(o.parts);
  const size_t end = items.size() * size_t(o.part) / size_t(o.parts);
  items = std::vector<T>(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(end));
  return first;
}

// Games become lines; a move that is not legal ends its game's line there, and the
// line's stop comment says so. Games are numbered in messages from firstNumber; the
// games that could not be analysed to their end are counted in `problems`.
std::vector<Line> linesFromPgn(const std::vector<PgnGame>& games, size_t firstNumber, int& problems) {
  std::vector<Line> lines;
  for (size_t g = 0; g < games.size(); ++g) {
    const PgnGame& game = games[g];
    Line line;
    const std::string variant = game.tag("Variant");
    line.chess960 = variant.find("960") != std::string::npos || variant == "fischerandom";
    line.fen = game.tag("FEN").empty() ? Position::START_FEN : game.tag("FEN");
    std::deque<Position> chain(1);
    if (!setStart(chain.back(), line)) {
      std::cerr << "analyse: game " << firstNumber + g << ": FEN " << echo(line.fen) << " refused, not analysed\n";
      line.stop = "FEN refused: not analysed";
      line.fen = Position::START_FEN;
      ++problems;
      lines.push_back(std::move(line));
      continue;
    }
    for (const std::string& text : game.moves) {
      const Move m = sanToMove(text, chain.back());
      if (!m) {
        std::cerr << "analyse: game " << firstNumber + g << ": illegal move " << echo(text) << " (ply "
                  << line.moves.size() + 1 << "), not analysed from there\n";
        line.stop = "illegal move " + echo(text) + ": not analysed from here";
        ++problems;
        break;
      }
      line.san.push_back(moveToSan(m, chain.back()));
      line.moves.push_back(m);
      chain.emplace_back(&chain.back());
      chain.back().makeMove(m);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Whether the games look like a PGN at all: a tag pair, or a first move that is legal.
bool looksLikePgn(const std::vector<PgnGame>& games) {
  for (const PgnGame& game : games) {
    if (!game.tags.empty()) return true;
    if (game.moves.empty()) continue;
    Position start;
    if (sanToMove(game.moves[0], start)) return true;
  }
  return false;
}

// The EPD answer: depth, nodes, the score (ce centipawns, dm moves to mate, negative
// when mated), the best move and the variation in SAN.
std::string epdLine(const EpdRecord& record, const Line& line, const Result& r) {
  std::istringstream fen(record.fen);
  std::string out, field;
  for (int i = 0; i < 4 && fen >> field; ++i) {
    if (i) out += ' ';
    out += field;
  }
  for (const std::string& op : record.operations)
    if (!isOwnOperation(op)) out += " " + op + ";";
  out += " acd " + std::to_string(r.depth) + "; acn " + std::to_string(r.nodes) + ";";
  if (isMateScore(r.score))
    out += " dm " + std::to_string(mateNumber(r.score)) + ";";
  else if (r.terminal && r.score != 0)
    out += " dm 0;";
  else
    out += " ce " + std::to_string(r.score) + ";";
  Chain chain(line, 0);
  const Position* current = &chain.head();
  std::deque<Position> after;
  std::string pv;
  for (Move m : r.pv) {
    if (!current->isLegal(m)) break;
    if (!pv.empty()) pv += ' ';
    pv += moveToSan(m, *current);
    after.emplace_back(current);
    after.back().makeMove(m);
    current = &after.back();
  }
  if (!pv.empty()) out += " bm " + pv.substr(0, pv.find(' ')) + "; pv " + pv + ";";
  return out;
}

// "White - Black, Event, Result" with what the tags give, else the game's number.
std::string gameTitle(const PgnGame& game, size_t number) {
  std::string title;
  if (!game.tag("White").empty() || !game.tag("Black").empty()) title = game.tag("White") + " - " + game.tag("Black");
  if (!game.tag("Event").empty()) {
    if (!title.empty()) title += ", ";
    title += game.tag("Event");
  }
  if (title.empty()) title = "Game " + std::to_string(number);
  return title + ", " + game.result;
}

std::ostream* openOutput(const std::string& name, std::ofstream& file) {
  if (name == "-") return &std::cout;
  file.open(name, std::ios::binary);
  return file ? &file : nullptr;
}

}  // namespace

int runAnalyser(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  const std::optional<Options> parsed = parseOptions(args);
  if (!parsed) {
    std::cerr << USAGE;
    return 2;
  }
  const Options& o = *parsed;
  const InputText input = readInputFile(o.input);
  if (!input.error.empty()) {
    std::cerr << "analyse: " << input.error << "\n";
    return 2;
  }
  // One thread per process; every worker has a table of its own.
  engine::changeOption(nullptr, engine::OptionId::THREADS, "1");
  engine::changeOption(nullptr, engine::OptionId::HASH, std::to_string(o.hashMb));

  std::vector<PgnGame> games;
  std::vector<EpdRecord> records;
  std::vector<Line> lines;
  std::vector<Job> jobs;
  std::vector<int> recordJob;  // per EPD record: its job, or -1 for a line that is no position
  int problems = 0;            // games or lines not analysed (whole or in part)
  if (o.format == "pgn") {
    games = parsePgn(input.text);
    if (!looksLikePgn(games)) {
      std::cerr << "analyse: " << echo(o.input) << " is not a PGN file: no tag pairs, no legal moves\n";
      return 2;
    }
    const size_t first = keepPart(games, o);
    lines = linesFromPgn(games, first + 1, problems);
    for (size_t g = 0; g < lines.size(); ++g)
      for (size_t ply = 1; ply <= lines[g].moves.size(); ++ply) jobs.push_back({int(g), int(ply)});
  } else {
    records = parseEpd(input.text);
    // A position is read as the analysis will read it.
    for (EpdRecord& r : records) {
      Line line;
      line.fen = r.fen;
      Position check;
      if (r.kind == EpdRecord::POSITION && !setStart(check, line)) r.kind = EpdRecord::UNREADABLE;
    }
    if (std::none_of(records.begin(), records.end(),
                     [](const EpdRecord& r) { return r.kind == EpdRecord::POSITION; })) {
      std::cerr << "analyse: " << echo(o.input) << " is not an EPD file: no line is a position\n";
      return 2;
    }
    const size_t first = keepPart(records, o);
    for (size_t i = 0; i < records.size(); ++i) {
      const EpdRecord& r = records[i];
      recordJob.push_back(-1);
      if (r.kind == EpdRecord::UNREADABLE) {
        std::cerr << "analyse: line " << first + i + 1 << " is not a position: " << echo(r.line) << "\n";
        ++problems;
      }
      if (r.kind != EpdRecord::POSITION) continue;
      Line line;
      line.fen = r.fen;
      Position check;
      setStart(check, line);
      line.chess960 = chess960;
      recordJob.back() = int(jobs.size());
      jobs.push_back({int(lines.size()), 0});
      lines.push_back(line);
    }
  }

  std::ofstream outFile, svgFile;
  std::ostream* out = openOutput(o.output, outFile);
  if (!out) {
    std::cerr << "analyse: cannot write " << echo(o.output) << "\n";
    return 2;
  }
  std::vector<Result> results(jobs.size());
  if (!jobs.empty() && !runWorkers(lines, jobs, o, results)) {
    std::cerr << "analyse: a worker process failed\n";
    return 2;
  }

  if (o.format == "pgn") {
    std::vector<EvalGraph> graphs;
    size_t first = 0;
    for (size_t g = 0; g < games.size(); ++g) {
      const Line& line = lines[g];
      Position start;
      setStart(start, line);
      AnnotatedGame annotated{
          .startFen = line.fen, .san = line.san, .evals = {}, .stopComment = line.stop, .annotator = engineName()};
      EvalGraph graph;
      graph.title = gameTitle(games[g], g + 1);
      for (size_t i = 0; i < line.moves.size(); ++i) {
        const Color sideAfter = Color((start.sideToMove + i + 1) % 2);
        annotated.evals.push_back(evalText(results[first + i], sideAfter));
        graph.values.push_back(graphValue(results[first + i], sideAfter));
      }
      writeAnnotatedGame(*out, games[g], annotated);
      graphs.push_back(std::move(graph));
      first += line.moves.size();
    }
    if (!o.svg.empty()) {
      std::ostream* svg = openOutput(o.svg, svgFile);
      if (!svg) {
        std::cerr << "analyse: cannot write " << echo(o.svg) << "\n";
        return 2;
      }
      writeEvalGraphs(*svg, graphs);
    }
  } else {
    for (size_t i = 0; i < records.size(); ++i) {
      const int job = recordJob[i];
      if (job >= 0)
        *out << epdLine(records[i], lines[size_t(jobs[size_t(job)].line)], results[size_t(job)]) << '\n';
      else if (records[i].kind == EpdRecord::UNREADABLE)
        *out << records[i].line << (records[i].line.empty() ? "" : " ") << "error \"not a position\";\n";
      else
        *out << records[i].line << '\n';
    }
  }
  out->flush();
  if (!out->good()) {
    std::cerr << "analyse: cannot write " << echo(o.output) << "\n";
    return 2;
  }
  if (problems > 0)
    std::cerr << "analyse: " << problems << (o.format == "pgn" ? " game(s)" : " line(s)") << " not analysed in full\n";
  return problems > 0 ? 1 : 0;
}
