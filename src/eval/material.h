// The material table: everything known about a material configuration (balance with
// imbalance corrections, game phase, evaluation function, search flags), computed
// once for every configuration and indexed directly by the position's material key.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"

constexpr uint8_t MAT_QUEEN_VS_PAWN = 0x01;
constexpr uint8_t MAT_INSUFFICIENT = 0x02;
constexpr uint8_t MAT_TB_PROBE = 0x04;
constexpr uint8_t MAT_OCB_CANDIDATE = 0x08;
constexpr uint8_t MAT_WHITE_NO_PIECES = 0x10;  // tested as MAT_WHITE_NO_PIECES << side
constexpr uint8_t MAT_BLACK_NO_PIECES = 0x20;

struct MaterialEntry {
  Eval score;      // White's point of view
  uint16_t phase;  // 0 = all pieces on the board ... 256 = kings and pawns only
  EvaluationFunction evaluationFunction;
  uint8_t flags;
  uint8_t topPieceTypes;  // low nibble White's most valuable type present (5 = king only), high nibble Black's
};

// Indexed by the material key (Position: MATERIAL_KEY_BASE plus the weights of the
// pieces), one to one on the configurations with at most one queen and two rooks,
// bishops and knights per side (keys 1 ... 239328). MATERIAL_KEY_UNUSUAL is never
// looked up.
constexpr int MATERIAL_TABLE_SIZE = 239330;

extern MaterialEntry MaterialTable[MATERIAL_TABLE_SIZE];

// Fills the whole table. Run at start-up and again after tablebases have been loaded:
// MAT_TB_PROBE marks the configurations of at most `tablebaseMen` men (kings included),
// the caller passes tb::maxMen(), and 0 marks none.
void buildMaterialTable(int tablebaseMen);

// Piece values alone, White's view: the score of material outside the table.
Eval unusualMaterialScore(const Position& pos);

// Points one of the calling thread's two scratch entries at the position's material
// (outside the table) and returns it: the one with MAT_TB_PROBE when the position has
// no more men than the tablebases passed to buildMaterialTable, the other otherwise.
// Their phase, function, flags and top piece types are fixed.
const MaterialEntry* unusualMaterialEntry(const Position& pos);

// The entry of the position's material key: its table slot, or the refreshed scratch
// entry of the calling thread.
const MaterialEntry* materialEntryOf(const Position& pos);

// The material term of the evaluation. The scratch entry is shared by all of a
// thread's positions with unusual material, so its score may describe another node;
// for those positions the score is recomputed from the placement.
inline Eval materialScore(const Position& pos) {
  return pos.materialKey == MATERIAL_KEY_UNUSUAL ? unusualMaterialScore(pos) : pos.material->score;
}
