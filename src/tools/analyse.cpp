#include "tools/analyse.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "board/castling.h"
#include "engine/messages.h"
#include "engine/options.h"
#include "engine/search_once.h"
#include "engine/session.h"
#include "tools/analyse_input.h"
#include "tools/analyse_lines.h"
#include "tools/analyse_options.h"
#include "tools/analyse_progress.h"
#include "tools/analyse_resume.h"
#include "tools/analysis_pgn.h"
#include "tools/annotated_pgn.h"
#include "tools/epd.h"
#include "tools/eval_graph.h"
#include "tools/game_over.h"
#include "tools/html_report.h"
#include "tools/pgn.h"
#include "tools/worker_pool.h"
#include "util/text.h"
#include "util/version.h"

namespace {

// A position to search: the line it is on, after that many of the line's moves.
struct Job {
  int line;
  int ply;
};

// What a run reads from its input: the games or the EPD records of its part, their
// lines of play, and a job for every position to search.
struct Work {
  std::vector<PgnGame> games;
  std::vector<EpdRecord> records;
  std::vector<AnalysisLine> lines;
  std::vector<Job> jobs;
  std::vector<int> recordJob;  // per EPD record: its job, or -1 for a record not searched
  int problems = 0;            // games or lines not analysed (whole or in part)
};

// The position after `ply` moves of the line: its result when the rules have ended the
// game there, else what a search finds.
PositionAnalysis analysePosition(const AnalysisLine& line, int ply, const AnalyseOptions& o) {
  engine::MessageReporter reporter;
  engine::Session session(reporter);
  setUpGame(session.game(), line, ply);
  PositionAnalysis r;
  if (const GameOver over = gameOver(session.game().head()); over != GameOver::NO) {
    r.terminal = true;
    r.score = over == GameOver::CHECKMATE ? -VALUE_MATE : 0;
    return r;
  }
  // Every position starts from empty tables (a new session's, and an empty transposition
  // table and pawn cache), so that its result does not depend on which positions the
  // same worker searched before.
  session.clearHash();
  session.newGame();
  SearchLimits limits{.mode = o.nodes ? TIME_NODES : TIME_DEPTH, .depth = o.depth ? o.depth : 128};
  if (o.nodes) limits.nodes = o.nodes;
  const engine::SearchResult result = engine::searchOnce(session, limits);
  r.score = result.score;
  r.depth = result.depth;
  r.nodes = result.nodes;
  // The searched line continued from the table, as long as the search's own output shows it.
  r.pv.assign(result.line, result.line + std::min(result.lineLength, std::max(r.depth, 1)));
  if (r.pv.empty() || r.pv[0] != result.best) r.pv.assign(1, result.best);
  return r;
}

// The part's run of the items: the K-th of N runs that differ in length by one at most.
template <typename T>
size_t keepPart(std::vector<T>& items, const AnalyseOptions& o) {
  const size_t first = items.size() * size_t(o.part - 1) / size_t(o.parts);
  const size_t end = items.size() * size_t(o.part) / size_t(o.parts);
  items = std::vector<T>(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(end));
  return first;
}

// A job for the position before the first move of each game and after each of its
// moves (none for a game without moves); false when the text is no PGN.
bool readPgn(const std::string& text, const AnalyseOptions& o, Work& w) {
  w.games = parsePgn(text);
  if (!looksLikePgn(w.games)) {
    std::cerr << "analyse: " << echo(o.input) << " is not a PGN file: no tag pairs, no legal moves\n";
    return false;
  }
  const size_t first = keepPart(w.games, o);
  w.lines = linesFromPgn(w.games, first + 1, w.problems);
  for (size_t g = 0; g < w.lines.size(); ++g)
    for (size_t ply = 0; ply <= w.lines[g].moves.size() && !w.lines[g].moves.empty(); ++ply)
      w.jobs.push_back({int(g), int(ply)});
  return true;
}

// A job for each line that is a position; false when no line is one.
bool readEpd(const std::string& text, const AnalyseOptions& o, Work& w) {
  w.records = parseEpd(text);
  // A position is read as the analysis will read it.
  for (EpdRecord& r : w.records) {
    engine::Game check;
    if (r.kind == EpdRecord::POSITION && !setUpGame(check, {.fen = r.fen})) r.kind = EpdRecord::UNREADABLE;
  }
  if (std::none_of(w.records.begin(), w.records.end(),
                   [](const EpdRecord& r) { return r.kind == EpdRecord::POSITION; })) {
    std::cerr << "analyse: " << echo(o.input) << " is not an EPD file: no line is a position\n";
    return false;
  }
  const size_t first = keepPart(w.records, o);
  for (size_t i = 0; i < w.records.size(); ++i) {
    const EpdRecord& r = w.records[i];
    w.recordJob.push_back(-1);
    if (r.kind == EpdRecord::UNREADABLE) {
      std::cerr << "analyse: line " << first + i + 1 << " is not a position: " << echo(r.line) << "\n";
      ++w.problems;
    }
    if (r.kind != EpdRecord::POSITION) continue;
    // Castling rights on files other than the standard ones make the line Chess960.
    AnalysisLine line{.fen = r.fen};
    engine::Game check;
    setUpGame(check, line);
    line.chess960 = chess960;
    w.recordJob.back() = int(w.jobs.size());
    w.jobs.push_back({int(w.lines.size()), 0});
    w.lines.push_back(line);
  }
  return true;
}

std::ostream* openOutput(const std::string& name, std::ofstream& file, bool append) {
  if (name == "-") return &std::cout;
  file.open(name, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  return file ? &file : nullptr;
}

// The game's text with an evaluation in the comment of each analysed move, the engine's
// marks, better lines and summary, and its points in the graph. Written as soon as the
// game's last position comes back. Its text is returned for the page.
std::string writeGame(std::ostream& out, const Work& w, size_t g, const std::vector<PositionAnalysis>& results,
                      EvalGraph& graph) {
  const AnalysisLine& line = w.lines[g];
  engine::Game start;
  setUpGame(start, line);
  AnnotatedGame annotated{
      .startFen = line.fen, .san = line.san, .evals = {}, .stopComment = line.stop, .annotator = engineName()};
  graph = {.title = gameTitle(w.games[g], g + 1), .values = {}, .firstPly = firstPlyOf(line.fen)};
  annotated.evals.resize(line.moves.size());
  graph.values.resize(line.moves.size());
  // The game's jobs stand together in the job list, in the order of the games; the
  // position after each move is the job of that ply.
  const auto [begin, end] = std::equal_range(w.jobs.begin(), w.jobs.end(), Job{int(g), 0},
                                             [](const Job& a, const Job& b) { return a.line < b.line; });
  for (auto it = begin; it != end; ++it) {
    const size_t job = size_t(it - w.jobs.begin()), ply = size_t(it->ply);
    if (ply == 0 || ply > line.moves.size()) continue;
    const Color sideAfter = Color((start.head().sideToMove + ply) % 2);
    annotated.evals[ply - 1] = evalText(results[job], sideAfter);
    graph.values[ply - 1] = graphValue(results[job], sideAfter);
  }
  // The marks read the position before the first move too: the game's first job, ply 0.
  if (!line.moves.empty()) addJudgement(annotated, line, &results[size_t(begin - w.jobs.begin())]);
  std::ostringstream text;
  writeAnnotatedGame(text, w.games[g], annotated);
  out << text.str();
  return text.str();
}

// The record's line in its place: its answer, or the record as it came when not searched.
void writeRecord(std::ostream& out, const Work& w, size_t i, const std::vector<PositionAnalysis>& results) {
  const int job = w.recordJob[i];
  if (job < 0) {
    out << epdUnanalysed(w.records[i]) << '\n';
    return;
  }
  engine::Game searched;
  setUpGame(searched, w.lines[size_t(w.jobs[size_t(job)].line)]);
  out << epdAnswer(w.records[i], results[size_t(job)], searched) << '\n';
}

// The game or EPD record each job belongs to.
std::vector<size_t> itemOfJobs(const Work& w, bool pgn) {
  std::vector<size_t> item(w.jobs.size());
  if (pgn)
    for (size_t job = 0; job < w.jobs.size(); ++job) item[job] = size_t(w.jobs[job].line);
  else
    for (size_t i = 0; i < w.recordJob.size(); ++i)
      if (w.recordJob[i] >= 0) item[size_t(w.recordJob[i])] = i;
  return item;
}

// What an earlier run of the same command left in the output file and can stay; the
// file is cut back to it. False when the file cannot be cut.
bool keepEarlierOutput(const AnalyseOptions& o, const Work& w, bool pgn, KeptOutput& kept) {
  std::error_code error;
  if (!std::filesystem::exists(o.output, error)) return true;
  std::stringstream text;
  text << std::ifstream(o.output, std::ios::binary).rdbuf();
  kept = pgn ? keptGames(text.str(), w.games, w.lines, engineName()) : keptRecords(text.str(), w.records, w.recordJob);
  std::filesystem::resize_file(o.output, kept.bytes, error);
  return !error;
}

bool writeSvg(const AnalyseOptions& o, const std::vector<EvalGraph>& graphs) {
  if (o.svg.empty()) return true;
  std::ofstream svgFile;
  std::ostream* svg = openOutput(o.svg, svgFile, false);
  if (svg) writeEvalGraphs(*svg, graphs);
  if (!svg || !svg->flush()) {
    std::cerr << "analyse: cannot write " << echo(o.svg) << "\n";
    return false;
  }
  return true;
}

// The page of the games from their written texts, the positions of their lines and their graphs.
bool writeHtml(const AnalyseOptions& o, const Work& w, const std::vector<std::string>& texts,
               const std::vector<EvalGraph>& graphs) {
  if (o.html.empty()) return true;
  std::vector<ReportGame> games;
  for (size_t g = 0; g < texts.size() && g < graphs.size(); ++g)
    if (std::optional<ReportGame> game = reportGameOf(texts[g], w.lines[g], graphs[g])) games.push_back(*game);
  std::ofstream htmlFile;
  std::ostream* html = openOutput(o.html, htmlFile, false);
  if (html) writeHtmlReport(*html, games, engineName());
  if (!html || !html->flush()) {
    std::cerr << "analyse: cannot write " << echo(o.html) << "\n";
    return false;
  }
  return true;
}

AnalyseProgress::Style progressStyle(const AnalyseOptions& o) {
  if (o.quiet) return AnalyseProgress::NONE;
  return isatty(STDERR_FILENO) ? AnalyseProgress::BAR : AnalyseProgress::LINES;
}

}  // namespace

int runAnalyser(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << ANALYSE_USAGE;
    return 0;
  }
  const std::optional<AnalyseOptions> parsed = parseAnalyseOptions(args);
  if (!parsed) {
    std::cerr << ANALYSE_USAGE;
    return 2;
  }
  const AnalyseOptions& o = *parsed;
  const InputText input = readInputFile(o.input);
  if (!input.error.empty()) {
    std::cerr << "analyse: " << input.error << "\n";
    return 2;
  }
  // One thread per process; every worker has a table of its own.
  engine::changeOption(nullptr, engine::OptionId::THREADS, "1");
  engine::changeOption(nullptr, engine::OptionId::HASH, std::to_string(o.hashMb));

