// Files and values from outside the engine as a GUI or a user hands them over: book
// files and settings files that are not regular files, books with crowded keys, spin
// values out of range or not numbers at all, echoed input of any length, and the
// clearing of a large table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/book_file.h"
#include "support/uci_client.h"
#include "support/xboard_client.h"

using namespace std::chrono_literals;
using namespace uci_client;

namespace {

namespace fs = std::filesystem;

// A directory of this test's own, removed at the end of it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) : path_(fs::path(scratchPath(name))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string at(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// What can stand under a file name instead of a regular file.
enum class Kind { FIFO, DIRECTORY, DEVICE };

struct NotAFile {
  Kind kind;
  const char* reason;  // as the engine names it
};

const NotAFile NOT_FILES[] = {
    {Kind::FIFO, "a FIFO, not a regular file"},
    {Kind::DIRECTORY, "a directory, not a regular file"},
    {Kind::DEVICE, "a device, not a regular file"},
};

void make(Kind kind, const std::string& path) {
  switch (kind) {
    case Kind::FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case Kind::DIRECTORY: fs::create_directory(path); break;
    case Kind::DEVICE: fs::create_symlink("/dev/null", path); break;
  }
}

size_t countOf(const Lines& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}

// "Print Options" lines after the given ones, up to the last option.
Lines optionValues(UciEngine& e) {
  e.send("setoption name Print Options");
  return e.until("info string UCI_ShowWDL");
}

std::string repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Whether every byte sequence of the line is printable UTF-8 (no control characters).
bool printableUtf8(const std::string& line) { return printable(line) == line; }

}  // namespace

// A FIFO, a directory or a device as the book or as quillfen.ini is named once as what
// it is and skipped: the engine answers "go" and "uci" and quits as it would without.
TEST(OutsideInput, FilesThatAreNotRegularAreReportedAndNeverBlock) {
  for (const NotAFile& c : NOT_FILES) {
    SCOPED_TRACE(c.reason);
    ScratchDir dir("not_a_file");
    const std::string book = dir.at("book.bin");
    make(c.kind, book);
    {
      UciEngine e({"setoption name BookFile value " + book, "setoption name OwnBook value true", "ucinewgame"});
      Lines lines = e.go("startpos", "wtime 2000 btime 2000", 10s);
      ASSERT_FALSE(lines.empty()) << "no bestmove";
      Lines again = e.go("startpos moves e2e4", "wtime 2000 btime 2000", 10s);
      ASSERT_FALSE(again.empty()) << "no second bestmove";
      lines.insert(lines.end(), again.begin(), again.end());
      EXPECT_EQ(countOf(lines, "info string Book file " + book + " ignored: " + c.reason), 1u);
      e.send("quit");
      EXPECT_EQ(e.process().waitExit(5s), 0);
    }
    {
      xboard_client::XBoardEngine x;
      x.send("option BookFile=" + book);
      x.send("option OwnBook=1");
      x.send("new");
      x.send("level 0 0:02 0");
      x.send("time 200");
      x.send("otim 200");
      x.send("go");
      Lines lines = x.until("move ", 10s);
      EXPECT_TRUE(has(lines, "# Book file " + book + " ignored: " + c.reason));
      x.send("quit");
      EXPECT_EQ(x.process().waitExit(5s), 0);
    }
    {
      make(c.kind, dir.at("quillfen.ini"));
      EngineProcess engine({}, dir.at(""));
      engine.send("uci");
      Lines lines = engine.readUntil("uciok", 10s);
      ASSERT_FALSE(lines.empty()) << "no uciok";
      EXPECT_EQ(countOf(lines, std::string("info string quillfen.ini ignored: ") + c.reason), 1u);
      engine.send("quit");
      EXPECT_EQ(engine.waitExit(5s), 0);
    }
  }
}

