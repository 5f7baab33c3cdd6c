// Shared by the tablebase tests: where the tables are, the probe files, and boards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "tablebases/board.h"

namespace tbtest {

// The 3- and 4-man tables among the fixtures; the 5-man ones beside the clone.
inline std::string fourManDir() { return std::string(QUILLFEN_TEST_DATA) + "/syzygy"; }
inline std::string sharedDataDir() { return QUILLFEN_SHARED_DATA; }
inline std::string fiveManDir() { return sharedDataDir() + "/syzygy5"; }
inline bool haveFiveMan() { return std::filesystem::exists(fiveManDir() + "/KRPvKR.rtbw"); }

struct ProbeCase {
  std::string fen;
  int wdl = 0;
  int dtz = 0;
};

// Lines "FEN;wdl W;dtz D[;...]".
inline std::vector<ProbeCase> readProbeFile(const std::string& path) {
  std::vector<ProbeCase> cases;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    ProbeCase c;
    size_t a = line.find(';');
    c.fen = line.substr(0, a);
    size_t w = line.find("wdl ", a), d = line.find("dtz ", a);
    c.wdl = std::stoi(line.substr(w + 4));
    c.dtz = std::stoi(line.substr(d + 4));
    cases.push_back(c);
  }
  return cases;
}

inline tb::TbBoard boardOf(const std::string& fen, int rule50 = 0) {
  Position pos;
  pos.setFromFEN(fen);
  return tb::boardFromPosition(pos, rule50);
}

// The same position with the colours exchanged and the board turned upside down.
inline std::string colourMirror(const std::string& fen) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t i = 0; i <= fen.size(); ++i)
    if (i == fen.size() || fen[i] == ' ') f.push_back(fen.substr(start, i - start)), start = i + 1;
  std::vector<std::string> ranks;
  start = 0;
  for (size_t i = 0; i <= f[0].size(); ++i)
    if (i == f[0].size() || f[0][i] == '/') ranks.push_back(f[0].substr(start, i - start)), start = i + 1;
  std::string placement;
  for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
    for (char c : *it)
      placement += std::isalpha(static_cast<unsigned char>(c))
                       ? (std::isupper(c) ? char(std::tolower(c)) : char(std::toupper(c)))
                       : c;
    if (it + 1 != ranks.rend()) placement += '/';
  }
  std::string ep = f[3];
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return placement + (f[1] == "w" ? " b " : " w ") + "- " + ep + " " + f[4] + " " + f[5];
}

}  // namespace tbtest
