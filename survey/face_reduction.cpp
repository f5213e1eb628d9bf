/*
 * Folds two-face readings into face-1 values; the difference and the mean take readings that have
 * already been through the reduction.
 */
#include "survey/face_reduction.h"

#include <cmath>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

// `gon` brought onto [0, 400) exactly.
double OnCircle(double gon)
{
    const double folded = std::fmod(gon, kFullCircleGon);
    // fmod keeps the sign of its dividend, so -50 stays -50 here and becomes 350.
    return folded < 0.0 ? folded + kFullCircleGon : folded;
}

}  // namespace

FaceOneReading ReducedToFaceOne(double horizAngle, double zenithAngle)
{
    if (zenithAngle > kFaceTwoZenithGon)
        // Face 2's horizontal reading is half a circle on.
        return {OnCircle(horizAngle - kHalfCircleGon), kFullCircleGon - zenithAngle, true};
    return {OnCircle(horizAngle), zenithAngle, false};
}

FaceDifference FaceDifferenceOf(const FaceOneReading& faceOne, const FaceOneReading& faceTwo)
{
    return {GonDiffSigned(faceOne.direction, faceTwo.direction) / 2.0,
            (faceOne.zenith - faceTwo.zenith) / 2.0};
}

FaceOneReading MeanPointing(const FaceOneReading& faceOne, const FaceOneReading& faceTwo)
{
    // Half the signed difference is added to face 1, so 399.98 and 0.04 give 399.98 + 0.03, folded
    // to 0.01.
    const double half = GonDiffSigned(faceTwo.direction, faceOne.direction) / 2.0;
    return {OnCircle(faceOne.direction + half), (faceOne.zenith + faceTwo.zenith) / 2.0, false};
}

}  // namespace r326
