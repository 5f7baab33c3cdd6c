#include "tools/analyse_resume.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "tools/eval_graph.h"

namespace {

std::string withoutGlyphs(const std::string& move) {
  const size_t end = move.find_last_not_of("!?");
  return end == std::string::npos ? move : move.substr(0, end + 1);
}

// The point a "[%eval ...]" text stands for in the graph, as graphValue gives it: a
// mate at the edge and flagged.
GraphPoint graphValueOf(const std::string& eval) {
  if (!eval.empty() && eval[0] == '#') return graphPoint(eval.size() > 1 && eval[1] == '-' ? -1 : 1, true);
  // Two decimals of pawns: the centipawns they were written from.
  return graphPoint(int(std::lround(std::strtod(eval.c_str(), nullptr) * 100)), false);
}

// The evaluation in the comments of a main-line move, or nothing.
std::optional<std::string> evalOf(const PgnMoveText& text) {
  for (const PgnAnnotation& a : text.after) {
    if (a.kind != PgnAnnotation::COMMENT) continue;
    const size_t at = a.text.find("[%eval ");
    const size_t end = a.text.find(']', at);
    if (at != std::string::npos && end != std::string::npos) return a.text.substr(at + 7, end - at - 7);
  }
  return std::nullopt;
}

// The graph of the written game when it is the analysis of the input's game: the same
// tags (the annotator's own), main line and result, an evaluation on every analysed move.
std::optional<std::vector<GraphPoint>> analysisOf(const PgnGame& written, const PgnGame& game, const AnalysisLine& line,
                                                  const std::string& annotator) {
  if (written.tag("Annotator") != annotator || written.result != game.result ||
      written.moves.size() != game.moves.size())
    return std::nullopt;
  for (const auto& [name, value] : game.tags)
    if (name != "Annotator" && written.tag(name) != value) return std::nullopt;
  std::vector<GraphPoint> values;
  for (size_t i = 0; i < game.moves.size(); ++i) {
    const bool analysed = i < line.moves.size();
    if (withoutGlyphs(written.moves[i]) != withoutGlyphs(analysed ? line.san[i] : game.moves[i])) return std::nullopt;
    if (!analysed) continue;
    const std::optional<std::string> eval = evalOf(written.moveText[i]);
    if (!eval) return std::nullopt;
    values.push_back(graphValueOf(*eval));
  }
  return values;
}

}  // namespace

KeptOutput keptGames(std::string_view text, const std::vector<PgnGame>& games, const std::vector<AnalysisLine>& lines,
                     const std::string& annotator) {
  KeptOutput kept;
  // A game's text ends with its result and a blank line, and the next game's tags
  // follow. Where a comment of the game holds such a break, the first candidate end
  // reads as a game cut short, and the next one is tried.
  while (kept.items < games.size()) {
    const PgnGame& game = games[kept.items];
    const std::string ending = game.result + "\n\n";
    bool found = false;
    for (size_t end = text.find("\n\n", kept.bytes); end != std::string_view::npos && !found;
         end = text.find("\n\n", end + 1)) {
      const size_t next = end + 2;
      if (next < text.size() && text[next] != '[') continue;
      const std::string_view chunk = text.substr(kept.bytes, next - kept.bytes);
      if (chunk.size() < ending.size() || chunk.substr(chunk.size() - ending.size()) != ending) continue;
      const std::vector<PgnGame> written = parsePgn(chunk);
      if (written.size() != 1) break;  // past the game's end
      if (std::optional<std::vector<GraphPoint>> values = analysisOf(written[0], game, lines[kept.items], annotator)) {
        kept.graphValues.push_back(std::move(*values));
        kept.texts.emplace_back(chunk);
        kept.bytes = next;
        ++kept.items;
        found = true;
      }
    }
    if (!found) break;
  }
  return kept;
}

KeptOutput keptRecords(std::string_view text, const std::vector<EpdRecord>& records,
                       const std::vector<int>& recordJob) {
  KeptOutput kept;
  for (; kept.items < records.size(); ++kept.items) {
    const size_t end = text.find('\n', kept.bytes);
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(kept.bytes, end - kept.bytes);
    const EpdRecord& record = records[kept.items];
    const bool same =
        recordJob[kept.items] < 0 ? line == epdUnanalysed(record) : line.starts_with(epdAnswerStart(record) + " acd ");
    if (!same) break;
    kept.bytes = end + 1;
  }
  return kept;
}
