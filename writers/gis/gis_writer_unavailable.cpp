// The GIS formats in a build without GDAL (the Windows build): the same
// interface, and every use of it a usage error.

#include "text/error_kind.h"
#include "writers/gis/gis_writer.h"

namespace r326 {

bool GisFormatsAvailable() { return false; }

// The reason a build without GDAL gives.
constexpr const char* kNoGisFormats = "this build has no GIS formats";

GisOptionCheck CheckGisOptions(GisFormat /*format*/, const std::string& /*path*/,
                               const std::string& /*crs*/)
{
    return {GisOptionFault::Unavailable, kNoGisFormats};
}

std::unique_ptr<GisWriter> CreateGisWriter(GisFormat format, const std::string& /*path*/,
                                           const std::string& /*crs*/, RecordColumns /*columns*/)
{
    throw Failure{ErrorKind::Usage, std::string(GisFormatName(format)) + ": " + kNoGisFormats};
}

}  // namespace r326
