// The staged move picker. Moves are generated lazily, stage by stage, so that a cut-off
// early in a node saves the generation and scoring of the rest. Each stage kind has a
// rule for entering it (generate and score) and one for handing out its moves.
#include "board/movepicker.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

#include "board/attacks.h"

namespace {

// [attacker type][victim type]; the last column is an empty target (pushes to the last
// rank, en passant).
constexpr int16_t CAPTURE_SCORES[6][7] = {
    {25, 5, 7, 4, 0, 0, 0},    {26, 20, 9, 6, 3, 0, 0},     {27, 15, 21, 8, 1, 0, 0},
    {28, 17, 19, 18, 2, 0, 0}, {29, 22, 14, 16, 12, 0, 11}, {30, 24, 23, 13, 10, 0, 0},
};
constexpr int EMPTY_TARGET = 6;
constexpr int PROMOTION_BONUS = 2;

constexpr int COUNTER_MOVE_SCORE = 32000;
constexpr int NEW_THREAT_BONUS = 100;
constexpr int SAFE_TARGET_BONUS = 500;
constexpr int PAWN_ATTACKED_PENALTY = 500;
// Quiet scores sum several history tables; they are clamped so that they neither wrap as
// 16-bit numbers nor fall below the score that ends a selection stage.
constexpr int QUIET_SCORE_MIN = -31999;
constexpr int QUIET_SCORE_MAX = 31999;
constexpr int EXHAUSTED_BELOW = -31999;

void setScore(ValuedMove& vm, int score) { vm = makeValuedMove(moveOf(vm), int16_t(score)); }

int captureScore(const Position& pos, Move m) {
  Piece victim = pos.board[moveTo(m)];
  int column = victim == BLANK || moveType(m) == ENPASSANT ? EMPTY_TARGET : typeOf(victim);
  return CAPTURE_SCORES[typeOf(pos.board[moveFrom(m)])][column] + (moveType(m) == PROMOTION ? PROMOTION_BONUS : 0);
}

// The destination of a node's last move and the piece that stands there after it.
bool lastMoveTarget(const Position& pos, Square& to, Piece& piece) {
  if (pos.lastMove == MOVE_NONE) return false;
  to = moveTo(orderingMove(pos.lastMove));
  piece = pos.board[to];
  return piece != BLANK;
}

// What the quiet scores of one node share: looked up once per node, not once per move.
struct QuietScoring {
  const HistoryTable* history;
  const int16_t (*counterRow)[64] = nullptr;   // counter-move history after the last move
  const int16_t (*followupRow)[64] = nullptr;  // follow-up history after the move before it
  Bitboard newThreats = 0;                     // squares the last move has just started attacking
  Bitboard safeTargets;                        // not attacked by the side not to move, or defended
  Bitboard enemyPawnAttacks;
  Square enemyKing;
  Move counterMove;

  explicit QuietScoring(const Position& pos)
      : history(pos.history),
        safeTargets(~pos.attackedByThem | pos.attackedByUs),
        enemyPawnAttacks(pos.attacksByPiece[makePiece(PAWN, opponent(pos.sideToMove))]),
        enemyKing(pos.kingSquare[opponent(pos.sideToMove)]),
        counterMove(pos.counterMove) {
    if (pos.lastMove == MOVE_NONE) return;
    Square lastTo;
    Piece lastPiece;
    if (pos.counterMoveHistory && lastMoveTarget(pos, lastTo, lastPiece))
      counterRow = (*pos.counterMoveHistory)[lastPiece][lastTo];
    const Position* parent = pos.previous;
    if (parent && pos.followupHistory && lastMoveTarget(*parent, lastTo, lastPiece))
      followupRow = (*pos.followupHistory)[lastPiece][lastTo];
    if (parent) newThreats = pos.attackedByThem & ~parent->attackedByUs;
  }

