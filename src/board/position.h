// The board object: placement, incremental keys, attack maps of both sides, the
// node's move list and its move-picker state. The engine plays by copy-make: every
// move builds a fresh child Position from its parent, chained through `previous`.
#pragma once

#include <string>

#include "board/types.h"

struct MaterialEntry;
struct PawnEntry;

// Move-ordering tables owned by the search and read by the move picker.
using HistoryTable = int16_t[12][64][64];                // [piece][from][to]
using ContinuationTable = int16_t[12][64][12][64];       // [previous piece][its to][piece][to]

// Capacity of a node's move list, terminator included. Bounded by what the FEN
// reader accepts; the generators never write past it.
constexpr int MAX_MOVES = 256;

struct Position {
  // --- Copied from the parent by the child constructor ---
  Bitboard byColor[2];
  Bitboard byType[6];
  uint64_t hashKey;
  int32_t materialKey;
  uint64_t pawnKey;
  uint8_t epSquare;
  uint8_t castlingRights;
  uint8_t drawPlyCount;
  uint8_t sideToMove;
  int32_t pliesFromRoot;
  uint8_t board[64];
  Eval psq;
  uint8_t kingSquare[2];
  Position* previous;
  const MaterialEntry* material;
  PawnEntry* pawnEntry;

  // --- Per node: reset or recomputed ---
  ValuedMove moves[MAX_MOVES];
  int32_t moveCount;
  Bitboard attacksFrom[64];
  Bitboard attackedByThem;
  Bitboard attackedByUs;
  Bitboard attacksByPiece[12];
  Bitboard blockers[2];
  Bitboard kingSliders[2];
  int32_t pickIndex, stageStart, stage;
  int32_t result;
  Value staticEval;
  Move hashMove;
  Move* killers;
  Move lastMove;
  uint8_t capturedPiece;
  const HistoryTable* history;
  const ContinuationTable* counterMoveHistory;
  const ContinuationTable* followupHistory;
  Move counterMove;
  ValuedMove* goodQuietsEnd;
  uint8_t generateUnderpromotions;
  uint32_t stagesVisited;

  // --- Move picker (movepicker.cpp) and static exchange evaluation (see.cpp) ---
  // The picker hands out the node's moves one at a time, generating them in stages; it
  // reads the search's ordering tables through the pointers given here. `killerMoves`
  // points at this node's pair of killers (or is null). Every move is delivered once;
  // MOVE_NONE ends the sequence, after which the node must be initialised again.
  void initMainSearch(const HistoryTable* historyTable, const ContinuationTable* counterMoveTable,
                      const ContinuationTable* followupTable, Move* killerMoves, Move counter, Move hash);
  void initQuiescence(const HistoryTable* historyTable, const ContinuationTable* counterMoveTable,
                      const ContinuationTable* followupTable, Move hash);
  void initQuiescenceWithChecks(const HistoryTable* historyTable, const ContinuationTable* counterMoveTable,
                                const ContinuationTable* followupTable, Move counter, Move hash);
  Move nextMove();
  // Material outcome of the exchange a move starts on its target square, for the side to move.
  Value see(Move move);
  // 10000 when the move captures at least its own value and is no promotion, else see(move).
  Value seeSign(Move move);

  // --- Provided by the board: generation and pins (declared here until it is merged) ---
  void generateGoodCaptures();
  void generateBadCaptures();
  void generateQuiets();
  void generateEvasions();
  void generateQuietChecks();
  bool isPseudoLegal(Move move);
  Bitboard blockersFor(Color color);
};
