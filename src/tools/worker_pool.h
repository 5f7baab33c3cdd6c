// Analyses run side by side in worker processes: each worker is forked from the
// analyser, takes job numbers through a pipe and sends its results back through
// another, so that every search has a process, and a table, of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/analysis_result.h"

// Runs jobs 0 .. results.size() - 1 on `workers` processes (fewer when there are fewer
// jobs), handing each worker its next job as it answers, and fills `results`. Unless
// `quiet`, prints the progress on standard error every two seconds and at the end.
// False when a worker failed or sent what cannot be read; the others are stopped then.
bool runWorkers(int workers, bool quiet, const std::function<PositionAnalysis(size_t job)>& analyse,
                std::vector<PositionAnalysis>& results);