// Only a few hundred entries of a key are read, so that a book with millions under one
// position answers within the move's time: of 1000 entries under the start position,
// the one playable move lies beyond them and is never seen.
TEST(OutsideInput, ABookKeyIsReadAFewHundredEntriesDeep) {
  Position start;
  std::vector<BookRecord> records(1000, {start.hashKey, bookMove("e2e4"), 0});
  records.back().weight = 1;
  BookFile crowded("crowded.bin", bookBytes(records));
  records[400].weight = 1;  // among those read: the hit (entry 500) and the ones before it
  BookFile near("near.bin", bookBytes(records));
  for (const auto& [path, played] : {std::pair{crowded.path(), false}, std::pair{near.path(), true}}) {
    UciEngine e({"setoption name BookFile value " + path, "setoption name OwnBook value true", "ucinewgame"});
    Lines lines = e.go("startpos", "depth 1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(has(lines, "info string Book move"), played) << path;
  }
}

// Spin values keep to the declared range, and a value that is not a whole number
// changes nothing; both are said. Blanks around the value do not count.
TEST(OutsideInput, SpinValuesKeepToTheDeclaredRangeAndMustBeWholeNumbers) {
  struct Case {
    const char* option;
    const char* value;  // as written after "value "
    const char* shown;  // the "Print Options" value afterwards
    const char* said;   // the line that says what became of it, or none
  };
  const Case cases[] = {
      {"Hash", "-5", "1", "Hash: -5 is below the minimum, 1 taken"},
      {"Hash", "0", "1", "Hash: 0 is below the minimum, 1 taken"},
      {"Hash", "99999999999999999999", "16384", "Hash: 99999999999999999999 is above the maximum, 16384 taken"},
      {"Hash", "1e3", "16", "Hash: \"1e3\" is not a whole number, ignored"},
      {"Hash", "64abc", "16", "Hash: \"64abc\" is not a whole number, ignored"},
      {"Hash", "", "16", "Hash: \"\" is not a whole number, ignored"},
      {"Hash", "2.5", "16", "Hash: \"2.5\" is not a whole number, ignored"},
      {"Hash", " 128", "128", nullptr},
      {"Hash", "   +8  ", "8", nullptr},
      {"Threads", "1000000", "128", "Threads: 1000000 is above the maximum, 128 taken"},
      {"Contempt", "5000", "1000", "Contempt: 5000 is above the maximum, 1000 taken"},
      {"Contempt", "-5000", "-1000", "Contempt: -5000 is below the minimum, -1000 taken"},
      {"MultiPV", "0", "1", "MultiPV: 0 is below the minimum, 1 taken"},
      {"Move Overhead", "-1", "0", "Move Overhead: -1 is below the minimum, 0 taken"},
      {"UCI_Elo", "  99999", "2200", "UCI_Elo: 99999 is above the maximum, 2200 taken"},
      {"SyzygyProbeLimit", "8", "7", "SyzygyProbeLimit: 8 is above the maximum, 7 taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " value " + c.value);
    UciEngine e;
    e.send(std::string("setoption name ") + c.option + " value " + c.value);
    Lines lines = optionValues(e);
    EXPECT_TRUE(has(lines, std::string("info string ") + c.option + " " + c.shown));
    if (c.said) {
      EXPECT_EQ(countOf(lines, std::string("info string ") + c.said), 1u);
    }
    const size_t said = size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return startsWith(l, std::string("info string ") + c.option + ":");
    }));
    EXPECT_EQ(said, c.said ? 1u : 0u);
    e.send("setoption name Threads value 1");
    e.sync();
  }

  // The same rule for quillfen.ini, the console's setvalue and XBoard's option.
  ScratchDir dir("ini_values");
  std::ofstream(dir.at("quillfen.ini")) << "Threads=1000000\nMultiPV=  3\nContempt=12abc\n";
  EngineProcess engine({}, dir.at(""));
  engine.send("setvalue Hash  1e3   UCI_Elo 1");
  engine.send("uci");
  engine.send("setoption name Threads value 1");
  engine.send("setoption name Print Options");
  Lines lines = engine.readUntil("info string UCI_ShowWDL");
  for (const char* line :
       {"Hash: \"1e3\" is not a whole number, ignored", "UCI_Elo: 1 is below the minimum, 1350 taken",
        "info string Threads: 1000000 is above the maximum, 128 taken",
        "info string Contempt: \"12abc\" is not a whole number, ignored", "info string MultiPV 3",
        "info string Hash 32", "info string UCI_Elo 1350"})
    EXPECT_TRUE(has(lines, line)) << line;

  xboard_client::XBoardEngine x;
  x.send("option UCI_Elo=1");
  x.send("option MultiPV=3x");
  x.send("protover 2");
  lines = x.until("feature done=1");
  EXPECT_TRUE(has(lines, "# UCI_Elo: 1 is below the minimum, 1350 taken"));
  EXPECT_TRUE(has(lines, "# MultiPV: \"3x\" is not a whole number, ignored"));
  EXPECT_TRUE(has(lines, "feature option=\"UCI_Elo -spin 1350 1350 2200\""));
  EXPECT_TRUE(has(lines, "feature option=\"MultiPV -spin 1 1 216\""));
}