  int score(const Position& pos, Move move) const {
    if (move == counterMove) return COUNTER_MOVE_SCORE;
    if (!history) return 0;
    Move m = orderingMove(move);
    Square from = moveFrom(m), to = moveTo(m);
    Piece piece = pos.board[from];
    assert(piece < BLANK);
    int score = (*history)[piece][from][to] - distance(to, enemyKing);
    if (counterRow) score += 2 * counterRow[piece][to];
    if (followupRow) score += 2 * followupRow[piece][to];
    if (newThreats & squareBB[from]) score += NEW_THREAT_BONUS;
    if (safeTargets & squareBB[to])
      score += SAFE_TARGET_BONUS;
    else if (typeOf(piece) <= KNIGHT && (enemyPawnAttacks & squareBB[to]))
      score -= PAWN_ATTACKED_PENALTY;
    return std::clamp(score, QUIET_SCORE_MIN, QUIET_SCORE_MAX);
  }
};

void scoreCaptures(Position& pos) {
  for (int i = pos.stageStart; i < pos.moveCount - 1; ++i)
    setScore(pos.moves[i], captureScore(pos, moveOf(pos.moves[i])));
}

// Scores the new quiets, moves the positive ones to the front in score order and marks
// where they end.
void scoreQuiets(Position& pos) {
  ValuedMove* first = pos.moves + pos.stageStart;
  ValuedMove* last = pos.moves + std::max(pos.moveCount - 1, pos.stageStart);
  const QuietScoring scoring(pos);
  for (ValuedMove* p = first; p < last; ++p) setScore(*p, scoring.score(pos, moveOf(*p)));
  ValuedMove* good = first;
  for (ValuedMove* p = first; p < last; ++p)
    if (scoreOf(*p) > 0) std::swap(*good++, *p);
  pos.goodQuietsEnd = good;
  sortByScore(first, good);
}

// Captures and promotions first by the capture table, then the other evasions by history.
void scoreEvasions(Position& pos) {
  ValuedMove* first = pos.moves + pos.stageStart;
  ValuedMove* last = pos.moves + std::max(pos.moveCount - 1, pos.stageStart);
  ValuedMove* quiet = first;
  for (ValuedMove* p = first; p < last; ++p) {
    Move m = moveOf(*p);
    if (pos.board[moveTo(m)] != BLANK || moveType(m) == PROMOTION || moveType(m) == ENPASSANT) std::swap(*quiet++, *p);
  }
  if (!pos.history) {
    for (ValuedMove* p = first; p < last; ++p) setScore(*p, captureScore(pos, moveOf(*p)));
    sortByScore(first, last);
    return;
  }
  for (ValuedMove* p = first; p < quiet; ++p) setScore(*p, captureScore(pos, moveOf(*p)));
  for (ValuedMove* p = quiet; p < last; ++p) {
    Move m = moveOf(*p);
    setScore(*p, (*pos.history)[pos.board[moveFrom(m)]][moveFrom(m)][moveTo(m)]);
  }
  sortByScore(first, quiet);
  sortByScore(quiet, last);
}

// Knight, rook and bishop versions of every queen promotion in the list, appended in place
// of the terminator.
void appendUnderpromotions(Position& pos) {
  int end = std::max(pos.moveCount - 1, 0), out = end;
  for (int i = 0; i < end && out + 4 <= MAX_MOVES; ++i) {
    Move m = moveOf(pos.moves[i]);
    if (moveType(m) != PROMOTION || promotionType(m) != QUEEN) continue;
    for (PieceType type : {KNIGHT, ROOK, BISHOP})
      pos.moves[out++] = unscored(makePromotion(moveFrom(m), moveTo(m), type));
  }
  pos.moves[out++] = unscored(MOVE_NONE);
  pos.moveCount = out;
}

// Killers are handed out by their own stage; once it has run, the later stages leave them out.
bool isKiller(const Position& pos, Move m) {
  return (pos.stagesVisited & (1u << STAGE_KILLERS)) && pos.killers && (m == pos.killers[0] || m == pos.killers[1]);
}

bool isListed(const Position& pos, Move m) {
  for (int i = 0; i < pos.moveCount - 1; ++i)
    if (moveOf(pos.moves[i]) == m) return true;
  return false;
}

void enterStage(Position& pos, PickerStage kind) {
  pos.stagesVisited |= 1u << kind;
  pos.stageStart = pos.moveCount > 0 ? pos.moveCount - 1 : 0;
  pos.pickIndex = pos.stageStart;  // list stages keep an absolute cursor into `moves`
  switch (kind) {
    case STAGE_HASH_MOVE:
    case STAGE_KILLERS: pos.pickIndex = 0; break;
    case STAGE_GOOD_CAPTURES:
      pos.generateGoodCaptures();
      scoreCaptures(pos);
      break;
    case STAGE_BAD_CAPTURES:
      pos.generateBadCaptures();
      scoreCaptures(pos);
      break;
    case STAGE_GOOD_QUIETS:
      pos.generateQuiets();
      scoreQuiets(pos);
      break;
    case STAGE_EVASIONS:
      pos.generateEvasions();
      pos.stageStart = pos.pickIndex = 0;
      scoreEvasions(pos);
      break;
    case STAGE_QUIET_CHECKS: pos.generateQuietChecks(); break;
    case STAGE_UNDERPROMOTIONS:
      if (pos.generateUnderpromotions) appendUnderpromotions(pos);
      break;
    case STAGE_BAD_QUIETS:
    case STAGE_END: break;
  }
}

// Best remaining entry by selection: every better entry found is swapped to the cursor.
Move selectBest(Position& pos, bool skipKillers) {
  ValuedMove* end = pos.moves + pos.moveCount - 1;
  while (pos.moves + pos.pickIndex < end) {
    ValuedMove* cursor = pos.moves + pos.pickIndex;
    for (ValuedMove* p = cursor + 1; p < end; ++p)
      if (scoreOf(*p) > scoreOf(*cursor)) std::swap(*p, *cursor);
    if (scoreOf(*cursor) < EXHAUSTED_BELOW) return MOVE_NONE;
    ++pos.pickIndex;
    Move m = moveOf(*cursor);
    if (!(skipKillers && isKiller(pos, m))) return m;
  }
  return MOVE_NONE;
}

Move nextInOrder(Position& pos, int end, bool skipKillers) {
  while (pos.pickIndex < end) {
    Move m = moveOf(pos.moves[pos.pickIndex++]);
    if (!(skipKillers && isKiller(pos, m))) return m;
  }
  return MOVE_NONE;
}

Move nextKiller(Position& pos) {
  while (pos.killers && pos.pickIndex < 2) {
    int slot = pos.pickIndex++;
    Move k = pos.killers[slot];
    if (k == MOVE_NONE || k == pos.hashMove || (slot == 1 && k == pos.killers[0])) continue;
    // A killer that is a good capture here has just been handed out by the capture stage.
    if (isListed(pos, k) || !pos.isPseudoLegal(k)) continue;
    return k;
  }
  return MOVE_NONE;
}

Move candidate(Position& pos, PickerStage kind) {
  switch (kind) {
    case STAGE_HASH_MOVE:
      if (pos.pickIndex++ == 0 && pos.hashMove != MOVE_NONE && pos.isPseudoLegal(pos.hashMove)) return pos.hashMove;
      return MOVE_NONE;
    case STAGE_GOOD_CAPTURES: return selectBest(pos, false);
    case STAGE_KILLERS: return nextKiller(pos);
    case STAGE_BAD_CAPTURES:
    case STAGE_BAD_QUIETS: return selectBest(pos, true);
    case STAGE_GOOD_QUIETS: return nextInOrder(pos, int(pos.goodQuietsEnd - pos.moves), true);
    case STAGE_UNDERPROMOTIONS: return nextInOrder(pos, pos.moveCount - 1, true);
    case STAGE_EVASIONS:
    case STAGE_QUIET_CHECKS: return nextInOrder(pos, pos.moveCount - 1, false);
    case STAGE_END: return MOVE_NONE;
  }
  return MOVE_NONE;
}

void startProgram(Position& pos, int program) {
  pos.stage = program + (pos.hashMove == MOVE_NONE ? 1 : 0);
  pos.stagesVisited = 0;
  pos.moveCount = 0;
  pos.stageStart = 0;
  pos.pickIndex = -1;
  pos.goodQuietsEnd = pos.moves;
  pos.generateUnderpromotions = 0;
}

}  // namespace

