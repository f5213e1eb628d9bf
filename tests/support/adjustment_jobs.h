#pragma once
// Generated jobs for the adjustment's tests: true coordinates, the setups
// that observe them, and the observations an instrument would read, with
// noise at the model's SDs when asked.

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "geometry/survey_geometry.h"
#include "host/imp_pol_data.h"
#include "survey/adjustment_input.h"
#include "survey/control_points.h"
#include "tests/support/random_source.h"

namespace r326 {
inline constexpr double kJobPi = 3.141592653589793;
inline constexpr double kJobRadPerGon = kJobPi / 200.0;

struct Truth {
    double e, n, h;
};

struct Setup {
    std::string station;
    std::vector<std::string> targets;
};

// A job: true coordinates, the control points among them, and the setups
// in order with the points each observes.
struct Job {
    std::map<std::string, Truth> truth;
    std::vector<std::string> control;
    std::vector<Setup> setups;
};

// Normal deviates from the fixed-seed source (Box-Muller).
class Gaussian {
public:
    explicit Gaussian(std::uint64_t seed) : random_(seed) {}
    double Next()
    {
        constexpr std::uint64_t kRange = 1u << 30;
        const double u1 = (static_cast<double>(random_.Next(kRange)) + 0.5) / kRange;
        const double u2 = (static_cast<double>(random_.Next(kRange)) + 0.5) / kRange;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kJobPi * u2);
    }

private:
    RandomSource random_;
};

struct Generated {
    ObservationSet set;
    std::vector<ImpPolData> records;
    std::vector<long> lines;  // of each observation
};

// The observations of `job` as the instrument reads them, with noise at
// the model's SDs when `noise` is given; every third pointing in face 2
// when `faceTwo`. Each setup has its own true orientation.
inline Generated Observe(const Job& job, const AdjustmentSettings& settings, Gaussian* noise,
                  bool faceTwo)
{
    Generated out;
    long line = 1;
    int pointing = 0;
    for (std::size_t k = 0; k < job.setups.size(); ++k) {
        const Setup& setup = job.setups[k];
        const Truth& s = job.truth.at(setup.station);
        const double orientation = 37.0 + 53.0 * static_cast<double>(k);  // gon
        const double instHeight = 1.5 + 0.01 * static_cast<double>(k % 7);
        line += 4;
        for (const std::string& target : setup.targets) {
            const Truth& p = job.truth.at(target);
            const double targetHeight = 1.3;
            const double d = std::hypot(p.e - s.e, p.n - s.n);
            double bearing = BearingGon(p.e - s.e, p.n - s.n);
            double direction = std::fmod(bearing - orientation + 800.0, 400.0);
            double horizontal = d;
            double vertical = p.h + targetHeight - s.h - instHeight;
            if (noise != nullptr) {
                const double slope = std::hypot(d, vertical);
                const double sdS = settings.sdDistanceMm / 1000 + settings.sdDistancePpm * 1e-6 * slope;
                const double zen = std::atan2(d, vertical);
                const double sdH = std::hypot(std::cos(zen) * sdS,
                                              slope * std::sin(zen) * settings.sdZenithMgon / 1000 * kJobRadPerGon);
                direction += noise->Next() * settings.sdDirectionMgon / 1000;
                horizontal += noise->Next() * (settings.sdDistanceMm / 1000 + settings.sdDistancePpm * 1e-6 * d);
                vertical += noise->Next() * sdH;
            }
            const double slope = std::hypot(horizontal, vertical);
            double zenith = std::atan2(horizontal, vertical) / kJobRadPerGon;
            if (faceTwo && ++pointing % 3 == 0) {
                direction = std::fmod(direction + 200.0, 400.0);
                zenith = 400.0 - zenith;
            }
            out.lines.push_back(line);
            out.set.Add({line, setup.station, target, direction, zenith, slope, instHeight,
                         targetHeight});
            ImpPolData record{};
            std::snprintf(record.StaName, sizeof record.StaName, "%s", setup.station.c_str());
            std::snprintf(record.PtName, sizeof record.PtName, "%s", target.c_str());
            record.InstHeight = instHeight;
            record.TargetHeight = targetHeight;
            record.SlopeDist = slope;
            record.ZenithAngle = zenith;
            record.HorizAngle = direction;
            ReduceSlope(record.HorizDist, record.VertDist, slope, zenith);
            out.records.push_back(record);
            line += 7;
        }
    }
    return out;
}

inline ControlTable ControlOf(const Job& job)
{
    ControlTable control;
    for (const std::string& name : job.control) {
        const Truth& t = job.truth.at(name);
        control[name] = {t.e, t.n, t.h};
    }
    return control;
}

}  // namespace r326
