// Build-time tool: solves the KPK and KQKP endgames by retrograde analysis and writes
// the two bitbases as a C++ source file.
//   quillfen_bitbase_generator <output.cpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "board/attacks.h"
#include "eval/generator/retrograde.h"

namespace {

// Bit layout of the KPK bitbase: the pawn side is White, its pawn on files a-d.
std::vector<uint32_t> kpkWords(const retro::Solver& solver) {
  std::vector<uint32_t> words(6144, 0);
  for (int rank = 1; rank <= 6; ++rank)
    for (int file = 0; file <= 3; ++file)
      for (int t = 0; t < 2; ++t)
        for (int weak = 0; weak < 64; ++weak)
          for (int strong = 0; strong < 64; ++strong) {
            retro::Mini m;
            m.wk = Square(strong);
            m.bk = Square(weak);
            m.w = makeSquare(file, rank);
            m.wt = PAWN;
            if (m.wk == m.bk || m.wk == m.w || m.bk == m.w) continue;
            if (!solver.kpk.whiteWins(m, t == 0 ? WHITE : BLACK)) continue;
            int entry = (6 - rank) * 32768 + file * 8192 + t * 4096 + weak * 64 + strong;
            words[entry / 32] |= 1u << (entry % 32);
          }
  return words;
}

// Layout of the KQKP bitbase: queen side White, Black pawn on a2 (table 0) or c2 (1).
std::vector<uint64_t> kqkpEntries(const retro::Table& table) {
  std::vector<uint64_t> entries(8192, 0);
  for (int strong = 0; strong < 64; ++strong)
    for (int queen = 0; queen < 64; ++queen)
      for (int t = 0; t < 2; ++t)
        for (int weak = 0; weak < 64; ++weak) {
          retro::Mini m;
          m.wk = Square(strong);
          m.w = Square(queen);
          m.bk = Square(weak);
          m.b = table.fixedPawn;
          m.wt = QUEEN;
          m.bt = PAWN;
          Bitboard used = 0;
          bool overlap = false;
          for (Square s : {m.wk, m.w, m.bk, m.b}) {
            overlap = overlap || (used & squareBB[s]);
            used |= squareBB[s];
          }
          if (!overlap && table.whiteWins(m, t == 0 ? WHITE : BLACK))
            entries[strong * 128 + queen * 2 + t] |= 1ULL << weak;
        }
  return entries;
}

template <class T>
void writeArray(std::ofstream& out, const std::vector<T>& values, int perLine) {
  for (size_t i = 0; i < values.size(); ++i) {
    char buf[32];
    if constexpr (sizeof(T) == 8)
      std::snprintf(buf, sizeof buf, "0x%016llXULL,", (unsigned long long)values[i]);
    else
      std::snprintf(buf, sizeof buf, "0x%08X,", unsigned(values[i]));
    out << buf << ((i + 1) % perLine == 0 ? "\n" : " ");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quillfen_bitbase_generator <output.cpp>\n";
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  initAttackTables();
  retro::Solver solver;
  solver.solveAll();
  std::vector<uint32_t> kpk = kpkWords(solver);
  std::vector<uint64_t> kqkpA2 = kqkpEntries(solver.kqkpA2), kqkpC2 = kqkpEntries(solver.kqkpC2);

  std::ofstream out(argv[1]);
  out << "// Generated at build time by quillfen_bitbase_generator from the rules of chess. Do not edit.\n"
         "#include \"eval/bitbase.h\"\n\n"
         "const uint32_t BitbaseKPK[6144] = {\n";
  writeArray(out, kpk, 8);
  out << "};\n\nconst uint64_t BitbaseKQKP[2][8192] = {{\n";
  writeArray(out, kqkpA2, 4);
  out << "}, {\n";
  writeArray(out, kqkpC2, 4);
  out << "}};\n";
  out.close();
  if (!out) {
    std::cerr << "quillfen_bitbase_generator: cannot write " << argv[1] << "\n";
    return 1;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::cout << "Bitbases generated in " << ms << " ms\n";
  return 0;
}
