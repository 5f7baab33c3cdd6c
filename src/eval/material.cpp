/*
 * Derives, for combinations of piece counts, the score, phase, evaluation function and search
 * flags, and stores them in one global table. A general pass fills the slots from the counts
 * alone; a list of named endings then overwrites single fields, so it has to run second. Both find
 * a slot through the same key sum that positions carry, which makes a later lookup a plain array
 * access. Material beyond the table's limits gets one of two per-thread scratch entries, whose
 * score is recomputed from the board on each request.
 */
#include "eval/material.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/bitboard.h"
#include "eval/endgame.h"
#include "eval/psqt.h"

MaterialEntry MaterialTable[MATERIAL_TABLE_SIZE];

namespace {

constexpr Eval BISHOP_PAIR = {50, 50};

// Men of a configuration, [colour][PieceType], kings not counted.
struct Counts {
  int n[2][5] = {};

  // Must give the same sum as a position's materialKey, or entries would land where no lookup
  // finds them.
  int key() const {
    int key = MATERIAL_KEY_BASE;
    for (Color c : {WHITE, BLACK})
      for (PieceType t = QUEEN; t <= PAWN; ++t) key += n[c][t] * MATERIAL_KEY_WEIGHTS[makePiece(t, c)];
    return key;
  }
  bool hasPieces(Color c) const { return n[c][QUEEN] + n[c][ROOK] + n[c][BISHOP] + n[c][KNIGHT] > 0; }
  int men(Color c) const { return n[c][QUEEN] + n[c][ROOK] + n[c][BISHOP] + n[c][KNIGHT] + n[c][PAWN]; }
  int minors(Color c) const { return n[c][BISHOP] + n[c][KNIGHT]; }
  // Most valuable type present, 5 for a bare king.
  int topType(Color c) const {
    for (PieceType t = QUEEN; t <= PAWN; ++t)
      if (n[c][t] > 0) return t;
    return 5;
  }
};

// Counts from the bitboards, not from the key, so it also works for material the key cannot
// express.
Counts countsOf(const Position& pos) {
  Counts c;
  for (Color side : {WHITE, BLACK})
    for (PieceType t = QUEEN; t <= PAWN; ++t) c.n[side][t] = popcount(pos.byColor[side] & pos.byType[t]);
  return c;
}

// Parses a configuration written as White's men, 'v', Black's men: "KRPvKR".
Counts parse(std::string_view text) {
  // A letter's index is used directly as its PieceType, so the order must match QUEEN to PAWN.
  // Apart from these letters, only K and v may occur in the text.
  constexpr std::string_view LETTERS = "QRBNP";
  Counts c;
  Color side = WHITE;
  for (char ch : text) {
    if (ch == 'v')
      side = BLACK;
    else if (ch != 'K')
      ++c.n[side][LETTERS.find(ch)];
  }
  return c;
}

void writeEntry(const Counts& c, int tablebaseMen) {
  MaterialEntry& e = MaterialTable[c.key()];
  const int Q = c.n[WHITE][QUEEN], q = c.n[BLACK][QUEEN], R = c.n[WHITE][ROOK], r = c.n[BLACK][ROOK];
  const int B = c.n[WHITE][BISHOP], b = c.n[BLACK][BISHOP], N = c.n[WHITE][KNIGHT], n = c.n[BLACK][KNIGHT];
  const int P = c.n[WHITE][PAWN], p = c.n[BLACK][PAWN];

  Eval score;
  for (PieceType t = QUEEN; t <= PAWN; ++t) score += PieceValues[t] * (c.n[WHITE][t] - c.n[BLACK][t]);
  // A pair against a pair cancels out; two bishops against one or none count for their owner.
  if ((B == 2 || b == 2) && B != b) score += B == 2 ? BISHOP_PAIR : -BISHOP_PAIR;

  const int weight = 4 * (Q + q) + 2 * (R + r) + (B + b + N + n);
  // The weights reach 24 with all pieces present, and 6156 is 24 * 256 plus 12 for rounding: full
  // material gives 12 / 24 = 0, one rook each (weight 4) gives 5132 / 24 = 213, and bare kings
  // give 256.
  e.phase = uint16_t((6156 - 256 * weight) / 24);

  // The order matters. Material without pieces, bare kings included, is taken first, so a lone
  // king in the next two branches faces at least one piece. KBPvK lands in evaluateKXK here and is
  // redirected by applyOverrides.
  if (!c.hasPieces(WHITE) && !c.hasPieces(BLACK))
    e.evaluationFunction = evaluatePawnEnding;
  else if (c.men(WHITE) == 0)
    e.evaluationFunction = evaluateKXK<BLACK>;
  else if (c.men(BLACK) == 0)
    e.evaluationFunction = evaluateKXK<WHITE>;
  else if (B == 1 && P == 1 && Q + R + N == 0)
    e.evaluationFunction = evaluateKBPX<WHITE>;
  else if (b == 1 && p == 1 && q + r + n == 0)
    e.evaluationFunction = evaluateKBPX<BLACK>;
  else
    e.evaluationFunction = evaluateStandard;

  e.topPieceTypes = uint8_t(c.topType(WHITE) | c.topType(BLACK) << 4);

  e.flags = 0;
  // Counts don't show which square colours the bishops stand on, hence only a candidate. Rooks and
  // pawns may still be present.
  if (B == 1 && b == 1 && N + n + Q + q == 0) e.flags |= MAT_OCB_CANDIDATE;
  if (tablebaseMen > 0 && c.men(WHITE) + c.men(BLACK) + 2 <= tablebaseMen) e.flags |= MAT_TB_PROBE;
  if (!c.hasPieces(WHITE)) e.flags |= MAT_WHITE_NO_PIECES;
  if (!c.hasPieces(BLACK)) e.flags |= MAT_BLACK_NO_PIECES;

  // One minor piece each and few pawns: the extra pawn is hard to convert.
  if (Q + q + R + r == 0 && c.minors(WHITE) == 1 && c.minors(BLACK) == 1 && P != p && P + p < 5 && std::abs(P - p) < 2)
    score.eg = int16_t(score.eg / (4 - std::max(P, p)));
  // The condition above admits only one pawn against none (endgame score divided by 3) and two
  // against one (divided by 2), so the divisor cannot reach zero.
  e.score = score;
}

MaterialEntry& entryOf(std::string_view configuration) { return MaterialTable[parse(configuration).key()]; }

void setDraw(std::initializer_list<std::string_view> configurations, bool zeroScore) {
  for (auto c : configurations) {
    entryOf(c).evaluationFunction = evaluateDraw;
    if (zeroScore) entryOf(c).score = Eval();
  }
}

// Replaces the whole score, corrections included, but not the function: KRvKB keeps
// evaluateStandard, with 20 as its material score.
void setScore(std::initializer_list<std::string_view> configurations, Eval score) {
  for (auto c : configurations) entryOf(c).score = score;
}

void setFunction(std::initializer_list<std::string_view> configurations, EvaluationFunction f) {
  for (auto c : configurations) entryOf(c).evaluationFunction = f;
}

// Known endgames: draws, fixed corrections and the special evaluation functions.
void applyOverrides() {
  // Flags are added with |=, so bits set by writeEntry, such as MAT_TB_PROBE, survive.
  for (auto c : {"KvK", "KBvK", "KvKB", "KNvK", "KvKN"}) entryOf(c).flags |= MAT_INSUFFICIENT;
  setDraw({"KvK", "KBvK", "KvKB", "KNvK", "KvKN"}, true);
  setDraw({"KNNvK", "KvKNN"}, true);
  setFunction({"KPvK"}, evaluateKPK<WHITE>);
  setFunction({"KvKP"}, evaluateKPK<BLACK>);
  setFunction({"KQvK", "KRvK", "KBBvK", "KQvKR"}, evaluateKXK<WHITE>);
  setFunction({"KvKQ", "KvKR", "KvKBB", "KRvKQ"}, evaluateKXK<BLACK>);
  setFunction({"KBNvK"}, evaluateKBNK<WHITE>);
  setFunction({"KvKBN"}, evaluateKBNK<BLACK>);
  // Material is equal in these four, so their scores are already zero and need no reset.
  setDraw({"KQvKQ", "KRvKR", "KBvKB", "KNvKN"}, false);
  setScore({"KRvKB", "KRvKN"}, Eval(20, 20));
  setScore({"KRvKBP", "KRvKNP"}, Eval(10, 10));
  setScore({"KBvKR", "KNvKR"}, Eval(-20, -20));
  setScore({"KBPvKR", "KNPvKR"}, Eval(-10, -10));
  setDraw({"KQBvKQ", "KQvKQB", "KQNvKQ", "KQvKQN"}, true);
  setDraw({"KQvKRR", "KRRvKQ", "KQvKRB", "KRBvKQ"}, true);
  setScore({"KQvKRN", "KBNvKR"}, Eval(25, 25));
  setScore({"KRNvKQ", "KRvKBN"}, Eval(-25, -25));
  setDraw({"KRRvKRB", "KRBvKRR"}, true);
  setScore({"KRRvKRN", "KRBvKR"}, Eval(20, 20));
  setScore({"KRNvKRR", "KRvKRB"}, Eval(-20, -20));
  setScore({"KRNvKR"}, Eval(10, 10));
  setScore({"KRvKRN"}, Eval(-10, -10));
  setFunction({"KBPvK"}, evaluateKBPK<WHITE>);
  setFunction({"KvKBP"}, evaluateKBPK<BLACK>);
  entryOf("KQvKP").flags |= MAT_QUEEN_VS_PAWN;
  entryOf("KPvKQ").flags |= MAT_QUEEN_VS_PAWN;
  setFunction({"KQvKP"}, evaluateKQKP<WHITE>);
  setFunction({"KPvKQ"}, evaluateKQKP<BLACK>);
  setFunction({"KRvKP"}, evaluateKRKP<WHITE>);
  setFunction({"KPvKR"}, evaluateKRKP<BLACK>);
  setFunction({"KNvKP"}, evaluateKNKP<WHITE>);
  setFunction({"KPvKN"}, evaluateKNKP<BLACK>);
  setFunction({"KBvKP"}, evaluateKBKP<WHITE>);
  setFunction({"KPvKB"}, evaluateKBKP<BLACK>);
  for (int pawns = 2; pawns <= 8; ++pawns) {
    const std::string many(pawns, 'P');
    setFunction({"KNvK" + many}, evaluateKNKPs<WHITE>);
    setFunction({"K" + many + "vKN"}, evaluateKNKPs<BLACK>);
    setFunction({"KBvK" + many}, evaluateKBKPs<WHITE>);
    setFunction({"K" + many + "vKB"}, evaluateKBKPs<BLACK>);
  }
  setFunction({"KQPvKQ", "KQvKQP"}, evaluateKQPKQ);
  setFunction({"KQvKRP"}, evaluateKQKRP<WHITE>);
  setFunction({"KRPvKQ"}, evaluateKQKRP<BLACK>);
}

// The scratch entries of material outside the table, one without and one with the
// tablebase flag (few enough men for the loaded tables); only their scores change.
thread_local MaterialEntry scratchMaterial = {Eval(), 128, evaluateStandard, 0, 0};
thread_local MaterialEntry scratchProbedMaterial = {Eval(), 128, evaluateStandard, MAT_TB_PROBE, 0};

// The men count (kings included) up to which material is probed; 0: none.
int probedMen = 0;

}  // namespace

