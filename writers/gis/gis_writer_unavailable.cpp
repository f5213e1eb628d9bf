// The GIS formats in a build without GDAL (the Windows build): the same
// interface, and every use of it a usage error.

#include "text/error_kind.h"
#include "writers/gis/gis_writer.h"

namespace r326 {

bool GisFormatsAvailable() { return false; }

std::string CheckGisOptions(GisFormat format, const std::string& /*path*/,
                            const std::string& /*crs*/)
{
    return std::string("--format ") + GisFormatName(format) + ": this build has no GIS formats";
}

std::unique_ptr<GisWriter> CreateGisWriter(GisFormat format, const std::string& path,
                                           const std::string& crs)
{
    throw Failure{ErrorKind::Usage, CheckGisOptions(format, path, crs)};
}

}  // namespace r326