  Work w;
  const bool pgn = o.format == "pgn";
  if (!(pgn ? readPgn(input.text, o, w) : readEpd(input.text, o, w))) return 2;

  KeptOutput kept;
  if (o.resume && !keepEarlierOutput(o, w, pgn, kept)) {
    std::cerr << "analyse: cannot write " << echo(o.output) << "\n";
    return 2;
  }
  std::ofstream outFile;
  std::ostream* out = openOutput(o.output, outFile, o.resume);
  if (!out) {
    std::cerr << "analyse: cannot write " << echo(o.output) << "\n";
    return 2;
  }
  const size_t items = pgn ? w.games.size() : w.records.size();
  const std::vector<size_t> itemOf = itemOfJobs(w, pgn);
  // The jobs of the games or records not kept, and how many of each are still out.
  std::vector<size_t> pending;
  std::vector<size_t> remaining(items, 0);
  for (size_t job = 0; job < w.jobs.size(); ++job)
    if (itemOf[job] >= kept.items) {
      pending.push_back(job);
      ++remaining[itemOf[job]];
    }
  if (o.resume && !o.quiet)
    std::cerr << "analyse: " << kept.items << " of " << items << (pgn ? " games" : " lines") << " kept in "
              << echo(o.output) << ", " << pending.size() << " positions to search\n";

