/*
 * Turns the facts a run has gathered into lines of text on a MessageSink, and at the end into the
 * process's exit code. Problems tied to a place in the input go out as findings, remarks about the
 * run or its outputs as notes. The reports on line ends, conflicts, findings, writers and
 * adjustment only speak and leave the exit code alone. ReportOutcome decides that code from the
 * counts in RunSummary, so a problem reported earlier affects it only if it was also counted
 * there. Its failing exits go through ReportFailure, except that of --check.
 */
#include "reference_host/run_report.h"

#include "reference_host/adjustment_messages.h"
#include "reference_host/exit_status.h"
#include "reference_host/gis_loader.h"
#include "text/text_encoding.h"
#include "writers/gis/gis_formats.h"
#include "writers/landxml_writer.h"
#include "writers/pnezd_writer.h"

namespace r326 {

LineEndRepairs RepairsOf(const LineEndBuffer& input)
{
    // The braces fill LineEndRepairs by position, so this order must follow its fields. The first
    // two are both counts, and swapping them would go unnoticed until the notes named the wrong
    // line end.
    return {input.RepairedLineFeeds(), input.RepairedCarriageReturns(), input.EndedLastLine()};
}

void ReportLineEnds(const DownloadFile& download, const LineEndBuffer& input, MessageSink& messages)
{
    ReportLineEnds(download.Name(), RepairsOf(input), messages);
}

void ReportLineEnds(const std::string& name, const LineEndRepairs& repairs, MessageSink& messages)
{
    // The three tests are independent, and a zero count says nothing: lineFeeds 2, carriageReturns
    // 0 and lastLine true give two notes.
    if (repairs.lineFeeds > 0)
        messages.Say(MessageKind::Note, "note: " + name + ": " + Counted(repairs.lineFeeds, "line") +
                                            " ended in LF alone; imported as CR LF");
    if (repairs.carriageReturns > 0)
        messages.Say(MessageKind::Note, "note: " + name + ": " +
                                            Counted(repairs.carriageReturns, "line") +
                                            " ended in CR alone; imported as CR LF");
    if (repairs.lastLine)
        messages.Say(MessageKind::Note,
                     "note: " + name +
                         ": the last line has no line end; imported as if it ended in CR LF");
}

void ReportConflicts(const std::vector<ControlConflict>& conflicts, MessageSink& messages)
{
    for (const ControlConflict& conflict : conflicts)
        messages.Say(MessageKind::Finding, conflict.file + ":" + std::to_string(conflict.line) +
                                               ": warning: " + conflict.text);
}

void ReportStoppedAtLimit(const DownloadFile& download, std::uint32_t limit, MessageSink& messages)
{
    // A single download has none after it to leave unread, hence false: the note then speaks of
    // the rest of the download, not of the job.
    ReportStoppedAtLimit(download.Name(), limit, false, messages);
}

void ReportStoppedAtLimit(const std::string& name, std::uint32_t limit, bool unread,
                          MessageSink& messages)
{
    messages.Say(MessageKind::Note, "note: " + name + ": the import stopped at its limit of " +
                                        Counted(limit, "read") +
                                        (unread ? "; the rest of the job was not read"
                                                : "; the rest of the download was not read"));
}

void ReportFindings(const std::string& label, const DownloadDiagnostics& diagnostics,
                    MessageSink& messages)
{
    for (const std::string& line : FindingLines(label, diagnostics))
        messages.Say(MessageKind::Finding, line);
    const std::string outside = OutsideLinesNote(label, diagnostics);
    if (!outside.empty()) messages.Say(MessageKind::Finding, outside);
}

void ReportFindings(const JobDownloads& downloads, const RunSummary& summary, MessageSink& messages)
{
    for (const std::string& line : FindingLines(downloads, summary.findings))
        messages.Say(MessageKind::Finding, line);
    // The index serves both lists, so summary.downloads must be in the order of `downloads`, or a
    // note would name the wrong download.
    for (std::size_t i = 0; i < summary.downloads.size(); ++i) {
        const std::string outside =
            OutsideLinesNote(downloads.Label(i), summary.downloads[i].outsideLines);
        if (!outside.empty()) messages.Say(MessageKind::Finding, outside);
    }
}

void ReportWriterNotes(const Options& options, const RecordWriter* writer, MessageSink& messages)
{
    if ((options.format == OutputFormat::Pnezd || options.format == OutputFormat::Landxml) &&
        writer != nullptr) {
        // The casts are unchecked and rest on options.format alone, so `writer` must be the
        // format's own writer. With LandXML and three threads, Outputs::RecordsWriter gives the
        // PipelinedWriter around it, which must not be passed here.
        const std::size_t skipped =
            options.format == OutputFormat::Pnezd
                ? static_cast<const PnezdWriter&>(*writer).SkippedPoints()
                : static_cast<const LandXmlWriter&>(*writer).SkippedPoints();
        const std::string warning =
            SkippedPointsWarning(skipped, options.WritesToFile() ? options.outputPath : "-");
        if (!warning.empty()) messages.Say(MessageKind::Note, warning);
    }
    if (options.format != OutputFormat::Gis || writer == nullptr) return;
    const auto& gis = static_cast<const GisWriter&>(*writer);
    // Each of these texts may be empty, which means there is nothing to report, and is then left
    // out.
    for (const std::string& line : {SkippedRecordsWarning(gis.SkippedRecords(), options.outputPath),
                                    SkippedPointsWarning(gis.SkippedPoints(), options.outputPath),
                                    GisCrsNote(options.gisFormat, options.outputPath, options.crs)})
        if (!line.empty()) messages.Say(MessageKind::Note, line);
}

void ReportAdjustment(const JobDownloads& downloads, const JobAdjustment& adjustment,
                      MessageSink& messages)
{
    for (const std::string& line : FlagLines(adjustment, downloads))
        messages.Say(MessageKind::Finding, line);
    for (const std::string& line : SummaryLines(adjustment)) messages.Say(MessageKind::Note, line);
}

int ReportOutcome(const Options& options, const RunSummary& summary, MessageSink& messages)
{
    // A failure comes before everything else, so none of the counts below are reported for a run
    // that broke off.
    if (summary.failure) return ReportFailure(*summary.failure, messages);
    const std::size_t warnings = summary.findings.Warnings();
    const bool several = summary.downloads.size() > 1;
    if (options.check) {
        if (several)
            for (std::size_t i = 0; i < summary.downloads.size(); ++i)
                messages.Say(MessageKind::Summary,
                             options.DownloadLabel(i) + ": " +
                                 Counted(summary.downloads[i].stationBlocks, "station") + ", " +
                                 Counted(summary.downloads[i].pointBlocks, "point"));
        const std::string job =
            several ? Counted(summary.downloads.size(), "download") : options.DownloadLabel();
        for (const std::string& line : SummaryLines(job, summary.findings))
            messages.Say(MessageKind::Summary, line);
        if (summary.conflicts > 0)
            messages.Say(MessageKind::Summary, "  conflicting control point or station: " +
                                                   std::to_string(summary.conflicts));
        // Here warnings and conflicts count even without --strict: 0 warnings and 1 conflict make
        // 1, which gives kExitDataError.
        return warnings + summary.conflicts == 0 ? kExitOk : kExitDataError;
    }
    const std::string job =
        several ? Counted(summary.downloads.size(), "download") : summary.download;
    // A run without records fails whether or not --strict is given, and before any count is
    // printed.
    if (summary.records == 0)
        return ReportFailure({ErrorKind::Data, job + (several ? " hold" : " holds") + " no point blocks"},
                             messages);
    if (several)
        for (const DownloadSummary& download : summary.downloads)
            messages.Say(MessageKind::Note, Counted(download.records, "record") + " from " +
                                                Counted(download.stations, "station") + " in " +
                                                download.name);
    messages.Say(MessageKind::Note, Counted(summary.records, "record") + " from " +
                                        Counted(summary.stations, "station") + " in " + job);
    // The counts above have been said by now, so a --strict failure follows them. Findings and
    // flagged observations are added up: 2 warnings and 1 flagged are reported as 3.
    if (options.strict && warnings + summary.flagged > 0)
        return ReportFailure({ErrorKind::Data, job + ": " +
                                                   Counted(warnings + summary.flagged, "warning") +
                                                   (several ? " about the downloads (--strict)"
                                                            : " about the download (--strict)")},
                             messages);
    // Reached only when there are no warnings; with both, only the warnings are named. Both are
    // ErrorKind::Data, so the exit code is the same.
    if (options.strict && summary.conflicts > 0)
        return ReportFailure({ErrorKind::Data, Counted(summary.conflicts, "conflicting control point") +
                                                   " or station (--strict)"},
                             messages);
    return kExitOk;
}

int ReportFailure(const Failure& failure, MessageSink& messages)
{
    messages.Say(MessageKind::Error, failure.message);
    // Only a mistake on the command line gets the pointer to the help; for other kinds the message
    // stands alone.
    if (failure.kind == ErrorKind::Usage) messages.Say(MessageKind::Summary, "Try 'r326-import --help'.");
    return ExitCodeOf(failure.kind);
}

}  // namespace r326
