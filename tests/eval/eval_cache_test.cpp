#include "eval/eval_cache.h"

#include <gtest/gtest.h>

#include <memory>

#include "eval/eval_positions.h"
#include "eval/material.h"

namespace {

Value direct(const Position& pos) { return pos.material->evaluationFunction(pos); }

}  // namespace

// Far more positions than slots, so that slots are shared and replaced; every answer,
// first sight or hit, must be the evaluation itself.
TEST(EvalCache, AnswersAreTheEvaluationThroughHitsAndReplacements) {
  auto cache = std::make_unique<EvalCache>();
  const auto fens = randomGamePositions(7, 180, 120);
  ASSERT_GT(fens.size(), size_t(2) << EvalCache::SLOT_BITS);
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& fen : fens) {
      auto pos = makePosition(fen);
      ASSERT_EQ(cache->evaluate(*pos), direct(*pos)) << fen;
      ASSERT_EQ(cache->evaluate(*pos), direct(*pos)) << fen;
    }
}

TEST(EvalCache, KeysSharingASlotAreKeptApart) {
  auto cache = std::make_unique<EvalCache>();
  auto a = makePosition("4k3/pp3ppp/8/3p4/3P4/8/PP3PPP/4K3 w - - 0 1");
  auto b = makePosition("r3k3/8/8/8/8/8/8/4K3 b - - 0 1");
  ASSERT_NE(direct(*a), direct(*b));
  // The same slot, keys that differ in one of the bits the slot keeps.
  for (uint64_t high : {uint64_t(1) << 63, uint64_t(1) << 40, uint64_t(1) << 16}) {
    b->hashKey = a->hashKey ^ high;
    EXPECT_EQ(cache->evaluate(*a), direct(*a));
    EXPECT_EQ(cache->evaluate(*b), direct(*b));
    EXPECT_EQ(cache->evaluate(*a), direct(*a));
  }
}

TEST(EvalCache, APositionsOwnValueComesFirst) {
  auto cache = std::make_unique<EvalCache>();
  auto pos = makePosition(Position::START_FEN);
  pos->staticEval = Value(123);
  EXPECT_EQ(cache->evaluate(*pos), Value(123));
}
