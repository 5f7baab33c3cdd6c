// Damaged copies of real tables: a file cut short of its data is refused, a
// bit-flipped one is refused or answers some value, and neither is read outside the
// file. (The last bytes of a file, a checksum, are never read, so cutting only those
// loses nothing.) The sanitizer
// build reads files into blocks of their exact size, so that it sees any such read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "support/capture_cout.h"
#include "tablebases/probe.h"
#include "tablebases/registry.h"
#include "tb_test_util.h"

using namespace tbtest;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Target {
  const char* file;
  bool dtz;
};

// Probe-file positions of the material of `signature`, in both colour orientations.
std::vector<std::string> positionsOf(const std::string& signature) {
  std::vector<std::string> fens;
  for (const ProbeCase& c : readProbeFile(std::string(QUILLFEN_TEST_DATA) + "/syzygy-probes.epd")) {
    for (const std::string& fen : {c.fen, colourMirror(c.fen)}) {
      const tb::TbBoard b = boardOf(fen);
      const tb::TablebaseEntry* e = tb::findEntry(tb::tbKey(b, false));
      if (e && signature == e->info.signature) fens.push_back(fen);
    }
  }
  return fens;
}

class DamagedTables : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillfen-tb-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    tb::initTablebases(fourManDir());
  }

  // Installs the bytes as the target's file in front of the real tables; true when the
  // damaged table is refused for every position of its material.
  bool probeDamaged(const Target& t, const std::string& bytes, const std::vector<std::string>& fens) {
    std::ofstream(dir_ / t.file, std::ios::binary | std::ios::trunc) << bytes;
    tb::initTablebases(dir_.string() + ":" + fourManDir());
    CaptureCout quiet;
    bool refused = true;
    for (const std::string& fen : fens) {
      const tb::TbBoard b = boardOf(fen);
      int success;
      if (t.dtz) {
        tb::probeDtzTable(b, 2, success);
        if (success != 0) refused = false;
        tb::probeDtz(b, success);
      } else {
        tb::probeWdlTable(b, success);
        if (success != 0) refused = false;
        tb::probeWdl(b, success);
        tb::probeDtz(b, success);
      }
    }
    return refused;
  }

  fs::path dir_;
};

const Target TARGETS[] = {{"KQvK.rtbw", false}, {"KBNvK.rtbz", true},  {"KRvKP.rtbw", false},
                          {"KRvKP.rtbz", true}, {"KPvKP.rtbw", false}, {"KPPvK.rtbz", true}};

}  // namespace

TEST_F(DamagedTables, TruncatedFilesAreRefused) {
  tb::initTablebases(fourManDir());
  for (const Target& t : TARGETS) {
    const std::string name(t.file);
    const std::vector<std::string> fens = positionsOf(name.substr(0, name.find('.')));
    ASSERT_FALSE(fens.empty()) << t.file;
    const std::string whole = readFile(fourManDir() + "/" + t.file);
    for (size_t len : {size_t(0), size_t(3), size_t(5), size_t(8), size_t(16), size_t(40), size_t(100),
                       whole.size() / 3, whole.size() / 2, whole.size() - 80})
      EXPECT_TRUE(probeDamaged(t, whole.substr(0, len), fens)) << t.file << " cut to " << len;
    EXPECT_FALSE(probeDamaged(t, whole, fens)) << t.file;
  }
}

TEST_F(DamagedTables, BitFlipsNeverReadOutsideTheFile) {
  tb::initTablebases(fourManDir());
  std::mt19937 random(20240607);
  for (const Target& t : TARGETS) {
    const std::string name(t.file);
    const std::vector<std::string> fens = positionsOf(name.substr(0, name.find('.')));
    const std::string whole = readFile(fourManDir() + "/" + t.file);
    for (int variant = 0; variant < 60; ++variant) {
      std::string bytes = whole;
      // Mostly in the headers, where one bit moves every section; sometimes anywhere.
      const size_t span = variant % 4 == 3 ? bytes.size() : std::min<size_t>(bytes.size(), 512);
      for (int flips = 1 + variant % 3; flips > 0; --flips) {
        const size_t at = random() % span;
        bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
      }
      probeDamaged(t, bytes, fens);
    }
  }
}
