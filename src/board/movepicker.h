// What the staged move picker shows of itself: the stage kinds and programs (the picker
// state lives in Position: `stage` is the position in STAGE_PROGRAMS), and the form in
// which a move indexes the move-ordering tables.
#pragma once

#include <cstdint>
#include <iterator>

#include "board/castling.h"
#include "board/position.h"

// Orders scored moves by score, highest first; equal scores keep their order. No
// allocation: the picker's stages and the search's root lists use it.
void sortByScore(ValuedMove* begin, ValuedMove* end);

// Stage kinds, numbered as they are stored in the programs.
enum PickerStage : uint8_t {
  STAGE_BAD_CAPTURES = 2,
  STAGE_GOOD_CAPTURES = 3,
  STAGE_EVASIONS = 6,
  STAGE_QUIET_CHECKS = 7,
  STAGE_HASH_MOVE = 12,
  STAGE_KILLERS = 13,
  STAGE_UNDERPROMOTIONS = 15,
  STAGE_GOOD_QUIETS = 16,
  STAGE_BAD_QUIETS = 17,
  STAGE_END = 20,
};

// Programs by start index: main search, quiescence, in check, quiescence with quiet checks.
// clang-format off
inline constexpr uint8_t STAGE_PROGRAMS[] = {
    STAGE_HASH_MOVE, STAGE_GOOD_CAPTURES, STAGE_KILLERS, STAGE_BAD_CAPTURES,                     // 0
        STAGE_GOOD_QUIETS, STAGE_BAD_QUIETS, STAGE_UNDERPROMOTIONS, STAGE_END,
    STAGE_HASH_MOVE, STAGE_GOOD_CAPTURES, STAGE_BAD_CAPTURES, STAGE_END,                        // 8
    STAGE_HASH_MOVE, STAGE_EVASIONS, STAGE_UNDERPROMOTIONS, STAGE_END,                          // 12
    STAGE_HASH_MOVE, STAGE_GOOD_CAPTURES, STAGE_BAD_CAPTURES, STAGE_QUIET_CHECKS,               // 16
        STAGE_UNDERPROMOTIONS, STAGE_END,
};
// clang-format on
constexpr int PROGRAM_MAIN = 0;
constexpr int PROGRAM_QUIESCENCE = 8;
constexpr int PROGRAM_EVASIONS = 12;
constexpr int PROGRAM_QUIESCENCE_CHECKS = 16;
static_assert(STAGE_PROGRAMS[PROGRAM_QUIESCENCE - 1] == STAGE_END &&
              STAGE_PROGRAMS[PROGRAM_EVASIONS - 1] == STAGE_END &&
              STAGE_PROGRAMS[PROGRAM_QUIESCENCE_CHECKS - 1] == STAGE_END && std::size(STAGE_PROGRAMS) == 22);

// The stage kind the picker of a node is in.
inline PickerStage currentStage(const Position& pos) { return PickerStage(STAGE_PROGRAMS[pos.stage]); }

// A Chess960 castling (king onto own rook) in the standard king-destination form: g-file
// when the rook lies beyond the king, else c-file, on the mover's first rank.
constexpr Move standardCastling(Move m) {
  Square to = Square((moveFrom(m) < moveTo(m) ? 6 : 2) + (m & 0x800 ? 56 : 0));
  return Move(CASTLING | (m & 0xFC0) | to);
}

// The form in which a move indexes history, counter-move and quiet-scoring tables.
inline Move orderingMove(Move m) { return chess960 && moveType(m) == CASTLING ? standardCastling(m) : m; }