// Input repeated in a message is cut after 80 characters with an ellipsis (never
// inside a UTF-8 sequence) and holds no control character, however long it was.
TEST(OutsideInput, EchoedInputIsCutAndPrintable) {
  const std::string input = std::string("\x01") + repeated("\xc3\xa9", 500'000);  // 1 MB
  const std::string shown = std::string("?") + repeated("\xc3\xa9", 79) + "\u2026";
  struct Case {
    const char* protocol;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"uci", "position startpos moves e2e4 " + input,
       "info string Illegal move " + shown + ", moves after it ignored"},
      {"uci", "position fen " + input,
       "info string FEN refused (not eight ranks of eight squares), position unchanged: " + shown},
      {"uci", "setoption name " + input + " value 1", "info string No such option: " + shown},
      {"uci", "setoption name Hash value " + input,
       "info string Hash: \"" + shown + "\" is not a whole number, ignored"},
      {"uci", "go depth 1 searchmoves " + input, "info string Illegal search move " + shown + " ignored"},
      {"uci", "perft " + input, shown + " is no valid depth!"},
      {"xboard", "usermove " + input, "Illegal move: " + shown},
      {"xboard", "option MultiPV=" + input, "# MultiPV: \"" + shown + "\" is not a whole number, ignored"},
      {"console", "setvalue Hash " + input, "Hash: \"" + shown + "\" is not a whole number, ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.substr(0, 40));
    EngineProcess engine;
    engine.send(c.protocol);
    if (c.protocol == std::string("xboard")) engine.send("protover 2");
    engine.send(c.line);
    // A line that only a finished command prints marks the end of its answer.
    engine.send(c.protocol == std::string("console") ? "version"
                : c.protocol == std::string("uci")   ? "isready"
                                                     : "ping 1");
    const std::string end = c.protocol == std::string("console") ? "Quillfen"
                            : c.protocol == std::string("uci")   ? "readyok"
                                                                 : "pong 1";
    Lines lines = engine.readUntil(end, 20s);
    ASSERT_FALSE(lines.empty()) << "no " << end;
    EXPECT_TRUE(has(lines, c.expected));
    for (const std::string& l : lines) {
      EXPECT_LT(l.size(), 400u) << l.substr(0, 100);
      EXPECT_TRUE(printableUtf8(l)) << l.substr(0, 100);
    }
  }
}

// Clearing a table the search never filled leaves its memory untouched; a large table
// is cleared at once instead of a page at a time (seconds per gigabyte).
TEST(OutsideInput, ClearHashLeavesAnUnusedTableUntouched) {
  UciEngine e({"setoption name Hash value 512", "setoption name Clear Hash"});
  std::ifstream status("/proc/" + std::to_string(e.process().pid()) + "/status");
  long residentKb = -1;
  for (std::string line; std::getline(status, line);)
    if (startsWith(line, "VmRSS:")) residentKb = std::stol(line.substr(6));
  ASSERT_GT(residentKb, 0);
  EXPECT_LT(residentKb, 256 * 1024) << "the table's pages were touched";
  // And the table works on: a search fills it, a clear empties it.
  ASSERT_FALSE(e.go("startpos", "depth 6").empty());
  e.send("setoption name Clear Hash");
  Lines lines = e.go("startpos", "depth 1");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(anyStartsWith(lines, "info depth 1 ") &&
              std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(" hashfull 0 ") != std::string::npos; }));
}