// Rewrites the shared table without locking, and slots pass through a null function on the way, so
// no other thread may be evaluating meanwhile.
void buildMaterialTable(int tablebaseMen) {
  probedMen = tablebaseMen;
  std::fill(std::begin(MaterialTable), std::end(MaterialTable),
            MaterialEntry{Eval(-32767, -32767), 128, nullptr, 0, 0});
  Counts c;
  // The loops visit 2 * 2 * 3^6 * 9 * 9 = 236196 configurations, fewer than the table has slots;
  // the others keep the null function and the -32767 score from the fill.
  for (int Q = 0; Q <= 1; ++Q)
    for (int q = 0; q <= 1; ++q)
      for (int R = 0; R <= 2; ++R)
        for (int r = 0; r <= 2; ++r)
          for (int B = 0; B <= 2; ++B)
            for (int b = 0; b <= 2; ++b)
              for (int N = 0; N <= 2; ++N)
                for (int n = 0; n <= 2; ++n)
                  for (int P = 0; P <= 8; ++P)
                    for (int p = 0; p <= 8; ++p) {
                      c.n[WHITE][QUEEN] = Q, c.n[BLACK][QUEEN] = q, c.n[WHITE][ROOK] = R, c.n[BLACK][ROOK] = r;
                      c.n[WHITE][BISHOP] = B, c.n[BLACK][BISHOP] = b, c.n[WHITE][KNIGHT] = N;
                      c.n[BLACK][KNIGHT] = n, c.n[WHITE][PAWN] = P, c.n[BLACK][PAWN] = p;
                      writeEntry(c, tablebaseMen);
                    }
  applyOverrides();
}

Eval unusualMaterialScore(const Position& pos) {
  const Counts c = countsOf(pos);
  Eval score;
  for (PieceType t = QUEEN; t <= PAWN; ++t) score += PieceValues[t] * (c.n[WHITE][t] - c.n[BLACK][t]);
  return score;
}

// The next call on the same thread may overwrite the score behind the returned pointer.
const MaterialEntry* unusualMaterialEntry(const Position& pos) {
  MaterialEntry& e = popcount(pos.occupied()) <= probedMen ? scratchProbedMaterial : scratchMaterial;
  e.score = unusualMaterialScore(pos);
  return &e;
}

const MaterialEntry* materialEntryOf(const Position& pos) {
  assert(pos.materialKey == MATERIAL_KEY_UNUSUAL || (pos.materialKey > 0 && pos.materialKey < MATERIAL_TABLE_SIZE));
  return pos.materialKey == MATERIAL_KEY_UNUSUAL ? unusualMaterialEntry(pos) : &MaterialTable[pos.materialKey];
}
