/*
 * Checks how tablebase files are found along a path, opened on first use, looked up by material
 * key and dropped again, and what is printed when a file cannot be used. The set of loaded tables
 * is shared by the whole process, so each test loads its own path before it probes, and a later
 * load replaces that set. Scratch directories hold symlinks to the fixture tables or made-up
 * files, which lets a test damage, remove or add tables without touching the fixtures.
 */
#include "tablebases/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "eval/material.h"
#include "support/capture_cout.h"
#include "tablebases/probe.h"
#include "tablebases/tablebases.h"
#include "tb_test_util.h"

using namespace tbtest;
namespace fs = std::filesystem;

namespace {

// A scratch directory of its own for each test, removed afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : path_(fs::temp_directory_path() / ("quillfen-tb-" + name + "-" + std::to_string(::getpid()))) {
    // A directory left under the same name would make create_symlink throw on a file that already
    // exists.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Removes the symlinks themselves, not the tables they point to.
  ~ScratchDir() { fs::remove_all(path_); }
  std::string str() const { return path_.string(); }
  void link(const std::string& file) const { fs::create_symlink(fourManDir() + "/" + file, path_ / file); }
  void write(const std::string& file, const std::string& bytes) const {
    std::ofstream(path_ / file, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

int wdlOf(const std::string& fen, int& success) { return tb::probeWdl(boardOf(fen), success); }

const char* KQVK = "8/8/8/3k4/8/8/8/KQ6 w - - 0 1";

}  // namespace

TEST(TablebaseRegistry, PathListsSetTheLargestTable) {
  struct Case {
    std::string path;
    int maxMen;
  };
  ScratchDir only("only-kqvk");
  only.link("KQvK.rtbw");
  const std::string tooLong(300, 'x');
  // Gives ";dir;": the empty elements at both ends must not spoil the directory between them.
  std::string padded = ";";
  padded.append(fourManDir()).append(";");
  for (const Case& c : {Case{"", 0}, Case{"<empty>", 0}, Case{"/no/such/dir", 0}, Case{tooLong, 0}, Case{only.str(), 3},
                        Case{fourManDir(), 4}, Case{padded, 4}}) {
    tb::initTablebases(c.path);
    EXPECT_EQ(tb::maxMen(), c.maxMen) << c.path;
    int success;
    wdlOf(KQVK, success);
    // KQvK has three men, so each path that yields a table at all must answer this probe.
    EXPECT_EQ(success != 0, c.maxMen > 0) << c.path;
  }
  if (haveFiveMan()) {
    tb::initTablebases(fourManDir() + ":" + fiveManDir());
    EXPECT_EQ(tb::maxMen(), 5);
  }
}

// The first directory that holds a file wins; a damaged file there disables the table.
TEST(TablebaseRegistry, EarlierDirectoryTakesPrecedence) {
  ScratchDir damaged("damaged");
  // The name alone registers the table; the contents are rejected only at the first probe, inside
  // the capture below.
  damaged.write("KQvK.rtbw", std::string(64, 'x'));
  for (char separator : {';', ':'}) {
    int success;
    tb::initTablebases(damaged.str() + separator + fourManDir());
    {
      CaptureCout out;
      wdlOf(KQVK, success);
      EXPECT_EQ(success, 0);
      EXPECT_EQ(out.text(), "Corrupted table.\n");
    }
    {
      CaptureCout out;
      wdlOf(KQVK, success);  // disabled: no second message
      EXPECT_EQ(success, 0);
      EXPECT_EQ(out.text(), "");
    }
    tb::initTablebases(fourManDir() + separator + damaged.str());
    // 2 is a win for the side to move. Loading again also clears the disabled state left by the
    // probes above.
    EXPECT_EQ(wdlOf(KQVK, success), 2);
    EXPECT_EQ(success, 1);
  }
}

TEST(TablebaseRegistry, VanishedFileIsReportedOnce) {
  ScratchDir dir("vanished");
  dir.link("KQvK.rtbw");
  tb::initTablebases(dir.str());
  // Removed after registration, so the failure shows when the first probe opens the file.
  fs::remove(dir.str() + "/KQvK.rtbw");
  CaptureCout out;
  int success;
  wdlOf(KQVK, success);
  wdlOf(KQVK, success);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(out.text(), "Could not find KQvK.rtbw\n");
}

// White K+R against Black K+Q is the table KQvKR read through its mirrored key.
TEST(TablebaseRegistry, KeysFindTablesInBothColourOrientations) {
  tb::initTablebases(fourManDir());
  const tb::TbBoard b = boardOf("8/8/3k4/8/3q4/8/8/K2R4 w - - 0 1");
  const tb::TablebaseEntry* entry = tb::findEntry(tb::tbKey(b, false));
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->info.signature, "KQvKR");
  // The entry stores the key with the queen's side as White, which is this board's key with
  // colours swapped.
  EXPECT_EQ(entry->info.key, tb::tbKey(b, true));
  EXPECT_EQ(tb::findEntry(tb::tbKey(b, true)), entry);

  const tb::TbBoard bare = boardOf("8/8/3k4/8/8/8/8/K7 w - - 0 1");
  EXPECT_EQ(tb::tbKey(bare, false), 0u);
  EXPECT_EQ(tb::findEntry(0), nullptr);
  int success;
  // Bare kings have key 0 and no entry, yet the probe succeeds as a draw.
  EXPECT_EQ(tb::probeWdl(bare, success), 0);
  EXPECT_EQ(success, 1);
}

// The material table marks exactly the materials the loaded tables cover.
TEST(TablebaseRegistry, LoadingRebuildsTheMaterialProbeFlag) {
  Position four, five;
  ASSERT_TRUE(four.setFromFEN("8/8/4k3/8/8/2P5/8/K2R4 w - - 0 1"));
  ASSERT_TRUE(five.setFromFEN("8/3r4/4k3/8/8/2P5/8/K2R4 w - - 0 1"));
  // Both positions were set up before this load, so their material pointers must see the flags
  // change in place.
  ASSERT_TRUE(tb::setTablebasePath(fourManDir()));
  EXPECT_TRUE(four.material->flags & MAT_TB_PROBE);
  EXPECT_FALSE(five.material->flags & MAT_TB_PROBE);
  CaptureCout out;
  EXPECT_FALSE(tb::setTablebasePath("<empty>"));
  EXPECT_EQ(out.text(), "Couldn't find any Tablebase files!!\n");
  EXPECT_FALSE(four.material->flags & MAT_TB_PROBE);
}

// More materials than cache slots: evicted DTZ tables are unmapped and come back
// intact on their next use. The extra materials have WDL files only.
TEST(TablebaseRegistry, DtzCacheEvictsBeyondSixtyFourMaterials) {
  ScratchDir dir("dtz-cache");
  for (const auto& file : fs::directory_iterator(fourManDir())) dir.link(file.path().filename().string());
  const char* letters = "QRBNP";
  std::vector<std::string> extra;
  // Starting j at i avoids naming one material twice (QR and RQ): 15 white pairs times 5 black men
  // give 75 materials.
  for (int i = 0; i < 5; ++i)
    for (int j = i; j < 5; ++j)
      for (int k = 0; k < 5; ++k) {
        std::string white = std::string(1, letters[i]) + letters[j], black(1, letters[k]);
        dir.write("K" + white + "vK" + black + ".rtbw", "");
        // Men on b3, c5 (White) and e6 (Black); kings on a1 and h8.
        std::string fen = "7k/8/4?3/2?5/8/1?6/8/K7 w - - 0 1";
        // Each find takes the first '?' left, in FEN order e6, c5, b3. White "QR" against "N"
        // gives 7k/8/4n3/2R5/8/1Q6/8/K7.
        fen[fen.find('?')] = char(std::tolower(black[0]));
        fen[fen.find('?')] = white[1];
        fen[fen.find('?')] = white[0];
        extra.push_back(fen);
      }
  ASSERT_GT(extra.size() + 35, 64u);
  tb::initTablebases(dir.str());
  auto cases = readProbeFile(std::string(QUILLFEN_TEST_DATA) + "/syzygy-probes.epd");
  auto probeAll = [&] {
    for (const ProbeCase& c : cases) {
      int success;
      EXPECT_EQ(tb::probeDtz(boardOf(c.fen), success), c.dtz) << c.fen;
      EXPECT_NE(success, 0);
    }
  };
  probeAll();
  const int loaded = tb::loadedDtzTables();
  EXPECT_GE(loaded, 20);
  for (const std::string& fen : extra) {
    int success;
    // The WDL value 2 is passed in, as the empty WDL files could not supply one.
    tb::probeDtzTable(boardOf(fen), 2, success);
    EXPECT_EQ(success, 0) << fen;
    EXPECT_LE(tb::loadedDtzTables(), 64);
  }
  // A failed load still takes a slot, so 75 failures push out every mapped table.
  EXPECT_EQ(tb::loadedDtzTables(), 0);  // the last 64 materials used have no DTZ file
  probeAll();
  tb::initTablebases(fourManDir());
  EXPECT_EQ(tb::loadedDtzTables(), 0);
}