// Higher scores first; stable: equal scores keep their order. Each entry's place is the
// number of entries that go before it, counted by comparisons without branches (the
// compiler turns the count into vector compares), which beats an insertion sort's
// mispredicted shifts on lists of a few dozen moves.
void sortByScore(ValuedMove* begin, ValuedMove* end) {
  constexpr int LANES = 8;
  const int n = int(end - begin);
  if (n < 2) return;
  // Unique keys in the final order: the score, then the earlier entry.
  int32_t keys[MAX_MOVES + LANES];
  ValuedMove copy[MAX_MOVES];
  const int padded = (n + LANES - 1) / LANES * LANES;
  for (int i = 0; i < n; ++i) {
    copy[i] = begin[i];
    keys[i] = scoreOf(begin[i]) * 1024 - i;
  }
  for (int i = n; i < padded; ++i) keys[i] = INT32_MIN;
  for (int i = 0; i < n; ++i) {
    int before = 0;
    for (int j = 0; j < padded; ++j) before += keys[j] > keys[i];
    begin[before] = copy[i];
  }
}

void Position::initMainSearch(const HistoryTable* historyTable, const ContinuationTable* counterMoveTable,
                              const ContinuationTable* followupTable, Move* killerMoves, Move counter, Move hash) {
  history = historyTable;
  counterMoveHistory = counterMoveTable;
  followupHistory = followupTable;
  killers = killerMoves;
  counterMove = counter;
  hashMove = hash;
  startProgram(*this, inCheck() ? PROGRAM_EVASIONS : PROGRAM_MAIN);
}

