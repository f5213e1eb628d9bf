/*
 * Turns the residuals of an adjustment into CSV text, collected in memory and written to the
 * stream in blocks. Each residual holds an index into the observation set, which supplies its
 * line, station and point. FlagOf classifies the row first, and that result and the used flag then
 * decide which numeric fields are filled. The stream is neither flushed nor closed here.
 */
#include "writers/residuals_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/angle_constants.h"
#include "text/csv.h"
#include "text/error_kind.h"
#include "text/shortest_number.h"

namespace r326 {

namespace {

// Decimals kept: residuals and SDs to 0.001 mgon or mm, redundancy numbers
// and w to 4 decimals; 0: the shortest text of the value.
constexpr int kResidualDecimals = 3;
constexpr int kRatioDecimals = 4;

// Appends nothing for a value that is not finite, so the field stays empty between the caller's
// commas.
void AppendNumber(std::string& row, double value, int decimals = 0)
{
    if (!std::isfinite(value)) return;
    char text[kPlainNumberSize];
    char* end = decimals > 0 ? WriteRoundedNumber(text, value, decimals) : WriteShortestNumber(text, value);
    row.append(text, end);
}

// The order of the tests matters: a blunder is reported whether or not it was used, and the
// point's role and setup are looked up only for an observation that is neither.
const char* FlagOf(const ObservationResidual& residual, const AdjustmentResult& result,
                   const ObservationSet& set)
{
    if (residual.flagged) return "blunder";
    if (residual.used) return residual.uncontrolled ? "uncontrolled" : "";
    const Observation& observation = set.Observations()[residual.observation];
    if (result.points[observation.point].role == PointRole::SideShot &&
        result.setups[observation.setup].solved)
        return "side shot";
    return "unused";
}

// Residuals and SDs in the unit people read: mgon for a direction, mm for
// a distance or a height difference.
double ShownPerUnit(ObservationKind kind)
{
    return kind == ObservationKind::Direction ? kMgonPerGon : kMmPerMetre;
}

}  // namespace

void WriteResiduals(std::FILE* out, const std::string& path, const ObservationSet& set,
                    const AdjustmentResult& result, const JobDownloads* downloads)
{
    const bool several = downloads != nullptr && downloads->Several();
    std::string text = several ? "Download," : "";
    text += "Line,Station,Point,Kind,Observed,Adjusted,Residual,Sd,Redundancy,W,Flag\r\n";
    for (const ObservationResidual& residual : result.residuals) {
        const Observation& observation = set.Observations()[residual.observation];
        const char* flag = FlagOf(residual, result, set);
        // A side shot took no part in the adjustment but still has computed coordinates, so its
        // Adjusted field is filled while Residual to W stay empty.
        const bool values = std::strcmp(flag, "unused") != 0 || residual.used;
        const auto line = static_cast<std::uint64_t>(observation.line);
        if (several) {
            AppendCsvField(text, downloads->Label(downloads->DownloadOf(line)));
            text += ',';
        }
        // With several downloads the job line is turned back into the line within its own
        // download, matching the label before it.
        text += std::to_string(several ? downloads->LineIn(line) : line);
        text += ',';
        AppendCsvField(text, set.Name(observation.station));
        text += ',';
        AppendCsvField(text, set.Name(observation.point));
        text += ',';
        text += ObservationKindName(residual.kind);
        text += ',';
        AppendNumber(text, residual.observed);
        text += ',';
        if (values) AppendNumber(text, residual.adjusted);
        text += ',';
        const double shown = ShownPerUnit(residual.kind);
        // The factor applies to the residual and its SD only: 0.0012 gon is written as 1.2 mgon,
        // while Observed and Adjusted stay in gon.
        if (residual.used) AppendNumber(text, residual.residual * shown, kResidualDecimals);
        text += ',';
        if (residual.used) AppendNumber(text, residual.sd * shown, kResidualDecimals);
        text += ',';
        if (residual.used) AppendNumber(text, residual.redundancy, kRatioDecimals);
        text += ',';
        if (residual.used) AppendNumber(text, residual.w, kRatioDecimals);
        text += ',';
        text += flag;
        text += "\r\n";
        // Keeps memory bounded to about 64 KiB plus a row. A short write leaves the stream's error
        // indicator set, so the check after the loop throws even if the last write succeeds.
        if (text.size() > (1u << 16)) {
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) break;
            text.clear();
        }
    }
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::ferror(out))
        throw Failure{ErrorKind::Io, "cannot write '" + path + "': " + std::strerror(errno)};
}

}  // namespace r326
