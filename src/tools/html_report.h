// The analyser's report as one self-contained HTML page: per game the players, the
// result and each side's summary, the evaluation graph, the moves with their marks and
// a board that shows the position after the move one selects, with the engine's better
// line for a marked move. Nothing in the page is fetched: styles, script and the graph
// are inline, the pieces are Unicode characters. A move is selected by clicking it, by
// the arrow keys, by clicking the graph, or by the page's address ending in
// "#select=G.P" (game G, after P half-moves), which is also a link to that move.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/analyse_lines.h"
#include "tools/eval_graph.h"
#include "tools/pgn.h"

struct ReportGame {
  PgnGame written;                // the game as the analyser wrote it
  std::vector<std::string> fens;  // the start position, then the position after each analysed move
  EvalGraph graph;
};

// The game of the page from the text the analyser wrote for it and the line it
// analysed; nothing when the text holds no game.
std::optional<ReportGame> reportGameOf(const std::string& text, const AnalysisLine& line, const EvalGraph& graph);

void writeHtmlReport(std::ostream& out, const std::vector<ReportGame>& games, const std::string& annotator);

// Text made safe for HTML character data and quoted attribute values.
std::string htmlEscaped(std::string_view text);

// The page's style sheet and script.
extern const char* const HTML_REPORT_STYLE;
extern const char* const HTML_REPORT_SCRIPT;
