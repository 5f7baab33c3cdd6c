// The board object: placement, incremental keys, attack maps of both sides, the
// node's move list and its move-picker state. The engine plays by copy-make: every
// move builds a fresh child Position from its parent, chained through `previous`.
#pragma once

#include <immintrin.h>

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "board/attacks.h"
#include "board/types.h"
#include "board/zobrist.h"
#include "eval/psqt.h"

struct MaterialEntry;
struct PawnEntry;

// Move-ordering tables owned by the search and read by the move picker.
using HistoryTable = int16_t[12][64][64];           // [piece][from][to]
using ContinuationTable = int16_t[12][64][12][64];  // [previous piece][its to][piece][to]

// Upper bound on the entries of one node's move list, by argument. The FEN reader
// accepts only material that promotions can produce (extra queens, rooks, bishops
// and knights beyond 1, 2, 2, 2 no more than the missing pawns), and making moves
// keeps that true. So a side has at most 9 queens, 2 rooks, 2 bishops, 2 knights
// (a pawn is worth at most 12 entries, less than the 27 of a queen it could become).
// Per piece and list at most: king 8 steps + 2 castlings, queen 27, rook 14,
// bishop 13, knight 8, pawn 12 (three targets times four promotion pieces; a pawn
// push listed twice by the quiet-check generator stays below that). Every list the
// generators and the picker build, the staged ones appended into one list included,
// holds each move of one piece at most as often as that count allows, plus one
// terminator.
constexpr int MAX_PSEUDO_LEGAL_MOVES = (8 + 2) + 9 * 27 + 2 * 14 + 2 * 13 + 2 * 8;
constexpr int MAX_MOVES = MAX_PSEUDO_LEGAL_MOVES + 1;
static_assert(MAX_MOVES == 324);

// What the rules say of a position; gameResult (or searchResult) works it out once and
// caches it in `result`.
enum GameResult : int32_t {
  RESULT_UNKNOWN = 0,  // not yet asked
  RESULT_ONGOING = 1,
  RESULT_DRAW = 2,  // fifty moves, repetition, insufficient material or stalemate
  RESULT_MATE = 3,  // the side to move is checkmated
};

// Why the FEN reader refused a text (the caller keeps its previous position).
enum class FenError : uint8_t {
  NONE,
  PLACEMENT,            // not eight ranks of eight squares
  KINGS,                // not exactly one king of each colour
  PAWN_ON_BACK_RANK,    // a pawn on the first or last rank
  TOO_MANY_MEN,         // more than 16 men or 8 pawns of a colour
  IMPOSSIBLE_MATERIAL,  // more promoted pieces than missing pawns
  SIDE_TO_MOVE,         // the side field is neither "w" nor "b"
  OPPONENT_IN_CHECK,    // the side not to move is in check
};

// Process-wide: plies of game history before the search root that repetition
// detection may follow through `previous`. Reset by the FEN reader, raised by the
// front ends as they apply game moves; never more than the positions linked.
extern int32_t historyPlies;

struct Position {
  // --- Copied from the parent by the child constructor (one block) ---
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
  const Position* previous;  // overwritten with the parent after the block copy
  const MaterialEntry* material;
  PawnEntry* pawnEntry;
  // The attack maps travel with the block: makeMove then recomputes only the pieces
  // that moved and the sliders whose rays the move touched.
  Bitboard attacksFrom[64];
  Bitboard attacksByPiece[12];
  Bitboard attackedByThem;
  Bitboard attackedByUs;

  // --- Per node: reset or filled by the generators and the picker ---
  ValuedMove moves[MAX_MOVES];
  int32_t moveCount;
  Bitboard blockers[2];
  Bitboard kingSliders[2];
  // Per king colour: the squares from which a rook-like [0] and a bishop-like [1]
  // piece would attack that king on the board as it stands; computed on first use
  // ([0] all bits set until then).
  Bitboard checkSquares[2][2];
  int32_t pickIndex, stageStart, stage;
  GameResult result;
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

