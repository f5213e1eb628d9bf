#pragma once
// The residuals of an adjustment as RFC 4180 CSV, one row per observation
// in download order (direction, distance, height difference of each point
// block): Line,Station,Point,Kind,Observed,Adjusted,Residual,Sd,
// Redundancy,W,Flag. Observed and Adjusted in gon (directions, face 1) or
// metres; Residual and Sd in mgon or mm; Flag is "blunder" (found by data
// snooping), "uncontrolled" (redundancy near 0), "side shot" (a point
// observed once, computed from its station: no check), "unused" (its setup
// has no coordinates, or the observation has no value), or empty.

#include <cstdio>
#include <string>

#include "reading/job_downloads.h"
#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"

namespace r326 {

// Writes the whole table to `out`; `path` names it in a Failure (ErrorKind::Io)
// when a write fails. The observations' lines are job lines of `downloads`
// (nullptr: of the one download): in a job of several downloads the table
// begins with a column Download (its path, or "<stdin>") and Line is the
// line of that download.
void WriteResiduals(std::FILE* out, const std::string& path, const ObservationSet& set,
                    const AdjustmentResult& result, const JobDownloads* downloads = nullptr);

}  // namespace r326
