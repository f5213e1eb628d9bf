// TraverseSolver: the orientation of a station from its backsights (their
// weighted circular mean, the median and the outliers left out) and the
// checks of each backsight against it.

#include "survey/traverse_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/face_reduction.h"
#include "survey/traverse_text.h"
#include "text/formatted_number.h"
#include "text/text_encoding.h"

namespace r326 {

using traverse_text::Metres;
using traverse_text::Mgon;
using traverse_text::Points;
using traverse_text::SignedMgon;
using traverse_text::SignedMm;

namespace {

// The observed height difference from the mark to the point.
double MeasuredRise(const Sighting& sighting, double curvatureFactor)
{
    return sighting.instHeight + sighting.vertDist - sighting.targetHeight +
           curvatureFactor * CurvatureTerm(sighting.horizDist, 0.0);
}

// The SD of a direction over `distance` metres, mgon: the direction's own
// and the centring of instrument and target, each per axis, across it.
double DirectionSdMgon(const SurveyPrecisions& precisions, double distance)
{
    const double centring = precisions.sdCenteringMm / kMmPerMetre / distance * kGonPerRad *
                            kMgonPerGon;
    return std::sqrt(precisions.sdDirectionMgon * precisions.sdDirectionMgon +
                     2.0 * centring * centring);
}

}  // namespace

bool TraverseSolver::IsBacksight(const std::string& pointName, const KnownPoint& target) const
{
    if (!current_.mark.known || !target.known || pointName == current_.name) return false;
    // A traverse station looks back at the station that observed it.
    if (hasFromBacksight_) return pointName == observedFrom_;
    return true;
}

void TraverseSolver::AddBacksight(const ImpPolData& record, std::uint64_t line,
                                  const std::string& pointName, const KnownPoint& target)
{
    const double dE = target.easting - station_.easting;
    const double dN = target.northing - station_.northing;
    double distance = 0.0;
    double bearing = 0.0;
    if (!BearingDistGon(dE, dN, distance, bearing)) return;  // a point on the station gives no direction
    const Sighting sighting = GridSighting(record, current_);
    const int face = sighting.faceTwo ? kFaceTwo : kFaceOne;
    const double measuredRise = MeasuredRise(sighting, CurvatureFactor());
    const bool hasDistance = record.SlopeDist != 0.0;

    // The other face of a pointing already read at the same target height:
    // one pointing, their mean. At another height it is a backsight of its
    // own (its zenith differs by more than the index error).
    for (Backsight& pointing : current_.backsights) {
        if (pointing.name != pointName || pointing.faces != 1 || pointing.hasFace[face] ||
            pointing.targetHeight != sighting.targetHeight)
            continue;
        const FaceOneReading mine = {sighting.direction, sighting.zenith, sighting.faceTwo};
        const FaceOneReading other = {pointing.direction, pointing.zenith, !sighting.faceTwo};
        const FaceOneReading one = sighting.faceTwo ? other : mine;
        const FaceOneReading two = sighting.faceTwo ? mine : other;
        const FaceDifference difference = FaceDifferenceOf(one, two);
        pointing.collimationMgon = difference.collimation * kMgonPerGon;
        pointing.indexMgon = difference.index * kMgonPerGon;
        CheckFaces(line, pointName, difference);
        pointing.direction = MeanPointing(one, two).direction;
        pointing.hasFace[face] = true;
        pointing.faces = 2;
        if (hasDistance && std::isfinite(pointing.measuredDistance)) {
            pointing.measuredDistance = (pointing.measuredDistance + sighting.horizDist) / 2.0;
            pointing.measuredRise = (pointing.measuredRise + measuredRise) / 2.0;
        } else if (hasDistance) {
            pointing.measuredDistance = sighting.horizDist;
            pointing.measuredRise = measuredRise;
        }
        pointing.orientation = OrientationOnCircle(bearing - pointing.direction);
        return;
    }

    Backsight backsight;
    backsight.name = pointName;
    backsight.nameBytes = std::string(FieldBytes(record.PtName));
    backsight.line = line;
    backsight.fixed = target.fixed;
    backsight.faces = 1;
    backsight.hasFace[face] = true;
    backsight.direction = sighting.direction;
    backsight.zenith = sighting.zenith;
    backsight.targetHeight = sighting.targetHeight;
    backsight.distance = distance;
    backsight.rise = target.height - station_.height;
    if (hasDistance) {
        backsight.measuredDistance = sighting.horizDist;
        backsight.measuredRise = measuredRise;
    }
    backsight.orientation = OrientationOnCircle(bearing - sighting.direction);
    current_.backsights.push_back(std::move(backsight));
}

void TraverseSolver::Orient()
{
    std::vector<Backsight>& backsights = current_.backsights;
    if (!current_.mark.known) return;
    // A fixed station that sees both fixed points and a traverse station
    // closes the traverse: the fixed points orient it, the traverse
    // station's orientation is only compared with theirs.
    bool anyFixed = false;
    for (const Backsight& backsight : backsights) anyFixed = anyFixed || backsight.fixed;
    const bool closes = anyFixed && current_.source != StationSource::Traverse;
    std::size_t orienting = 0;
    for (Backsight& backsight : backsights) {
        backsight.carried = closes && !backsight.fixed;
        backsight.sdMgon = DirectionSdMgon(settings_.precisions, backsight.distance);
        if (!backsight.carried) ++orienting;
    }

    if (!current_.oriented && orienting > 0) {
        medianOrientation_ = MedianOrientation();
        LeaveOutOutliers(medianOrientation_);
        WeightedMean();
    } else if (!current_.oriented && current_.source == StationSource::Given) {
        current_.orientation = 0.0;
        current_.oriented = true;
        current_.warnings.push_back("station '" + current_.name +
                                    "' has no orientation given and no backsight: its horizontal "
                                    "angles are taken as bearings (orientation 0)");
    } else if (!current_.oriented) {
        std::string reason = "station '" + current_.name + "' cannot be oriented: it observes ";
        if (!observedFrom_.empty())
            reason += "neither '" + observedFrom_ + "', which observed it, nor any";
        else
            reason += "no";
        reason += " control point or station with coordinates; its " + Points(current_.points) +
                  " left without coordinates";
        current_.warnings.push_back(reason);
        return;
    }
    station_.orientation = current_.orientation;
    for (Backsight& backsight : backsights) {
        backsight.residualGon = GonDiffSigned(backsight.orientation, current_.orientation);
        backsight.residualMm = backsight.residualGon * kRadPerGon * backsight.distance * kMmPerMetre;
        // One backsight orienting alone has a residual of 0 by construction:
        // it checks nothing, and no residual is reported.
        if (backsight.carried || !current_.OrientationChecked()) continue;
        const double size = std::fabs(backsight.residualMm);
        if (!(size <= current_.maxResidualMm)) current_.maxResidualMm = size;
    }
    MeasureAngularMisclosure();
    CheckBacksights(orienting);
}

double TraverseSolver::MedianOrientation() const
{
    // On the circle: the median of the differences from the first, each
    // within half a circle, added back. An outlier cannot pull it as it
    // pulls a mean.
    double first = kUnknown;
    std::vector<double> differences;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried) continue;
        if (!std::isfinite(first)) first = backsight.orientation;
        differences.push_back(GonDiffSigned(backsight.orientation, first));
    }
    std::sort(differences.begin(), differences.end());
    const std::size_t middle = differences.size() / 2;
    const double median = differences.size() % 2 == 1
                              ? differences[middle]
                              : (differences[middle - 1] + differences[middle]) / 2.0;
    return OrientationOnCircle(first + median);
}

