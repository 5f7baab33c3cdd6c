// What the analyser writes of a game beside its moves: the evaluation text of each
// move's comment, the move's point in the evaluation graph, and the graph's title.
#pragma once

#include <cstddef>
#include <string>

#include "board/types.h"
#include "tools/analyse_lines.h"
#include "tools/analysis_result.h"
#include "tools/annotated_pgn.h"
#include "tools/eval_graph.h"
#include "tools/pgn.h"

// "[%eval ...]" text: White's view, pawns with two decimals, or #N moves to mate
// ("#-0" and "#+0" for a position that is mate). `sideToMove`: in the analysed position.
std::string evalText(const PositionAnalysis& analysis, Color sideToMove);
// White's view in pawns, a mate at the edge of the graph's range and flagged.
GraphPoint graphValue(const PositionAnalysis& analysis, Color sideToMove);
// "White - Black, Event, Result" with what the tags give, else "Game N, Result".
std::string gameTitle(const PgnGame& game, size_t number);
// The engine's marks, better lines and summary tags of the line's moves, judged from
// the results of its positions (`results[0]` before the first move, then one per move).
void addJudgement(AnnotatedGame& annotated, const AnalysisLine& line, const PositionAnalysis* results);
