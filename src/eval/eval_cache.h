// The evaluation cache: one search thread's memo of static evaluations. Within one
// search the evaluation depends on the placement and the side to move alone, so a
// position met again (a transposition the table no longer holds, or a quiescence node
// below the table's reach) gets its value back without the work. Between searches the
// draw value that special endgames return may change (the side at the root, the
// contempt), so every search starts with an empty cache.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/position.h"

struct EvalCache {
  // 8192 one-word slots, 64 KB: small enough to stay near the processor (a cache of
  // 512 KB hits more often but measured slower). The low 13 bits of the key choose the
  // slot; the slot keeps the key's upper 48 bits beside the 16-bit value, so a hit
  // matches 61 of the key's 64 bits (only bits 13-15 go unchecked).
  static constexpr int SLOT_BITS = 13;
  static constexpr uint64_t VALUE_MASK = 0xFFFF;
  static_assert(SLOT_BITS <= 16, "the slot index must lie within the bits the value replaces");
  uint64_t slots[1 << SLOT_BITS];

  void clear() { std::memset(slots, 0, sizeof slots); }

  // Position::ongoingEvaluation through the cache: the value of a position whose game
  // goes on. A position that keeps its own value needs no slot.
  Value evaluate(const Position& pos) {
    if (pos.staticEval != VALUE_NOTYETDETERMINED) return pos.staticEval;
    uint64_t& slot = slots[pos.hashKey & ((uint64_t(1) << SLOT_BITS) - 1)];
    if (((slot ^ pos.hashKey) & ~VALUE_MASK) == 0) return Value(int16_t(slot & VALUE_MASK));
    const Value v = pos.ongoingEvaluation();
    slot = (pos.hashKey & ~VALUE_MASK) | uint16_t(v);
    return v;
  }
};
