// The index of a position inside a table: the static tables of the encoding and the
// two encoders (without and with pawns). The files were generated with exactly this
// indexing, so every table and formula here is part of the format.
#pragma once

#include <cstdint>

#include "tablebases/tables.h"

namespace tb {

// Built once, before the first table is decoded.
void initIndexTables();

uint64_t binomialOf(int n, int k);
// Weights for k + 1 leading pawns on leading file f: pfactor[k][f].
uint64_t pawnFactor(int k, int file);
// Leading-pawn file of squares p[0 .. leadPawns): moves the pawn nearest the a-file
// edge ordering first and returns its file folded to 0 ... 3.
int pawnFile(uint8_t* p, int leadPawns);

// p[] holds the squares in the side's piece order; both encoders reorder it.
uint64_t encodePiece(const SideData& d, uint8_t* p, int num, int encType);
uint64_t encodePawn(const SideData& d, uint8_t* p, int num, const uint8_t pawns[2]);

// First-factor size of the leading men of a table without pawns.
constexpr uint64_t firstFactorSize(int encType) { return encType == 0 ? 31332 : 462; }

}  // namespace tb
