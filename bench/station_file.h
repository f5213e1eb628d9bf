#pragma once
// Station coordinates for the benchmarks' generated downloads, so the
// reference host (and the peer) locate every point: station ST0000 stands
// at 1000 E, 2000 N, 100 H, and each next one 250 m further east.

#include <string>

namespace r326 {

// The stations of a generated download of `points` point blocks with a
// station every `pointsPerStation` (> 0) points: ceil(points / pointsPerStation).
long StationsOf(long points, long pointsPerStation);

// Writes the station file "name,easting,northing,height" (LF line ends)
// for stations ST0000 to ST(stations - 1), named as the generator names them;
// false when the file cannot be written.
bool WriteStationFile(const std::string& path, long stations);

}  // namespace r326
