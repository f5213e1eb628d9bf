/*
 * Turns a finished adjustment into lines of text: SummaryLines for the job as a whole, FlagLines
 * for the points and observations that need a look. Both only read the JobAdjustment and share the
 * helpers for numbers, names and units. A flagged observation is reached in two steps, from its
 * slot in result.residuals to that residual's index into the ObservationSet, which has the names
 * and the line. JobDownloads then turns the line into a place in a download.
 */
#include "reference_host/adjustment_messages.h"

#include <cmath>
#include <cstdio>

#include "text/text_encoding.h"

namespace r326 {

namespace {

// Millimetres in a metre, milligon in a gon.
constexpr double kThousand = 1000.0;

std::string Fixed(double value, int decimals)
{
    // An infinite value or one that is not a number prints as "-", so no "inf" or "nan" gets into
    // a message.
    if (!std::isfinite(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string NetworkLine(const char* name, const NetworkStatistics& s)
{
    std::string line = std::string("adjustment: ") + name + ": " + Counted(s.observations, "observation") +
                       ", " + Counted(s.unknowns, "unknown") + ", redundancy " +
                       std::to_string(s.redundancy);
    // Without redundancy the line ends here, so sigma0, the bounds and the uncontrolled count are
    // left out rather than shown as if they had been tested.
    if (!s.tested) return line + ": no redundancy, nothing tested";
    // The test's inequality as it holds: inside the bounds, or outside them.
    const std::string test = s.passed ? Fixed(s.lower, 2) + " <= " + Fixed(s.vtpv, 2) + " <= " +
                                            Fixed(s.upper, 2)
                                      : Fixed(s.vtpv, 2) + " outside " + Fixed(s.lower, 2) + " to " +
                                            Fixed(s.upper, 2);
    line += ", sigma0 " + Fixed(s.sigma0, 2) + ", global test " + (s.passed ? "passed" : "failed") +
            " (" + test + " at 5 %)";
    if (s.uncontrolled > 0) line += ", " + Counted(s.uncontrolled, "uncontrolled observation");
    return line;
}

// The residual in the unit people read: mgon for a direction, mm otherwise.
std::string ResidualText(const ObservationResidual& residual)
{
    // Both units are a thousandth of the stored one, so one factor serves gon and metres: 0.0023
    // reads "2.3 mgon" for a direction and "2.3 mm" for any other kind.
    const bool direction = residual.kind == ObservationKind::Direction;
    return Fixed(residual.residual * kThousand, 1) + (direction ? " mgon" : " mm");
}

// "A1, A5, R1" or "A1, ... , A10 and 4 more".
std::string NameList(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kDatumNamesListed; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kDatumNamesListed)
        text += " and " + std::to_string(names.size() - kDatumNamesListed) + " more";
    return text;
}

// "point 'P' from 'S': distance".
std::string ObservationText(const ObservationSet& set, const AdjustmentResult& result,
                            std::size_t slot)
{
    // The slot counts residuals, not observations: one point block can have several residuals, and
    // the residual's own index leads back to its block. Using the slot on set.Observations()
    // directly would name the wrong point.
    const ObservationResidual& residual = result.residuals[slot];
    const Observation& observation = set.Observations()[residual.observation];
    return "point '" + set.Name(observation.point) + "' from '" + set.Name(observation.station) +
           "': " + ObservationKindName(residual.kind);
}

// "the distance on line 168"; in a job of several downloads "the distance
// on line 168 of day2.txt".
std::string ObservationOn(const ObservationSet& set, const AdjustmentResult& result,
                          std::size_t slot, const JobDownloads& downloads)
{
    const ObservationResidual& residual = result.residuals[slot];
    const auto line = static_cast<std::uint64_t>(set.Observations()[residual.observation].line);
    return std::string("the ") + ObservationKindName(residual.kind) + " on " + downloads.LineName(line);
}

}  // namespace

std::string DatumText(const AdjustmentDatum& datum)
{
    return "datum: " + DatumDescription(datum);
}

std::string DatumDescription(const AdjustmentDatum& datum)
{
    if (datum.local) return "local (first station 0,0,0; orientation 0) \u2014 no control";
    std::string text;
    // The two lists join into one phrase, with singular or plural chosen for each: control A1 with
    // stations S1 and S2 gives "control point A1 and given stations S1, S2 fixed". The " and "
    // appears only when control points come before it.
    if (!datum.control.empty())
        text += std::string(datum.control.size() == 1 ? "control point " : "control points ") +
                NameList(datum.control);
    if (!datum.stations.empty())
        text += std::string(datum.control.empty() ? "" : " and ") +
                (datum.stations.size() == 1 ? "given station " : "given stations ") +
                NameList(datum.stations);
    if (datum.control.empty() && datum.stations.empty()) return text + "nothing fixed";
    return text + " fixed";
}

std::vector<std::string> SummaryLines(const JobAdjustment& adjustment)
{
    const AdjustmentResult& result = adjustment.Result();
    const ObservationSet& set = adjustment.Observations();
    std::vector<std::string> lines;
    std::size_t sideShots = 0;
    const AdjustedPoint* largest = nullptr;
    for (const AdjustedPoint& point : result.points) {
        if (point.role == PointRole::SideShot) ++sideShots;
        // Only points in these two roles compete for the largest ellipse; the strict comparison
        // keeps the first of equals. If there is no such point, largest stays null and the ellipse
        // line below is dropped.
        if ((point.role == PointRole::Network || point.role == PointRole::SideShot) &&
            (largest == nullptr || point.ellipse.semiMajor > largest->ellipse.semiMajor))
            largest = &point;
    }
    lines.push_back(std::string("adjustment: ") + Counted(set.Observations().size(), "point block") +
                    " from " + Counted(set.Setups(), "setup") + ", " +
                    Counted(static_cast<std::size_t>(result.iterations), "iteration") +
                    (sideShots > 0 ? ", " + Counted(sideShots, "point") + " observed once (side shots)" : ""));
    lines.push_back("adjustment: " + DatumText(result.datum));
    lines.push_back(NetworkLine("horizontal", result.horizontal));
    lines.push_back(NetworkLine("vertical", result.vertical));
    // The axes are stored in metres and shown in millimetres, so 0.0042 reads "4.2". The 2.45 is
    // the square root of 5.99, the 95 % point of chi-square with two degrees of freedom: a 4.2 mm
    // semi-axis at 1 sigma becomes about 10.3 mm at 95 %.
    if (largest != nullptr)
        lines.push_back("adjustment: largest error ellipse " +
                        Fixed(largest->ellipse.semiMajor * kThousand, 1) + " x " +
                        Fixed(largest->ellipse.semiMinor * kThousand, 1) + " mm at '" +
                        largest->name + "', bearing " + Fixed(largest->ellipse.bearing, 1) +
                        " gon (1 sigma" + (result.horizontalScaled ? std::string(", a-posteriori") : std::string()) +
                        "; x 2.45 for 95 %)");
    // This line is written for a count of zero too, so a reader can tell that nothing was flagged;
    // the line on left-out point blocks comes only when there are some.
    lines.push_back("adjustment: " + Counted(result.flagged.size(), "observation") +
                    " flagged by data snooping (|w| > 3.29)");
    if (result.unsolvedObservations > 0)
        lines.push_back("adjustment: " + Counted(result.unsolvedObservations, "point block") +
                        " left out: their stations have no coordinates");
    for (const std::string& warning : result.warnings) lines.push_back("warning: " + warning);
    return lines;
}

std::vector<std::string> FlagLines(const JobAdjustment& adjustment, const std::string& label)
{
    // A single download is a job with one label, so both forms share one body and cannot drift
    // apart in wording.
    return FlagLines(adjustment, JobDownloads({label}));
}

std::vector<std::string> FlagLines(const JobAdjustment& adjustment, const JobDownloads& downloads)
{
    const std::string label = downloads.JobLabel();
    const AdjustmentResult& result = adjustment.Result();
    const ObservationSet& set = adjustment.Observations();
    std::vector<std::string> lines;
    // The failure is read only when Solved() is false, so a result that is not solved must carry
    // one. The loops below still run after it and report whatever the result holds.
    if (!result.Solved())
        lines.push_back(label + ": warning: the adjustment failed: " + result.failure->message +
                        "; the outputs have the approximate (one-pass) coordinates, without SDs");
    for (const UndeterminedPoint& point : result.undetermined)
        lines.push_back(downloads.Where(static_cast<std::uint64_t>(point.line)) + ": warning: " +
                        point.message);
    // The order of result.flagged is kept, and the lines about inseparable observations directly
    // follow the flagged one they belong to.
    for (const FlaggedObservation& flagged : result.flagged) {
        const ObservationResidual& residual = result.residuals[flagged.residual];
        const Observation& observation = set.Observations()[residual.observation];
        std::string line = downloads.Where(static_cast<std::uint64_t>(observation.line)) + ": warning: " +
                           ObservationText(set, result, flagged.residual) + " residual " +
                           ResidualText(residual) + ", w = " + Fixed(flagged.w, 1) +
                           " (above 3.29): a blunder?";
        std::string apart;
        // Lists the other candidates on the flagged line itself, since the test alone cannot say
        // which of them holds the blunder.
        for (const InseparableObservation& other : flagged.inseparable)
            apart += (apart.empty() ? "" : ", ") + ObservationOn(set, result, other.residual, downloads);
        if (!apart.empty()) line += "; cannot be told apart from " + apart;
        // Tells what leaving this observation out would do. The part is skipped when the network
        // without it could not be tested, and the shift is added only when a point is named for
        // it: a largestShift of 0.0125 reads "moves 12.5 mm".
        if (flagged.without.tested) {
            line += "; without it sigma0 " + Fixed(flagged.without.sigma0, 2) + ", global test " +
                    (flagged.without.passed ? "passed" : "failed");
            if (!flagged.shiftedPoint.empty())
                line += ", '" + flagged.shiftedPoint + "' moves " +
                        Fixed(flagged.largestShift * kThousand, 1) + " mm";
        }
        lines.push_back(line);
        // Each inseparable observation also gets a line at its own place in its download, pointing
        // back to the flagged one, so it is found from either end. One that is inseparable from
        // two flagged observations is listed under both.
        for (const InseparableObservation& other : flagged.inseparable) {
            const Observation& its = set.Observations()[result.residuals[other.residual].observation];
            lines.push_back(downloads.Where(static_cast<std::uint64_t>(its.line)) + ": warning: " +
                            ObservationText(set, result, other.residual) + ", w = " +
                            Fixed(other.w, 1) + ": cannot be told apart from " +
                            ObservationOn(set, result, flagged.residual, downloads) +
                            " (flagged; their standardized residuals correlate at " +
                            Fixed(other.correlation, 2) + ")");
        }
    }
    return lines;
}

}  // namespace r326
