/*
 * Judges moves by comparing the results of the positions before and after them. judgeGame() first
 * replays the line to collect a score, material and legal move count for each position, then walks
 * the moves and gives neighbouring positions to markOf() and centipawnLoss(). Each score is from
 * the view of the side to move, so the two sides of a comparison are always opposite views and one
 * must be turned round.
 */
#include "tools/move_marks.h"

#include <algorithm>
#include <cmath>

#include "board/san.h"
#include "eval/wdl.h"

namespace {

// A finished game is excluded because its side to move can only have been mated or drawn.
bool mateForSideToMove(const ScoredPosition& p) { return !p.terminal && p.score > VALUE_MATE_THRESHOLD; }
bool mateAgainstSideToMove(const ScoredPosition& p) {
  return p.terminal ? p.score != 0 : p.score < -VALUE_MATE_THRESHOLD;
}

// For a mated side only the fact that the score is not zero counts, so its size and sign are not
// read.
int cappedScore(const ScoredPosition& p) {
  if (p.terminal && p.score != 0) return -LOSS_SCORE_CAP;
  return std::clamp(p.score, -LOSS_SCORE_CAP, LOSS_SCORE_CAP);
}

// The engine's line from the position before the move, as far as its moves are legal:
// it came from a worker through a pipe.
std::vector<std::string> legalLine(const AnalysisLine& line, int ply, const std::vector<Move>& pv) {
  engine::Game game;
  setUpGame(game, line, ply);
  std::vector<std::string> out;
  for (Move m : pv) {
    // An illegal move ends the line but keeps the moves before it.
    if (int(out.size()) == BETTER_LINE_PLIES || !game.head().isLegal(m)) break;
    // SAN depends on the position the move is played from, so it is written before the move is
    // played.
    out.push_back(moveToSan(m, game.head()));
    game.play(m);
  }
  return out;
}

}  // namespace

// A model result of 400 win and 300 draw gives 550.
double expectedScore(const ScoredPosition& p) {
  if (p.terminal) return p.score == 0 ? 500.0 : 0.0;
  const WinDrawLoss wdl = winDrawLoss(p.score, p.material);
  return wdl.win + wdl.draw / 2.0;
}

// `after` is the opponent's view, so it is subtracted from 1000: 650 before and 600 after is a
// drop of 650 - 400 = 250, a MISTAKE. The thresholds are tested from the largest down, since a
// blunder's drop passes the lower ones too.
MoveMark markOf(const ScoredPosition& before, const ScoredPosition& after, int legalMoves) {
  if (legalMoves <= 1 || (mateForSideToMove(before) && mateAgainstSideToMove(after))) return MoveMark::NONE;
  // Both expected scores are whole or half permille: the drop compares exactly.
  const double drop = expectedScore(before) - (1000.0 - expectedScore(after));
  if (drop >= BLUNDER_DROP) return MoveMark::BLUNDER;
  if (drop >= MISTAKE_DROP) return MoveMark::MISTAKE;
  if (drop >= INACCURACY_DROP) return MoveMark::INACCURACY;
  return MoveMark::NONE;
}

// Opposite views make the sum a difference: +50 before and +30 for the opponent after is a loss of
// 80. A move that mates adds -1000, so it never costs anything.
int centipawnLoss(const ScoredPosition& before, const ScoredPosition& after) {
  return std::max(0, cappedScore(before) + cappedScore(after));
}

// NONE gives an empty string, not null.
const char* markGlyph(MoveMark mark) {
  switch (mark) {
    case MoveMark::INACCURACY: return "$6";
    case MoveMark::MISTAKE: return "$2";
    case MoveMark::BLUNDER: return "$4";
    case MoveMark::NONE: break;
  }
  return "";
}

int SideSummary::acpl() const { return moves ? int(std::lround(double(lostCp) / moves)) : 0; }

// `results` must hold one entry more than the line has moves, as the position after the last move
// is read too.
GameJudgement judgeGame(const AnalysisLine& line, const PositionAnalysis* results) {
  GameJudgement judged;
  engine::Game game;
  setUpGame(game, line);
  const Color first = game.head().sideToMove;
  const size_t plies = line.moves.size();
  std::vector<ScoredPosition> scored;
  std::vector<int> legalMoves;
  for (size_t ply = 0; ply <= plies; ++ply) {
    Move legal[MAX_MOVES];
    legalMoves.push_back(game.head().legalMoves(legal));
    scored.push_back({results[ply].score, results[ply].terminal, wdlMaterial(game.head())});
    // The last position is scored but has no move to play.
    if (ply < plies) game.play(line.moves[ply]);
  }
  for (size_t ply = 0; ply < plies; ++ply) {
    JudgedMove move;
    move.mark = markOf(scored[ply], scored[ply + 1], legalMoves[ply]);
    if (move.mark == MoveMark::MISTAKE || move.mark == MoveMark::BLUNDER)
      move.betterLine = legalLine(line, int(ply), results[ply].pv);
    // Sides alternate from whoever moves first, so in a game that starts with Black to move the
    // even plies count for Black.
    SideSummary& side = Color((first + ply) % 2) == WHITE ? judged.white : judged.black;
    side.inaccuracies += move.mark == MoveMark::INACCURACY;
    side.mistakes += move.mark == MoveMark::MISTAKE;
    side.blunders += move.mark == MoveMark::BLUNDER;
    ++side.moves;
    side.lostCp += centipawnLoss(scored[ply], scored[ply + 1]);
    judged.moves.push_back(std::move(move));
  }
  return judged;
}