  std::vector<EvalGraph> graphs;
  for (size_t g = 0; g < kept.graphValues.size(); ++g)
    graphs.push_back(
        {.title = gameTitle(w.games[g], g + 1), .values = kept.graphValues[g], .firstPly = firstPlyOf(w.lines[g].fen)});
  // The games' texts for the page: the kept ones as the file holds them.
  std::vector<std::string> texts;
  if (!o.html.empty()) texts = kept.texts;
  AnalyseProgress progress(progressStyle(o), {.itemsDone = kept.items,
                                              .items = items,
                                              .positionsDone = 0,
                                              .positions = pending.size(),
                                              .seconds = 0,
                                              .itemName = pgn ? "games" : "lines"});
  // Each game or record is written, in input order, once it and all before it are
  // complete, and flushed: a run stopped part-way loses only what was in progress.
  std::vector<PositionAnalysis> results(w.jobs.size());
  size_t next = kept.items;
  auto writeFinished = [&] {
    for (; next < items && remaining[next] == 0; ++next) {
      if (pgn) {
        std::string text = writeGame(*out, w, next, results, graphs.emplace_back());
        if (!o.html.empty()) texts.push_back(std::move(text));
      } else
        writeRecord(*out, w, next, results);
      out->flush();
      progress.itemDone();
    }
    return out->good();
  };
  auto take = [&](size_t p, PositionAnalysis&& r) {
    results[pending[p]] = std::move(r);
    --remaining[itemOf[pending[p]]];
    progress.positionDone();
    return writeFinished();
  };
  auto analyse = [&](size_t p) {
    const Job& job = w.jobs[pending[p]];
    return analysePosition(w.lines[size_t(job.line)], job.ply, o);
  };
  bool searched = writeFinished();
  if (searched && !pending.empty()) {
    searched = runWorkers(o.jobs, pending.size(), analyse, take);
    progress.finish();
  }
  if (!out->good()) {
    std::cerr << "analyse: cannot write " << echo(o.output) << "\n";
    return 2;
  }
  if (!searched) {
    std::cerr << "analyse: a worker process failed\n";
    return 2;
  }
  if (pgn && (!writeSvg(o, graphs) || !writeHtml(o, w, texts, graphs))) return 2;
  if (w.problems > 0)
    std::cerr << "analyse: " << w.problems << (pgn ? " game(s)" : " line(s)") << " not analysed in full\n";
  return w.problems > 0 ? 1 : 0;
}
