// Taking up a run that was stopped part-way: what its output file already holds that
// can stay. A game or line is kept when it is complete (the writer's whole text for
// it, up to its last line break) and it is the analysis of the input's game or line
// in that place; the first one that is not ends what is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/analyse_lines.h"
#include "tools/epd.h"
#include "tools/eval_graph.h"
#include "tools/pgn.h"

struct KeptOutput {
  size_t items = 0;                                  // the first games or lines of the input that are there
  size_t bytes = 0;                                  // the length of their text at the start of the file
  std::vector<std::vector<GraphPoint>> graphValues;  // per kept game: its graph, read from its evaluations
  std::vector<std::string> texts;                    // per kept game: its text in the file
};

// The games of an annotated PGN that an analysis of `games` (read as `lines`) by
// `annotator` wrote.
KeptOutput keptGames(std::string_view text, const std::vector<PgnGame>& games, const std::vector<AnalysisLine>& lines,
                     const std::string& annotator);
// The lines of an EPD answer to `records`; `recordJob` is negative for a record not searched.
KeptOutput keptRecords(std::string_view text, const std::vector<EpdRecord>& records, const std::vector<int>& recordJob);
