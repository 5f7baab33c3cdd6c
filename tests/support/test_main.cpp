/*
 * Builds the engine's tables once, before any test runs.
 */
#include <gtest/gtest.h>

#include "engine/initialize.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  buildTables();
  return RUN_ALL_TESTS();
}
