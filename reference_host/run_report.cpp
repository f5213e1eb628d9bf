#include "reference_host/run_report.h"

#include "reference_host/adjustment_messages.h"
#include "reference_host/exit_status.h"
#include "reference_host/gis_loader.h"
#include "text/text_encoding.h"
#include "writers/gis/gis_formats.h"
#include "writers/landxml_writer.h"
#include "writers/pnezd_writer.h"

namespace r326 {

void ReportLineEnds(const DownloadFile& download, const LineEndBuffer& input, MessageSink& messages)
{
    if (input.RepairedLineFeeds() > 0)
        messages.Say(MessageKind::Note, "note: " + download.Name() + ": " +
                                            Counted(input.RepairedLineFeeds(), "line") +
                                            " ended in LF alone; imported as CR LF");
    if (input.RepairedCarriageReturns() > 0)
        messages.Say(MessageKind::Note, "note: " + download.Name() + ": " +
                                            Counted(input.RepairedCarriageReturns(), "line") +
                                            " ended in CR alone; imported as CR LF");
    if (input.EndedLastLine())
        messages.Say(MessageKind::Note,
                     "note: " + download.Name() +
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
    messages.Say(MessageKind::Note, "note: " + download.Name() +
                                        ": the import stopped at its limit of " +
                                        Counted(limit, "read") +
                                        "; the rest of the download was not read");
}

void ReportFindings(const std::string& label, const DownloadDiagnostics& diagnostics,
                    MessageSink& messages)
{
    for (const std::string& line : FindingLines(label, diagnostics))
        messages.Say(MessageKind::Finding, line);
    const std::string outside = OutsideLinesNote(label, diagnostics);
    if (!outside.empty()) messages.Say(MessageKind::Finding, outside);
}

void ReportWriterNotes(const Options& options, const RecordWriter* writer, MessageSink& messages)
{
    if ((options.format == OutputFormat::Pnezd || options.format == OutputFormat::Landxml) &&
        writer != nullptr) {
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
    for (const std::string& line : {SkippedRecordsWarning(gis.SkippedRecords(), options.outputPath),
                                    SkippedPointsWarning(gis.SkippedPoints(), options.outputPath),
                                    GisCrsNote(options.gisFormat, options.outputPath, options.crs)})
        if (!line.empty()) messages.Say(MessageKind::Note, line);
}

void ReportAdjustment(const std::string& label, const JobAdjustment& adjustment,
                      MessageSink& messages)
{
    for (const std::string& line : FlagLines(adjustment, label))
        messages.Say(MessageKind::Finding, line);
    for (const std::string& line : SummaryLines(adjustment)) messages.Say(MessageKind::Note, line);
}

int ReportOutcome(const Options& options, const RunSummary& summary, MessageSink& messages)
{
    if (summary.failure) return ReportFailure(*summary.failure, messages);
    const std::size_t warnings = summary.findings.Warnings();
    if (options.check) {
        for (const std::string& line : SummaryLines(options.DownloadLabel(), summary.findings))
            messages.Say(MessageKind::Summary, line);
        if (summary.conflicts > 0)
            messages.Say(MessageKind::Summary, "  conflicting control point or station: " +
                                                   std::to_string(summary.conflicts));
        return warnings + summary.conflicts == 0 ? kExitOk : kExitDataError;
    }
    if (summary.records == 0)
        return ReportFailure({ErrorKind::Data, summary.download + " holds no point blocks"}, messages);
    messages.Say(MessageKind::Note, Counted(summary.records, "record") + " from " +
                                        Counted(summary.stations, "station") + " in " +
                                        summary.download);
    if (options.strict && warnings + summary.flagged > 0)
        return ReportFailure({ErrorKind::Data, summary.download + ": " +
                                                   Counted(warnings + summary.flagged, "warning") +
                                                   " about the download (--strict)"},
                             messages);
    if (options.strict && summary.conflicts > 0)
        return ReportFailure({ErrorKind::Data, Counted(summary.conflicts, "conflicting control point") +
                                                   " or station (--strict)"},
                             messages);
    return kExitOk;
}

int ReportFailure(const Failure& failure, MessageSink& messages)
{
    messages.Say(MessageKind::Error, failure.message);
    if (failure.kind == ErrorKind::Usage) messages.Say(MessageKind::Summary, "Try 'r326-import --help'.");
    return ExitCodeOf(failure.kind);
}

}  // namespace r326
