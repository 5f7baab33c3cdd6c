// The registry of Syzygy tables: the directories of the path list, every material
// whose WDL file exists there, the files mapped on first use, and the cache of the 64
// most recently used DTZ tables. Process-wide; rebuilt by initTablebases while no
// search runs, and used by the probes under the prober's mutex.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tablebases/board.h"
#include "tablebases/tables.h"

namespace tb {

// Drops every table and registers those found under pathList (directories separated
// by ';' or ':'; empty or "<empty>" means none). Sets maxMen().
void initTablebases(const std::string& pathList);

// The prober's mutex: one probe at a time, as the lazy mapping and the DTZ cache are
// shared. Held by the entry points of tablebases.h.
std::mutex& probeMutex();

// The material key of a board: White's men as the first side, or Black's when mirrored.
uint64_t tbKey(const TbBoard& b, bool mirror);

// The entry registered under a key, or null.
TablebaseEntry* findEntry(uint64_t key);
// The same, with its WDL file mapped and decoded; null when it is missing or damaged
// (the table is then disabled for good).
TablebaseEntry* readyEntry(uint64_t key);
// The DTZ table of the material with this key through the cache; null when the
// material is not registered or its DTZ file is missing or damaged.
DtzTable* dtzTableFor(uint64_t key);

// The first directory's file signature + extension, mapped read-only.
Mapping mapFile(const char* signature, const char* extension);
void unmapFile(Mapping& m);

// Cache occupancy, for tests: DTZ tables currently loaded.
int loadedDtzTables();

}  // namespace tb
