// Analyses run side by side in worker processes: each worker is forked from the
// analyser, takes job numbers through a pipe and sends its results back through
// another, so that every search has a process, and a table, of its own.
#pragma once

#include <cstddef>
#include <functional>

#include "tools/analysis_result.h"

// Takes a job's result as it arrives, in the order the workers finish; false stops the run.
using ResultSink = std::function<bool(size_t job, PositionAnalysis&& result)>;

// Runs jobs 0 .. jobs - 1 on `workers` processes (fewer when there are fewer jobs),
// handing each worker its next job as it answers, and gives every result to `sink`.
// False when a worker failed or sent what cannot be read, or the sink refused a
// result; the other workers are stopped then.
bool runWorkers(int workers, size_t jobs, const std::function<PositionAnalysis(size_t job)>& analyse,
                const ResultSink& sink);
