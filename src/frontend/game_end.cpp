#include "frontend/game_end.h"

#include <algorithm>

#include "eval/draw.h"
#include "eval/material.h"

namespace {

// What a repetition in the search scores for the side that moved at the root.
Value drawScore() { return Value(-contempt); }

}  // namespace

bool acceptsDrawOffer(Value score) { return score < drawScore(); }

std::string gameEndClaim(Position& head, Value score) {
  const GameResult result = head.gameResult();
  if (result == RESULT_MATE) return head.sideToMove == WHITE ? "0-1 {Black mates}" : "1-0 {White mates}";

  // Claimed unless the engine expects more than a draw; a repetition in the search
  // scores exactly the draw value. The rules allow the 50-move claim from the hundredth
  // quiet ply on, one ply before the game's own result counts it a draw.
  const bool noBetterThanDraw = score <= drawScore();
  if (head.drawPlyCount >= 100) return noBetterThanDraw ? "1/2-1/2 {50-move rule}" : "";
  if (result == RESULT_ONGOING) return "";
  if (head.material->flags & MAT_INSUFFICIENT) return "1/2-1/2 {No mating material}";
  if (!head.inCheck() && !head.hasLegalMove()) return "1/2-1/2 {Stalemate}";
  if (head.earlierOccurrences(2) >= 2) return noBetterThanDraw ? "1/2-1/2 {3-fold Repetition}" : "";
  return "";
}
