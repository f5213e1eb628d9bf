#pragma once
// What the least-squares adjustment of a job takes in: the observations of
// every point block, held compactly, and the a-priori precisions of the
// model.
//
// Memory: one observation is 64 bytes (ObservationSet::kBytesPerObservation)
// plus each distinct station or point name once; the adjustment's results
// add about 200 bytes per observation (AdjustmentResult).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "survey/grid_scale.h"

namespace r326 {

// The a-priori model. Precisions are one standard deviation.
struct AdjustmentSettings {
    double sdDirectionMgon = 1.0;  // a horizontal direction, mgon
    double sdDistanceMm = 3.0;     // a distance: the constant part A, mm ...
    double sdDistancePpm = 2.0;    // ... plus B parts per million of its length
    double sdZenithMgon = 1.5;     // a zenith angle, mgon
    // Centring of the instrument and of each target, per axis, mm: a
    // direction over horizontal distance D gains the variance 2 (c/D)^2, a
    // distance 2 c^2.
    double sdCenteringMm = 1.0;
    bool curvature = false;        // heights with the term (1 - K) D^2 / 2R
    double refraction = 0.0;       // K of that term (0: curvature alone)
    // Gauss-Newton iterations before the horizontal adjustment gives up.
    int maxIterations = 30;
    // The SDs and ellipses of the points and orientations scaled by each
    // network's a-posteriori sigma0 (false: a-priori, sigma0 = 1).
    bool aPosteriori = false;
    bool localGrid = false;        // no coordinates at all: the first station at 0,0,0,
                                   // its first setup's orientation 0
    // Horizontal distances reduced to the grid by the factor at their
    // station (empty: as measured).
    GridScale gridScale;
    // That factor by the station's name index, which AdjustNetwork takes
    // from gridScale at the approximate coordinates; a station beyond its
    // end, or without a finite factor, keeps its distances as measured.
    std::vector<double> stationGridFactors;
    // How a message names an observation's download line ("line 168");
    // none: "line N". A job of several downloads names the download too.
    std::function<std::string(long line)> lineName;
};

// One point block as the adjustment sees it. Angles in gon as the instrument
// read them (face 2 is reduced inside), lengths in metres.
struct Observation {
    long line = 0;               // the download line of the point block
    std::uint32_t station = 0;   // name index (ObservationSet::Name)
    std::uint32_t point = 0;     // name index
    std::uint32_t setup = 0;     // the setup (instrument set-up) it belongs to
    double horizAngle = 0.0;     // gon
    double zenithAngle = 0.0;    // gon
    double slopeDist = 0.0;      // m
    double instHeight = 0.0;     // m
    double targetHeight = 0.0;   // m
};

// One point block as it is handed to ObservationSet::Add: names in UTF-8,
// angles in gon as the instrument read them, lengths in metres.
struct PointBlock {
    long line = 0;  // the download line of the point block
    std::string station;
    std::string point;
    double horizAngle = 0.0;    // gon
    double zenithAngle = 0.0;   // gon
    double slopeDist = 0.0;     // m; 0 for a pointing without a distance
    double instHeight = 0.0;    // m
    double targetHeight = 0.0;  // m
};

// The observations of a job in download order, names held once. A setup
// lasts as long as consecutive observations carry the same station name and
// instrument height; each gets its own orientation.
class ObservationSet {
public:
    static constexpr std::size_t kBytesPerObservation = sizeof(Observation);

    // Adds one point block.
    void Add(const PointBlock& block);

    const std::vector<Observation>& Observations() const { return observations_; }
    std::size_t Setups() const { return setups_; }
    std::size_t Names() const { return names_.size(); }
    const std::string& Name(std::uint32_t index) const { return names_[index]; }
    // The index of `name`, or Names() when it was never added.
    std::uint32_t Find(const std::string& name) const;

private:
    std::uint32_t Intern(const std::string& name);

    std::vector<Observation> observations_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::size_t setups_ = 0;
};

}  // namespace r326