  // --- Set-up, FEN and printing (position.cpp) ---
  static constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // The start position.
  Position();
  // A position from trusted FEN text; a text the reader refuses gives the start position.
  explicit Position(std::string_view fen);
  // The child constructor: copies the parent's placement, keys, state and attack maps
  // and links to it; makeMove (or switchSide) then brings it up to date.
  explicit Position(const Position* parent);

  // Replaces the whole position and, when the text has castling rights, the
  // process-wide castling configuration that every live position shares (so do the
  // two constructors above). On a refused text
  // nothing changes (this position, the configuration, historyPlies) and the
  // reason is stored in *why when given.
  bool setFromFEN(std::string_view fen, FenError* why = nullptr);
  std::string fen() const;
  std::string print() const;

  // --- Making moves and position state (makemove.cpp, gamestate.cpp) ---
  // Applies a pseudo-legal move to this freshly constructed child; true when the
  // side that moved is not left in check.
  bool makeMove(Move move);
  // The hash key the child would have after a pseudo-legal move, without making it: a
  // caller can fetch what it needs for the child (its table entry) while it still
  // decides about the move.
  uint64_t keyAfter(Move move) const;
  // The hash key after the null move (switchSide with no en-passant square).
  uint64_t keyAfterNullMove() const {
    return hashKey ^ zobrist::SIDE_KEY ^ (epSquare != SQ_NONE ? zobrist::enPassantKeys[fileOf(epSquare)] : 0);
  }
  // The null move, applied in place and undone by a second call with the saved values.
  void switchSide(Square newEpSquare, Move newLastMove);
  void copyAttackData(const Position& other);
  Bitboard computeAttacks(Color color);
  Bitboard blockersFor(Color color);
  const Bitboard* checkSquaresFor(Color color);
  Bitboard attackersTo(Square square, Color color) const;
  bool isLegalByTrial(Move move) const;
  int32_t materialKeyOf() const;
  bool isUnusualMaterial() const;
  // Whether the position occurred before, 2, 4, ... plies back within the half-move
  // clock and the game history. For the game itself one earlier occurrence is enough.
  bool isRepetition() const;
  // The earlier occurrences of the position, at most `most` of them, looked for as
  // isRepetition does (a third occurrence in all is two), or only as far as `reach`
  // plies back (and the half-move clock).
  int earlierOccurrences(int most) const;
  int earlierOccurrences(int most, int reach) const;
  // The search's rule: an earlier occurrence in the search's own lines, the root
  // included (at most pliesFromRoot plies back), is enough, since the search may
  // repeat it at will; a position of the game before the root is drawn only when it
  // occurs for the third time (two earlier occurrences). The root's own table entry
  // would otherwise stand in for every line that returns to it, and hide a perpetual
  // check from a root met for the first time.
  bool isSearchRepetition() const;
  // Ongoing, drawn or mate, with isRepetition (the game's view); searchResult is the
  // same with isSearchRepetition, for the nodes of a search.
  GameResult gameResult();
  GameResult searchResult();
  // The static evaluation for the side to move, or the draw or mate value when the
  // game is over; cached in staticEval.
  Value evaluate();
  // The static evaluation for a game that goes on (the cached one if any), without
  // caching it: for callers that work it out before they know whether they need it.
  Value ongoingEvaluation() const;
  bool hasLegalMove();
  bool hasLegalEvasion();

  // --- Move generation (movegen.cpp) ---
  void generateAll();
  void generateGoodCaptures();
  void generateBadCaptures();
  void generateQuiets();
  void generateEvasions();
  void generateQuietChecks();
  void generateLegal();
  // The legal moves here, in generation order, into `out` (room for MAX_MOVES); their
  // count. Built on a scratch child, so this node's own list and picker stay intact.
  int legalMoves(Move* out) const;
  // Whether the move is one of the legal moves here (checked against a generated list).
  bool isLegal(Move move) const;
  bool isPseudoLegal(Move move) const;
  bool givesCheck(Move move);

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

  // --- Small queries ---
  Bitboard occupied() const { return byColor[WHITE] | byColor[BLACK]; }
  Bitboard pieces(Color c, PieceType t) const { return byColor[c] & byType[t]; }
  bool inCheck() const { return (attackedByThem & squareBB[kingSquare[sideToMove]]) != 0; }

