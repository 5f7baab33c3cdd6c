// The batch analyser ("quillfen analyse FILE ..."): searches every position of a PGN
// or EPD file with a fixed node count or depth, one thread per worker process and
// several workers side by side, and writes an annotated PGN (with an SVG graph of
// each game's evaluation) or one EPD line per position.
#pragma once

#include <string>
#include <vector>

// The arguments after "analyse"; returns the process's exit code (0 done, 1 the input
// or an output could not be used, 2 bad arguments).
int runAnalyser(const std::vector<std::string>& args);
