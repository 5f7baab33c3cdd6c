// The analyser's judgement of the moves of a game: how much of the mover's expected
// score (win + half the draws, from the engine's win/draw/loss model) a move gave away,
// the mark that earns, the engine's line where the move was a mistake, and each side's
// count of marks and average centipawn loss.
#pragma once

#include <string>
#include <vector>

#include "tools/analyse_lines.h"
#include "tools/analysis_result.h"

// The least drop of the mover's expected score, in permille, for each mark.
constexpr int INACCURACY_DROP = 100;
constexpr int MISTAKE_DROP = 200;
constexpr int BLUNDER_DROP = 300;

// Scores beyond this many centipawns (mates among them) count as this many in the
// average loss, so that one lost mate does not drown the rest of a game.
constexpr int LOSS_SCORE_CAP = 1000;
// The most moves of the engine's line given after a mistake or a blunder.
constexpr int BETTER_LINE_PLIES = 6;

enum class MoveMark { NONE, INACCURACY, MISTAKE, BLUNDER };

// A position's result as the marks read it.
struct ScoredPosition {
  int score = 0;          // side to move's view (a mate score, or the result of a finished game)
  bool terminal = false;  // the rules have ended the game here: mated when score != 0, else drawn
  int material = 0;       // wdlMaterial of the position
};

// The side to move's expected score in permille: 0 or 1000 for a finished game lost or
// won, 500 for one drawn, else win + draw / 2 of the model.
double expectedScore(const ScoredPosition& position);

// The mark of a move from `before` (the mover to move) to `after` (the opponent to
// move). The only legal move, and a move that keeps the mover's mate, are never marked.
MoveMark markOf(const ScoredPosition& before, const ScoredPosition& after, int legalMoves);

// Centipawns the mover gave away: max(0, score before - score after, the mover's view),
// both capped at LOSS_SCORE_CAP.
int centipawnLoss(const ScoredPosition& before, const ScoredPosition& after);

// "$6", "$2", "$4"; empty for NONE.
const char* markGlyph(MoveMark mark);

struct SideSummary {
  int inaccuracies = 0, mistakes = 0, blunders = 0;
  int moves = 0;     // analysed moves of this side
  long lostCp = 0;   // their centipawn loss, summed
  int acpl() const;  // lostCp / moves, rounded (0 without moves)
};

struct JudgedMove {
  MoveMark mark = MoveMark::NONE;
  std::vector<std::string> betterLine;  // after a mistake or a blunder: the engine's line (SAN), legal moves only
};

struct GameJudgement {
  std::vector<JudgedMove> moves;  // one per analysed move
  SideSummary white, black;
};

// The judgement of the line's moves from the results of its positions: `results[ply]`
// for ply 0 (before the first move) to the line's last move.
GameJudgement judgeGame(const AnalysisLine& line, const PositionAnalysis* results);
