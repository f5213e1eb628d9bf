#pragma once
// The constants of the geometry unit's angle conversions and the earth
// radius, each derived from pi, the half circle and the radius as written,
// and the units the outputs show small values in. Every derived value is
// the same double as its decimal literal would be (a test shows the bits),
// so results match the unit wherever it is built.

namespace r326 {

// pi to the nearest double.
inline constexpr double kPi = 3.141592653589793;
// Gon in a half circle.
inline constexpr double kHalfCircleGon = 200.0;
// Earth radius of the curvature term, in metres.
inline constexpr double kEarthRadiusMetres = 6377000.0;

// Gon in a full circle: directions lie on [0, 400).
inline constexpr double kFullCircleGon = 2.0 * kHalfCircleGon;
// 2*pi: added to negative atan2 results.
inline constexpr double kTwoPi = 2.0 * kPi;
// 200/pi: radians to gon in a single multiplication (bearing and distance).
inline constexpr double kGonPerRad = kHalfCircleGon / kPi;
// 1/pi: the second factor of the two-multiplication radians-to-gon (bearing alone).
inline constexpr double kOneOverPi = 1.0 / kPi;
// pi/200: gon to radians in a single multiplication (slope reduction).
inline constexpr double kRadPerGon = kPi / kHalfCircleGon;
// 1/200: the second factor of the two-multiplication gon-to-radians (triangle, rotation).
inline constexpr double kOneOverHalfCircleGon = 1.0 / kHalfCircleGon;
// 1/(2R): the curvature term D^2/(2R) as one multiplication.
inline constexpr double kHalfOverEarthRadius = 1.0 / (2.0 * kEarthRadiusMetres);

// Millimetres in a metre: lengths are metres, residuals and misclosures
// are shown in millimetres.
inline constexpr double kMmPerMetre = 1000.0;
// Milligon in a gon: angles are gon, their residuals and misclosures are
// shown in milligon.
inline constexpr double kMgonPerGon = 1000.0;
// Degrees in a gon: drawings rotate their marks in degrees.
inline constexpr double kDegreesPerGon = 360.0 / kFullCircleGon;

}  // namespace r326
