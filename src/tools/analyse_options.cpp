/*
 * Parses the arguments in one pass from left to right, then settles what depends on several of
 * them: the input file, resuming, the default limit and the format. An option given twice keeps
 * its last value. The late checks wait for the end of the loop because options may come in any
 * order, before or after the file name.
 */
#include "tools/analyse_options.h"

#include <iostream>

#include "util/number.h"

// The defaults named in this text are written out by hand: 1000000 nodes are set in
// parseAnalyseOptions, one job and 16 MB in the AnalyseOptions initialisers. A change to one needs
// the other.
const char* const ANALYSE_USAGE =
    "Usage: quillfen analyse FILE [OPTION]...\n"
    "Searches every position of FILE (of the games of a PGN file the positions\n"
    "before and after each move, or each line of an EPD file) on one thread per\n"
    "worker process. A game comes back with an evaluation on every move, marks on\n"
    "the inaccuracies, mistakes and blunders with the engine's line after the last\n"
    "two, and each side's counts and average centipawn loss in its tags.\n"
    "\n"
    "  --nodes N       nodes per position (default 1000000)\n"
    "  --depth D       depth per position (instead of, or as well as, a node count)\n"
    "  --jobs N        worker processes side by side (default 1)\n"
    "  --hash MB       transposition table of each worker (default 16)\n"
    "  --format F      pgn or epd (default: pgn for a .pgn file, else epd)\n"
    "  --output FILE   the annotated PGN or the EPD lines (default: standard output)\n"
    "  --svg FILE      the evaluation graph of a PGN's games (default: none)\n"
    "  --html FILE     a page of a PGN's games: graph, marked moves, board (default: none)\n"
    "  --part K/N      only the K-th of N equal runs of games or lines, so that N jobs\n"
    "                  (on other machines) share a file: their outputs, joined in order\n"
    "                  of K, are the output of the whole file\n"
    "  --resume        go on with a run that was stopped: keep the games or lines that\n"
    "                  the output FILE holds complete, analyse the rest (the same\n"
    "                  command line otherwise; needs --output)\n"
    "  --quiet         no progress on standard error (a bar on a terminal, else a\n"
    "                  line every two seconds)\n"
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

namespace {

// Both bounds are inclusive, and out is written only on success, so a refused number leaves the
// caller's value as it was.
bool readNumber(const std::string& text, int64_t& out, int64_t min, int64_t max) {
  int64_t value = 0;
  if (!parseNumber(text, value) || value < min || value > max) return false;
  out = value;
  return true;
}

bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction is unsigned and would wrap around for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::optional<AnalyseOptions> parseAnalyseOptions(const std::vector<std::string>& args) {
  AnalyseOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    int64_t n = 0;
    if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--resume") {
      o.resume = true;
    } else if (a == "--part" && hasValue) {
      const std::string& value = args[++i];
      const size_t slash = value.find('/');
      int64_t k = 0, total = 0;
      // N is read first because it is the upper bound for K: "3/8" gives total 8, then k 3 within
      // 1 to 8, while "9/8" is refused.
      if (slash == std::string::npos || !readNumber(value.substr(slash + 1), total, 1, 1 << 20) ||
          !readNumber(value.substr(0, slash), k, 1, total)) {
        std::cerr << "analyse: --part takes K/N with 1 <= K <= N\n";
        return std::nullopt;
      }
      o.part = int(k);
      o.parts = int(total);
    } else if (a == "--nodes" && hasValue && readNumber(args[++i], n, 1, INT64_MAX / 2)) {
      // A number out of range has already moved i on to the value when the condition fails. The
      // later branches then see a, which still names the option, and as it starts with '-' it ends
      // up as the bad argument in the message.
      o.nodes = n;
    } else if (a == "--depth" && hasValue && readNumber(args[++i], n, 1, 127)) {
      o.depth = int(n);
    } else if (a == "--jobs" && hasValue && readNumber(args[++i], n, 1, 256)) {
      o.jobs = int(n);
    } else if (a == "--hash" && hasValue && readNumber(args[++i], n, 1, 16384)) {
      o.hashMb = int(n);
    } else if (a == "--format" && hasValue && (args[i + 1] == "pgn" || args[i + 1] == "epd")) {
      // The value is compared through i + 1 before i moves, so any other format name is reported
      // as a bad argument.
      o.format = args[++i];
    } else if (a == "--output" && hasValue) {
      // File names are taken as they come, even with a leading '-', so "--output -" selects
      // standard output again.
      o.output = args[++i];
    } else if (a == "--svg" && hasValue) {
      o.svg = args[++i];
    } else if (a == "--html" && hasValue) {
      o.html = args[++i];
    } else if (o.input.empty() && !a.empty() && a[0] != '-') {
      // The first bare word is the input. A second one finds o.input filled and is refused, as is
      // a lone "-".
      o.input = a;
    } else {
      std::cerr << "analyse: bad argument " << a << "\n";
      return std::nullopt;
    }
  }
  // No message is printed here, unlike for the other failures.
  if (o.input.empty()) return std::nullopt;
  if (o.resume && o.output == "-") {
    std::cerr << "analyse: --resume needs --output FILE: it goes on from what that file holds\n";
    return std::nullopt;
  }
  // The node default applies only when neither limit was given: "--depth 12" alone leaves nodes at
  // 0, which means no node limit.
  if (o.nodes == 0 && o.depth == 0) o.nodes = 1000000;
  // The ending is matched in all lower or all upper case; a name such as "games.Pgn" counts as EPD
  // unless --format says otherwise.
  if (o.format.empty()) o.format = endsWith(o.input, ".pgn") || endsWith(o.input, ".PGN") ? "pgn" : "epd";
  // Tested after the format is settled, so that it also catches an EPD format that came from the
  // file name.
  if (o.format == "epd" && !o.html.empty()) {
    std::cerr << "analyse: --html shows games: it needs a PGN file\n";
    return std::nullopt;
  }
  return o;
}