void TraverseSolver::LeaveOutOutliers(double median)
{
    // Two backsights that disagree cannot tell which is wrong; of three or
    // more, those beyond the tolerance are left out while the rest are a
    // majority.
    std::size_t orienting = 0, beyond = 0;
    auto outlying = [&](const Backsight& backsight) {
        return std::fabs(GonDiffSigned(backsight.orientation, median)) * kMgonPerGon >
               settings_.tolerances.orientationMgon;
    };
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried) continue;
        ++orienting;
        if (outlying(backsight)) ++beyond;
    }
    if (orienting < 3 || beyond == 0 || 2 * (orienting - beyond) <= orienting) return;
    for (Backsight& backsight : current_.backsights)
        if (!backsight.carried && outlying(backsight)) backsight.leftOut = true;
}

void TraverseSolver::WeightedMean()
{
    // Weights 1 / sd^2; an SD of 0 or one that is not finite (precisions
    // of 0, a backsight on the station's own mark) leaves nothing to weigh
    // by, and every backsight weighs the same.
    bool weighed = true;
    for (const Backsight& backsight : current_.backsights)
        if (!backsight.carried && !backsight.leftOut)
            weighed = weighed && backsight.sdMgon > 0.0 && std::isfinite(backsight.sdMgon);
    auto weightOf = [weighed](const Backsight& backsight) {
        return weighed ? 1.0 / (backsight.sdMgon * backsight.sdMgon) : 1.0;
    };
    // The mean on the circle: differences from the first, each within half
    // a circle, weighted, averaged and added back.
    double first = kUnknown;
    double sumWeights = 0.0, sumSquaredWeights = 0.0, sumWeighted = 0.0;
    std::size_t used = 0;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried || backsight.leftOut) continue;
        if (!std::isfinite(first)) first = backsight.orientation;
        const double weight = weightOf(backsight);
        sumWeights += weight;
        sumSquaredWeights += weight * weight;
        sumWeighted += weight * GonDiffSigned(backsight.orientation, first);
        ++used;
    }
    const double mean = sumWeighted / sumWeights;
    current_.orientingBacksights = used;
    current_.orientation = OrientationOnCircle(first + mean);
    current_.oriented = true;
    if (used < 2) return;
    double sumSquares = 0.0;
    for (const Backsight& backsight : current_.backsights) {
        if (backsight.carried || backsight.leftOut) continue;
        const double v = GonDiffSigned(backsight.orientation, first) - mean;
        sumSquares += weightOf(backsight) * v * v;
    }
    // The SD of the weighted mean from the residuals,
    // sqrt(sum w v^2 / ((n - 1) sum w)): with equal weights the sample
    // deviation over sqrt(n).
    current_.orientationSdOfMean =
        std::sqrt(sumSquares / (static_cast<double>(used - 1) * sumWeights));
    // The unbiased weighted sample deviation: with equal weights the plain
    // sample deviation. Weights too far apart to tell from one leave it
    // unknown.
    const double effective = sumWeights - sumSquaredWeights / sumWeights;
    if (!(effective > 0.0)) return;
    current_.orientationSd = std::sqrt(sumSquares / effective);
}

