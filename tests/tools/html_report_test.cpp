#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string REPORT_GAMES = QUILLFEN_TEST_DATA "/analyse/report.pgn";

std::string readText(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A directory of its own for a test, removed at its end.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& name)
      : path(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// The page of the report games, analysed with a small node count.
std::string writePage(const fs::path& page) {
  const std::string command = std::string(QUILLFEN_BINARY) + " analyse " + REPORT_GAMES +
                              " --nodes 2000 --quiet --output /dev/null --html " + page.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return readText(page);
}

// The text of the page's section of game `number` (1 for the first).
std::string sectionOf(const std::string& page, int number) {
  const size_t begin = page.find("<section class=\"game\" id=\"g" + std::to_string(number) + "\"");
  if (begin == std::string::npos) return "";
  return page.substr(begin, page.find("</section>", begin) - begin);
}

// A chromium-like browser on the PATH, or empty.
std::string findBrowser() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
    if (std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0) return name;
  return "";
}

}  // namespace

// The page stands alone (no address outside it in any tag, style or script), is one
// document, escapes what the games bring (tags and comments that look like markup), and
// lists every analysed move with its mark, its position and the better line after a
// blunder; the graph marks a missed mate and not a lost queen.
TEST(HtmlReport, PageIsSelfContainedEscapedAndComplete) {
  const TempDir dir("html-report");
  const std::string page = writePage(dir.path / "page.html");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(count(page, "<html"), 1u);
  EXPECT_EQ(count(page, "</html>"), 1u);
  EXPECT_EQ(count(page, "<section class=\"game\""), 2u);
  for (const char* external : {"http:", "https:", "//", "url(", "@import"})
    EXPECT_EQ(page.find(external), std::string::npos) << external;
  const std::regex tag("<[a-zA-Z][^>]*>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    // Attribute values hold text from the games: only the names outside them count.
    const std::string t = std::regex_replace(it->str(), std::regex("\"[^\"]*\""), "\"\"");
    EXPECT_EQ(t.find("src="), std::string::npos) << it->str();
    if (t.find("href=") != std::string::npos) {
      EXPECT_NE(it->str().find(" href=\"#"), std::string::npos) << it->str();
    }
  }
  // One script, the page's own: the names and comments come as text.
  EXPECT_EQ(count(page, "<script"), 1u);
  EXPECT_NE(page.find("Al &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Club &lt;b&gt;night&lt;/b&gt; &amp; &quot;cup&quot;"), std::string::npos);
  EXPECT_NE(page.find("Bo &#39;Quotes&#39;"), std::string::npos);
  EXPECT_NE(page.find("data-note=\"a comment with &lt;img src=x onerror=alert(1)&gt; in it\""), std::string::npos);

  const std::string queen = sectionOf(page, 1), mate = sectionOf(page, 2);
  EXPECT_NE(queen.find("href=\"#select=1.1\""), std::string::npos);
  EXPECT_NE(queen.find(">Qd4?\?</a>"), std::string::npos) << queen;
  EXPECT_NE(queen.find("data-fen=\"4k3/pp6/2n5/8/3Q4/8/PP6/4K3 b - -"), std::string::npos);
  EXPECT_NE(queen.find("data-line=\"1. Qb3 ("), std::string::npos) << queen;
  EXPECT_NE(queen.find(">Nxd4</a>"), std::string::npos);
  EXPECT_NE(mate.find(">Kf1?\?</a>"), std::string::npos) << mate;
  // The graph: its zero line labelled, the sides named, a mate marked only where there is one.
  for (const std::string& section : {queen, mate}) {
    EXPECT_NE(section.find(">0.00</text>"), std::string::npos);
    EXPECT_NE(section.find(">White</text>"), std::string::npos);
    EXPECT_NE(section.find(">Black</text>"), std::string::npos);
  }
  EXPECT_EQ(queen.find("class=\"mate\""), std::string::npos);
  EXPECT_NE(mate.find("class=\"mate\""), std::string::npos);
}

// In a real browser (skipped where none is installed): the page draws a board per game,
// lists the moves, and an address that selects a move shows that move's position and
// the better line beside the board. No name resolves, so nothing could be fetched.
TEST(HtmlReport, HeadlessBrowserShowsTheSelectedMove) {
  const std::string browser = findBrowser();
  if (browser.empty()) GTEST_SKIP() << "no chromium on the PATH";
  const TempDir dir("html-report-browser");
  const fs::path pagePath = dir.path / "page.html";
  ASSERT_FALSE(writePage(pagePath).empty());
  const std::string command = "timeout 60 " + browser + " --headless --no-sandbox --disable-gpu --user-data-dir=" +
                              (dir.path / "profile").string() +
                              " --host-resolver-rules='MAP * ~NOTFOUND' --virtual-time-budget=3000 --dump-dom "
                              "'file://" +
                              pagePath.string() + "#select=1.1' > " + (dir.path / "dom").string() + " 2> /dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string dom = readText(dir.path / "dom");
  EXPECT_EQ(count(dom, "<a class=\"mv"), 4u) << dom;
  EXPECT_NE(dom.find(">Qd4?\?</a>"), std::string::npos);
  const std::regex square("<div class=\"sq [ld]");
  EXPECT_EQ(std::distance(std::sregex_iterator(dom.begin(), dom.end(), square), std::sregex_iterator()), 128)
      << "a board of 64 squares per game";
  EXPECT_NE(dom.find("id=\"board1\" data-fen=\"4k3/pp6/2n5/8/3Q4/8/PP6/4K3 b - -"), std::string::npos) << dom;
  EXPECT_NE(dom.find("id=\"board2\" data-fen=\"3q2k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - -"), std::string::npos)
      << "the other game stays at its start";
  const std::string info = dom.substr(dom.find("id=\"info1\""), 400);
  EXPECT_NE(info.find("After 1. Qd4?\?"), std::string::npos) << info;
  EXPECT_NE(info.find("Better: 1. Qb3"), std::string::npos) << info;
  EXPECT_NE(dom.find("class=\"mv blunder sel\""), std::string::npos);
}
