#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/engine_process.h"

namespace {

std::vector<std::string> manualPage() {
  std::ifstream file(QUILLFEN_MANUAL_PAGE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The command's standard output and error together; its exit code in `status`.
std::string runCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

// The page's options: after each ".TP" of the OPTIONS section a ".B name" line, then
// the line with its type, default and range.
std::map<std::string, std::string> documentedOptions(const std::vector<std::string>& page) {
  std::map<std::string, std::string> options;
  bool inOptions = false;
  for (size_t i = 0; i + 2 < page.size(); ++i) {
    if (page[i].rfind(".SH ", 0) == 0) inOptions = page[i] == ".SH OPTIONS";
    if (!inOptions || page[i] != ".TP" || page[i + 1].rfind(".B ", 0) != 0) continue;
    std::string name = page[i + 1].substr(3);
    if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
    options[name] = page[i + 2];
  }
  return options;
}

}  // namespace

// Every installed linter finds nothing to say.
TEST(ManualPage, LintIsClean) {
  ASSERT_FALSE(manualPage().empty()) << QUILLFEN_MANUAL_PAGE;
  int linters = 0;
  const char* const LINTERS[][2] = {{"groff", "groff -ww -z -man " QUILLFEN_MANUAL_PAGE},
                                    {"mandoc", "mandoc -T lint " QUILLFEN_MANUAL_PAGE}};
  for (const auto& [tool, command] : LINTERS) {
    if (!haveCommand(tool)) continue;
    ++linters;
    int status = 0;
    const std::string messages = runCommand(command, status);
    EXPECT_EQ(status, 0) << command << ": " << messages;
    EXPECT_EQ(messages, "") << command;
  }
  if (linters == 0) GTEST_SKIP() << "neither groff nor mandoc is installed";
}

// mandoc's style lint rejects input lines over 80 bytes; checked here too, so that a
// machine without mandoc still catches them.
TEST(ManualPage, NoLineIsLongerThan80Bytes) {
  const std::vector<std::string> page = manualPage();
  ASSERT_FALSE(page.empty());
  for (size_t i = 0; i < page.size(); ++i) EXPECT_LE(page[i].size(), 80u) << "line " << i + 1 << ": " << page[i];
}

TEST(ManualPage, NamesTheVersionAndDocumentsEveryListedOption) {
  const std::vector<std::string> page = manualPage();
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(std::any_of(page.begin(), page.end(), [](const std::string& l) {
    return l.rfind(".TH QUILLFEN 6 ", 0) == 0 && l.find("\"Quillfen " QUILLFEN_VERSION "\"") != std::string::npos;
  }));

  EngineProcess engine;
  engine.send("uci");
  const auto listing = engine.readUntil("uciok");
  ASSERT_FALSE(listing.empty());
  engine.send("quit");
  const std::map<std::string, std::string> documented = documentedOptions(page);

  // "option name N type T [default D] [min A max B]" against "T, default D, range A to B."
  std::regex option("^option name (.+) type (\\w+)(?: default (\\S+))?(?: min (\\S+) max (\\S+))?$");
  std::set<std::string> listed;
  for (const auto& line : listing) {
    std::smatch m;
    if (!std::regex_match(line, m, option)) continue;
    const std::string name = m[1];
    listed.insert(name);
    auto found = documented.find(name);
    ASSERT_NE(found, documented.end()) << "not in the manual page: " << name;
    // roff writes a minus sign as \-
    std::string text;
    for (char c : found->second)
      if (c != '\\') text += c;
    EXPECT_EQ(text.rfind(m[2].str() + ",", 0) == 0 || text.rfind(m[2].str() + ".", 0) == 0, true) << text;
    if (m[3].matched && name != "Threads") {  // Threads defaults to the machine's processors
      EXPECT_NE(text.find("default " + m[3].str()), std::string::npos) << text;
    }
    if (m[4].matched) {
      EXPECT_NE(text.find("range " + m[4].str() + " to " + m[5].str() + "."), std::string::npos) << text;
    }
  }
  EXPECT_EQ(listed.size(), documented.size());
  EXPECT_GE(listed.size(), 21u);
  for (const auto& [name, text] : documented) EXPECT_TRUE(listed.count(name)) << "not an option: " << name;
}
