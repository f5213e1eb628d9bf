#pragma once
// Observations in the second face of the telescope reduced to the first.
//
// A theodolite reads the same target twice: face 1 (zenith angle below
// 200 gon) and, transited, face 2, whose horizontal reading differs by
// 200 gon and whose zenith reading is 400 gon minus face 1's. The survey
// (orientation, traverse, checks, adjustment) works on face-1 values; the
// records themselves are handed on as the plug-in made them.

namespace r326 {

// Zenith angles above this are face 2, gon.
inline constexpr double kFaceTwoZenithGon = 200.0;

// One pointing as face 1 would read it.
struct FaceOneReading {
    double direction;  // horizontal direction, gon, on the circle [0, 400)
    double zenith;     // zenith angle, gon, 0 to 200 for a zenith read in 0 to 400
    bool faceTwo;      // the reading was taken in face 2
};

// `horizAngle` and `zenithAngle` in gon, as the instrument read them. A
// zenith above 200 gon is face 2: direction horizAngle - 200 brought onto
// the circle, zenith 400 - zenithAngle. Face 1 readings keep their zenith;
// their direction is brought onto the circle. Values that are not finite
// give values that are not finite.
FaceOneReading ReducedToFaceOne(double horizAngle, double zenithAngle);

// The face difference of one target read in both faces, both already
// reduced with ReducedToFaceOne: the collimation error
// c = (Hz_I - (Hz_II -+ 200)) / 2, face 1 minus reduced face 2, signed,
// gon (positive when face 1 reads clockwise of the true direction), and
// the index error i = (Z_I + Z_II - 400) / 2, half the difference of the
// reduced zeniths, signed, gon (positive when face 1 reads too large).
struct FaceDifference {
    double collimation;  // c, gon
    double index;        // i, gon
};
FaceDifference FaceDifferenceOf(const FaceOneReading& faceOne, const FaceOneReading& faceTwo);

// The mean pointing of a target read in both faces: the direction is the
// mean on the circle (so 399.99 and 0.01 average to 0), the zenith the
// plain mean. Both readings reduced to face 1 already.
FaceOneReading MeanPointing(const FaceOneReading& faceOne, const FaceOneReading& faceTwo);

}  // namespace r326
