#pragma once
// The outputs of a run: every file the command line asks for, opened
// before the import so that an existing one is refused before anything is
// read, with the writers that write them.

#include <memory>
#include <string>

#include "plan/plan_writer.h"
#include "reference_host/pipelined_writer.h"
#include "reference_host/run_options.h"
#include "survey/station_report.h"
#include "text/output_file.h"
#include "text/pending_output.h"
#include "writers/record_writer.h"

namespace r326 {

// Every output the command line asks for, prepared before the import so
// that an existing file is refused before anything is read. Each is written
// to a temporary that Keep puts in place; until then (a failure, memory
// exhausted, a signal) every earlier file stays as it was.
struct Outputs {
    std::unique_ptr<OutputFile> out;           // the record output (none for GIS or --check)
    std::unique_ptr<PendingOutput> gis;        // the GIS output
    std::unique_ptr<RecordWriter> writer;      // none with --check
    // With a thread for the rows: formats `writer`'s rows on it.
    std::unique_ptr<PipelinedWriter> pipelinedWriter;
    std::unique_ptr<SideOutputFile> csvtFile;  // column types beside a CSV file
    std::unique_ptr<SideOutputFile> prjFile;   // the coordinate system beside a CSV file
    std::unique_ptr<SideOutputFile> stationReportFile;
    std::unique_ptr<SideOutputFile> plotFile;
    std::unique_ptr<SideOutputFile> reportFile;
    std::unique_ptr<SideOutputFile> residualsFile;
    std::unique_ptr<StationReportWriter> stationReport;
    std::unique_ptr<PlanWriter> plan;
    // The note that the record output carries no coordinate system though
    // --crs names one; empty when it does or there is none.
    std::string crsNote;

    // The writer the survey hands the records to: `pipelinedWriter`, or
    // `writer` without it (nullptr with --check).
    RecordWriter* RecordsWriter() const;
    // Closes every file once every writer has finished.
    void Close();
    // Puts every closed output in place, all together at the end of the
    // run, as one step (KeepAll).
    void Keep();
    // `message` naming the GIS output rather than its temporary.
    std::string InTargetTerms(const std::string& message) const;
};

// The GIS options are checked before anything is read: a missing -o, a
// coordinate system GDAL cannot use, a format this build lacks. Throws
// Failure (Usage) naming the options.
void CheckGisOptions(const Options& options);

// Opens every output `options` ask for into `outputs`, the plan on a local
// grid when `localGrid`, with the office's code list `codes` (nullptr:
// none) for the outputs that show it. Throws Failure: a file that exists and may not be
// replaced is refused with the option that would replace it.
void OpenOutputs(const Options& options, bool localGrid, const CodeList* codes, Outputs& outputs);

}  // namespace r326
