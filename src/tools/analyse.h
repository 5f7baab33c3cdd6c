// The batch analyser ("quillfen analyse FILE ..."): searches every position of a PGN
// or EPD file with a fixed node count or depth, one thread per worker process and
// several workers side by side, and writes an annotated PGN (with an SVG graph of
// each game's evaluation) or one EPD line per position.
#pragma once

#include <string>
#include <vector>

// The arguments after "analyse"; returns the process's exit code: 0 everything
// analysed, 1 the output written but some games or lines not analysed in full, 2 no
// usable output (bad arguments, an input refused or unreadable, an output that could
// not be written, a worker that failed).
int runAnalyser(const std::vector<std::string>& args);