void Position::initQuiescence(const HistoryTable* historyTable, const ContinuationTable* counterMoveTable,
                              const ContinuationTable* followupTable, Move hash) {
  history = historyTable;
  counterMoveHistory = counterMoveTable;
  followupHistory = followupTable;
  killers = nullptr;
  counterMove = MOVE_NONE;
  hashMove = hash;
  startProgram(*this, inCheck() ? PROGRAM_EVASIONS : PROGRAM_QUIESCENCE);
}

void Position::initQuiescenceWithChecks(const HistoryTable* historyTable, const ContinuationTable* counterMoveTable,
                                        const ContinuationTable* followupTable, Move counter, Move hash) {
  history = historyTable;
  counterMoveHistory = counterMoveTable;
  followupHistory = followupTable;
  killers = nullptr;
  counterMove = counter;
  hashMove = hash;
  startProgram(*this, inCheck() ? PROGRAM_EVASIONS : PROGRAM_QUIESCENCE_CHECKS);
}

Move Position::nextMove() {
  for (;;) {
    PickerStage kind = currentStage(*this);
    if (pickIndex < 0) enterStage(*this, kind);
    Move m = candidate(*this, kind);
    if (m == MOVE_NONE) {
      if (kind == STAGE_END) return MOVE_NONE;
      ++stage;
      // The remaining quiets continue where the good ones ended.
      if (kind != STAGE_GOOD_QUIETS) pickIndex = -1;
      continue;
    }
    if (kind != STAGE_HASH_MOVE && m == hashMove) continue;
    return m;
  }
}
