// Speed of book probes on the shared book (92954 entries): positions the book knows
// and a position it does not, with the legal-move list made beforehand:
//   build/release/tests/book/quillfen_book_benchmark
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "book/book.h"
#include "engine/initialize.h"

namespace {

// Takes the first line of each blank-separated block as a FEN and skips the block's other lines;
// repeated blank lines do no harm. Holding pointers lets the vector grow without moving a
// Position.
std::vector<std::unique_ptr<Position>> bookPositions() {
  std::ifstream in(std::string(QUILLFEN_TEST_DATA) + "/book/book-probes.txt");
  std::vector<std::unique_ptr<Position>> positions;
  bool blockStart = true;
  for (std::string line; std::getline(in, line);) {
    if (blockStart && !line.empty()) {
      auto pos = std::make_unique<Position>(line);
      pos->generateLegal();
      positions.push_back(std::move(pos));
    }
    blockStart = line.empty();
  }
  return positions;
}

void probe(benchmark::State& state, bool known) {
  buildTables();
  polyglot::Book book(std::string(QUILLFEN_TEST_DATA) + "/book/performance.bin");
  auto positions = bookPositions();
  if (!known) {
    // Shrinks the list to one slot, whose content is then replaced by a position with bare kings.
    positions.resize(1);
    positions[0] = std::make_unique<Position>("8/8/4k3/8/8/4K3/8/8 w - - 0 1");
    positions[0]->generateLegal();
  }
  // Only the probes are timed. The false argument asks for a weighted draw, not the best entry.
  for (auto _ : state)
    for (const auto& pos : positions)
      benchmark::DoNotOptimize(book.probeBook(*pos, false, pos->moves, pos->moveCount - 1));
  // Counts single probes, so the rates of the two runs compare although their lists differ in
  // length.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(positions.size()));
}
BENCHMARK_CAPTURE(probe, knownPositions, true);
BENCHMARK_CAPTURE(probe, unknownPosition, false);

}  // namespace

BENCHMARK_MAIN();