 private:
  static constexpr size_t COPIED_BYTES = 816;
  static void copyBlock(unsigned char* to, const unsigned char* from);
  uint32_t updateAttacks(Bitboard occupiedBefore, Bitboard placed, uint32_t changedPieces);
  Bitboard attackedBy(Color color) const;
  struct Uninitialized {};
  explicit Position(Uninitialized) {}
  // An earlier occurrence at most lonePlies back is a repetition on its own; one
  // further back only with a second.
  bool repeats(int32_t lonePlies) const;
  GameResult resultWith(int32_t lonePlies);
  void setUpFrom(const Piece* placement, Color side, uint8_t rights, Square ep, int plyCount);
  void clearPerNodeFields();
  void addPiece(Piece piece, Square square);
  void removePiece(Piece piece, Square square);
  void setEnPassant(Square square);
  void clearEnPassant();
  void setMaterialEntry();
  void updateMaterialAfterCapture();
  void updateMaterialAfterPromotion(Piece promoted, Piece captured);
};

// The search makes one Position per node: the copied block must stay small, and the
// whole object must stay a plain value (no constructor work beyond the copy).
static_assert(std::is_trivially_copyable_v<Position>);
static_assert(std::is_standard_layout_v<Position>);
static_assert(offsetof(Position, attacksFrom) == 192, "placement, keys and state fill three cache lines");
static_assert(offsetof(Position, moves) == 816, "the block a child copies");
static_assert(sizeof(Position) == 2272);

// Material-key weights per Piece code: materialKey = 1839 + sum of count x weight.
inline constexpr int32_t MATERIAL_KEY_WEIGHTS[13] = {729, 1458, 486, -405, 279, -270, 246, -244, 2916, 26244, 0, 0, 0};
constexpr int32_t MATERIAL_KEY_BASE = 1839;
constexpr int32_t MATERIAL_KEY_UNUSUAL = 239329;

inline Position::Position(const Position* parent) {
  copyBlock(reinterpret_cast<unsigned char*>(this), reinterpret_cast<const unsigned char*>(parent));
  previous = parent;
  clearPerNodeFields();
}

// Vector moves, not a library call: this runs once per node of every search.
inline void Position::copyBlock(unsigned char* to, const unsigned char* from) {
  static_assert(COPIED_BYTES == offsetof(Position, moves) && COPIED_BYTES % 16 == 0);
#ifdef __AVX2__
#pragma GCC unroll 32
  for (size_t i = 0; i + 32 <= COPIED_BYTES; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  if constexpr (COPIED_BYTES % 32)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + COPIED_BYTES - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + COPIED_BYTES - 16)));
#else
#pragma GCC unroll 64
  for (size_t i = 0; i < COPIED_BYTES; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
}

inline void Position::clearPerNodeFields() {
  moveCount = 0;
  blockers[WHITE] = blockers[BLACK] = ALL_SQUARES;
  checkSquares[WHITE][0] = checkSquares[BLACK][0] = ALL_SQUARES;
  result = RESULT_UNKNOWN;
  staticEval = VALUE_NOTYETDETERMINED;
  lastMove = MOVE_NONE;
  capturedPiece = BLANK;
  counterMove = MOVE_NONE;
  generateUnderpromotions = 0;
}

// Forced inline: makeMove calls these on its hottest path and the compiler, seeing a
// large caller, would otherwise keep them out of line.
[[gnu::always_inline]] inline void Position::addPiece(Piece piece, Square square) {
  assert(piece < BLANK && square < 64 && board[square] == BLANK);
  board[square] = piece;
  byType[typeOf(piece)] |= squareBB[square];
  byColor[colorOf(piece)] |= squareBB[square];
  psq += PSQT[piece][square];
  hashKey ^= zobrist::pieceKeys[piece][square];
}

[[gnu::always_inline]] inline void Position::removePiece(Piece piece, Square square) {
  assert(piece < BLANK && square < 64 && board[square] == piece);
  board[square] = BLANK;
  byType[typeOf(piece)] ^= squareBB[square];
  byColor[colorOf(piece)] ^= squareBB[square];
  psq -= PSQT[piece][square];
  hashKey ^= zobrist::pieceKeys[piece][square];
}
