// Reading the Syzygy files: header decoding and the decompression of one value.
// Every number read from a file is checked against the file's length before it is
// used, so a damaged file is refused (or answers a wrong value) but is never read
// outside its mapping.
#pragma once

#include <cstdint>

#include "tablebases/tables.h"

namespace tb {

// The first four bytes of a WDL (.rtbw) and of a DTZ (.rtbz) file, little-endian.
constexpr uint32_t WDL_MAGIC = 0x5D23E871;
constexpr uint32_t DTZ_MAGIC = 0xA50C66D7;

// Fills `table` from the mapped file: the piece order and index weights of every
// sub-table, and pointers to its compression data. False when the file does not fit
// its header.
bool decodeHeader(const Mapping& file, const TableInfo& info, bool dtz, DecodedTable& table);

// Value number `idx` of a sub-table (a WDL value or a stored DTZ number, before its
// map); false when the data contradict the header.
bool decompressPairs(const PairsData& d, uint64_t idx, int& value);

}  // namespace tb
