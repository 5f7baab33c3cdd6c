// Builds every process-wide table the engine needs.
#pragma once

// Builds all tables, silently. Rebuilds everything on each call.
void buildTables();

// buildTables() and then the "Initialization Time: <n>ms" line. The console runs it
// before each command that needs the tables, so it must stay cheap.
void initialize();
