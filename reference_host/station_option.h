#pragma once
// The --station option of the reference host.

#include <string>

#include "survey/station_coordinates.h"

namespace r326 {

// Parses the value of one --station option, "NAME=E,N,H[,ORIENT]", into
// `table`. Throws Failure ErrorKind::Usage naming the option for a
// malformed value (a stray quote included), a value that is not a finite
// number, or a name given before.
void ParseStationOption(const std::string& option, StationTable& table);

}  // namespace r326
