// Probe speed, single thread: WDL and DTZ probes per second over the positions of the
// probe files, with every table already mapped. A measuring tool, not a test.
#include <chrono>
#include <cstdio>

#include "engine/initialize.h"
#include "tablebases/probe.h"
#include "tablebases/registry.h"
#include "tb_test_util.h"

using namespace tbtest;

int main() {
  buildTables();
  std::string path = fourManDir();
  std::vector<ProbeCase> cases = readProbeFile(std::string(QUILLFEN_TEST_DATA) + "/syzygy-probes.epd");
  if (haveFiveMan()) {
    path.append(":").append(fiveManDir());
    auto five = readProbeFile(sharedDataDir() + "/syzygy5-probes.epd");
    cases.insert(cases.end(), five.begin(), five.end());
  }
  tb::initTablebases(path);
  std::vector<tb::TbBoard> boards;
  for (const ProbeCase& c : cases) boards.push_back(boardOf(c.fen));

  auto rate = [&](bool dtz) {
    long sink = 0;
    int success;
    for (const auto& b : boards) sink += dtz ? tb::probeDtz(b, success) : tb::probeWdl(b, success);  // maps the files
    const int rounds = 200;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
      for (const auto& b : boards) sink += dtz ? tb::probeDtz(b, success) : tb::probeWdl(b, success);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s probes: %zu positions x %d rounds, %.0f probes/s (checksum %ld)\n", dtz ? "DTZ" : "WDL",
                boards.size(), rounds, double(boards.size()) * rounds / seconds, sink);
  };
  rate(false);
  rate(true);
}
