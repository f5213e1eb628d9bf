#pragma once
// The survey geometry unit: pure free functions on doubles. Angles are in
// gon (400 gon to the circle, 100 gon a right angle) except in the two
// radian primitives. Gon bearings run from the positive second axis towards
// the positive first (first = d*sin t, second = d*cos t); the radian
// primitives use the mathematical convention (first = d*cos a,
// second = d*sin a). Lengths are in the caller's unit. Inputs are never
// normalised or validated.

// ---- Polar conversions and reductions ----------------------------------

// first = distance*cos(angle), second = distance*sin(angle); angle in
// radians, any value.
void PolarToRect(double& first, double& second, double distance, double angle);

// Reduces a slope distance with its zenith angle (gon: 0 at the zenith, 100
// horizontal, 200 at the nadir) to horizDist = slopeDist*sin z and
// vertDist = slopeDist*cos z, with z converted by one multiplication by
// pi/200. vertDist is positive above the horizontal. Zenith angles beyond
// 200 gon are not folded back (horizDist then comes out negative).
void ReduceSlope(double& horizDist, double& vertDist, double slopeDist, double zenithGon);
