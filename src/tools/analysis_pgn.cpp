/*
 * Turns search results into the texts, graph points and tags that go with a game. Scores arrive
 * from the side to move's view and are turned to White's here, so each caller must pass the side
 * to move of the analysed position, not of the move that led to it.
 */
#include "tools/analysis_pgn.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/session.h"
#include "tools/eval_graph.h"
#include "tools/move_marks.h"

std::string evalText(const PositionAnalysis& r, Color sideToMove) {
  const int white = sideToMove == WHITE ? r.score : -r.score;
  char text[32];
  // A finished game is tested before the mate scores, so a mated side to move gives "#-0" for
  // White and "#+0" for Black. A draw has score 0 and falls through to "0.00".
  if (r.terminal && r.score != 0)
    std::snprintf(text, sizeof text, "#%s0", white > 0 ? "+" : "-");
  else if (isMateScore(white))
    std::snprintf(text, sizeof text, "#%d", sideToMove == WHITE ? mateNumber(r.score) : -mateNumber(r.score));
  else
    std::snprintf(text, sizeof text, "%s%d.%02d", white < 0 ? "-" : "", std::abs(white) / 100, std::abs(white) % 100);
  // The minus sign is written apart from the digits because -35 / 100 is 0 and would lose it: -35
  // becomes "-0.35".
  return text;
}

GraphPoint graphValue(const PositionAnalysis& r, Color sideToMove) {
  const int white = sideToMove == WHITE ? r.score : -r.score;
  return graphPoint(white, isMateScore(white) || (r.terminal && white != 0));
}

std::string gameTitle(const PgnGame& game, size_t number) {
  std::string title;
  // One name is enough for the pair; the other side of the dash then stays empty.
  if (!game.tag("White").empty() || !game.tag("Black").empty()) title = game.tag("White") + " - " + game.tag("Black");
  if (!game.tag("Event").empty()) {
    if (!title.empty()) title += ", ";
    title += game.tag("Event");
  }
  if (title.empty()) title = "Game " + std::to_string(number);
  return title + ", " + game.result;
}

void addJudgement(AnnotatedGame& annotated, const AnalysisLine& line, const PositionAnalysis* results) {
  if (line.moves.empty()) return;
  const GameJudgement judged = judgeGame(line, results);
  engine::Game start;
  setUpGame(start, line);
  for (size_t i = 0; i < judged.moves.size(); ++i) {
    const JudgedMove& move = judged.moves[i];
    // Every judged move adds one glyph and one better line, empty or not, so both lists can be
    // indexed by ply.
    annotated.glyphs.push_back(markGlyph(move.mark));
    // The sides alternate from the start position's: if Black begins, ply 0 is Black's and ply 1
    // White's.
    const Color mover = Color((start.head().sideToMove + i) % 2);
    // results[i] is the position before move i, so the evaluation belongs to the better line and
    // not to the move played.
    annotated.betterLines.push_back({move.betterLine.empty() ? "" : evalText(results[i], mover), move.betterLine});
  }
  for (const auto& [name, side] : {std::pair{"White", judged.white}, std::pair{"Black", judged.black}}) {
    const std::string prefix = name;
    annotated.summary.emplace_back(prefix + "Inaccuracies", std::to_string(side.inaccuracies));
    annotated.summary.emplace_back(prefix + "Mistakes", std::to_string(side.mistakes));
    annotated.summary.emplace_back(prefix + "Blunders", std::to_string(side.blunders));
    annotated.summary.emplace_back(prefix + "ACPL", std::to_string(side.acpl()));
  }
}
