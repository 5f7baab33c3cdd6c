#include "tablebases/probe.h"

#include <gtest/gtest.h>

#include "tablebases/registry.h"
#include "tb_test_util.h"

using namespace tbtest;

namespace {

void expectProbes(const std::vector<ProbeCase>& cases, bool mirrored) {
  for (const ProbeCase& c : cases) {
    const std::string fen = mirrored ? colourMirror(c.fen) : c.fen;
    const tb::TbBoard b = boardOf(fen);
    int success;
    const int wdl = tb::probeWdl(b, success);
    ASSERT_NE(success, 0) << fen;
    EXPECT_EQ(wdl, c.wdl) << fen;
    const int dtz = tb::probeDtz(b, success);
    ASSERT_NE(success, 0) << fen;
    EXPECT_EQ(dtz, c.dtz) << fen;
  }
}

}  // namespace

// Every line of the probe files, and the same positions with the colours exchanged
// (which reads the tables through their mirrored keys and the other stored side).
TEST(TablebaseProbe, ThreeAndFourMenMatchTheProbeFile) {
  tb::initTablebases(fourManDir());
  auto cases = readProbeFile(std::string(QUILLFEN_TEST_DATA) + "/syzygy-probes.epd");
  ASSERT_EQ(cases.size(), 200u);
  expectProbes(cases, false);
  expectProbes(cases, true);
}

// A quiet mate as the best move where the DTZ file stores only the other side to move:
// the mate ends the count, so the distance is 1.
TEST(TablebaseProbe, QuietMateCountsOnePly) {
  tb::initTablebases(fourManDir());
  auto cases = readProbeFile(std::string(QUILLFEN_TEST_DATA) + "/syzygy-dtz-convention.epd");
  ASSERT_EQ(cases.size(), 6u);
  expectProbes(cases, false);
  if (haveFiveMan()) {
    tb::initTablebases(fourManDir() + ":" + fiveManDir());
    expectProbes(readProbeFile(sharedDataDir() + "/syzygy5-dtz-convention.epd"), false);
  }
}

TEST(TablebaseProbe, FiveMenMatchTheProbeFile) {
  if (!haveFiveMan()) GTEST_SKIP() << "5-man tables not found in " << fiveManDir();
  tb::initTablebases(fourManDir() + ";" + fiveManDir());
  auto cases = readProbeFile(sharedDataDir() + "/syzygy5-probes.epd");
  ASSERT_EQ(cases.size(), 240u);
  expectProbes(cases, false);
  expectProbes(cases, true);
}
