#pragma once
// The grid scale factor of a run: horizontal distances reduced to the grid
// by --scale-factor K (the combined factor by hand; 1: as measured), or,
// with --crs naming a projected system, by its point scale factor at each
// station (from PROJ, through the GIS module) times the height factor, the
// station's height taken above the ellipsoid once --geoid-separation M is
// added.

#include "reference_host/run_options.h"
#include "survey/grid_scale.h"

namespace r326 {

// The run's grid scale: empty (distances as measured) for a run that gives
// no coordinates, with --scale-factor 1, or a --crs that is not projected.
// Throws Failure Usage for a --crs GDAL cannot read, for a projected --crs
// in a build or process without the GIS module and without --scale-factor,
// and for --geoid-separation without a projected --crs or beside
// --scale-factor.
GridScale GridScaleOf(const Options& options);

}  // namespace r326