void TraverseSolver::CheckBacksights(std::size_t orienting)
{
    const CheckTolerances& tolerances = settings_.tolerances;
    // An outlier among several pulls their mean towards itself: each is
    // compared with their median instead, which it cannot move. A given
    // orientation is the reference itself. With one orienting backsight
    // there is nothing to compare.
    double reference = current_.orientation;
    if (!current_.orientationGiven) reference = orienting < 2 ? kUnknown : medianOrientation_;
    for (const Backsight& backsight : current_.backsights) {
        const std::string subject = "backsight '" + backsight.name + "' from station '" +
                                    current_.name + "'";
        const double offsetMgon = GonDiffSigned(backsight.orientation, reference) * kMgonPerGon;
        if (!backsight.carried && std::isfinite(reference) &&
            std::fabs(offsetMgon) > tolerances.orientationMgon)
            Check(backsight.line, CheckKind::BacksightResidual,
                  subject + ": orientation " + SignedMgon(offsetMgon) + " from " +
                      (current_.orientationGiven
                           ? std::string("the given orientation")
                           : "the median of " + std::to_string(orienting) + " backsights") +
                      " (" + Formatted("%+.1f", offsetMgon / kMgonPerGon * kRadPerGon *
                                                    backsight.distance * kMmPerMetre) +
                      " mm at " + Metres(backsight.distance) + "), beyond " +
                      Mgon(tolerances.orientationMgon) +
                      (backsight.leftOut ? "; left out of the mean" : ""));
        // A carried backsight's distance disagrees by the misclosure, which
        // is reported as such.
        if (backsight.carried || !std::isfinite(backsight.measuredDistance)) continue;
        const double distanceMm = (backsight.measuredDistance - backsight.distance) * kMmPerMetre;
        const double riseMm = (backsight.measuredRise - backsight.rise) * kMmPerMetre;
        if (std::fabs(distanceMm) > tolerances.backsightMm)
            Check(backsight.line, CheckKind::BacksightDistance,
                  subject + ": measured horizontal distance " + Metres(backsight.measuredDistance) +
                      ", " + Metres(backsight.distance) + " from the coordinates (" +
                      SignedMm(distanceMm) + ", tolerance " +
                      Formatted("%.0f", tolerances.backsightMm) + " mm)");
        if (std::fabs(riseMm) > tolerances.backsightMm)
            Check(backsight.line, CheckKind::BacksightDistance,
                  subject + ": measured height difference " +
                      Formatted("%+.3f", backsight.measuredRise) + " m, " +
                      Formatted("%+.3f", backsight.rise) + " m from the coordinates (" +
                      SignedMm(riseMm) + ", tolerance " +
                      Formatted("%.0f", tolerances.backsightMm) + " mm)");
    }
}

}  // namespace r326
