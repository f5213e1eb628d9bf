// The GIS formats in a build without GDAL: refused as usage errors, by the
// check before the import and by the writer itself.

#include <gtest/gtest.h>

#include "text/error_kind.h"
#include "writers/gis/gis_writer.h"

namespace r326 {
namespace {

TEST(GisUnavailable, EveryFormatIsAUsageError)
{
    EXPECT_FALSE(GisFormatsAvailable());
    for (const GisFormat format :
         {GisFormat::Gpkg, GisFormat::GeoJson, GisFormat::Kml, GisFormat::Dxf}) {
        const std::string expected =
            std::string(GisFormatName(format)) + ": this build has no GIS formats";
        const GisOptionCheck check = CheckGisOptions(format, "out.file", "EPSG:25833");
        EXPECT_EQ(check.fault, GisOptionFault::Unavailable);
        EXPECT_EQ(check.reason, "this build has no GIS formats");
        try {
            CreateGisWriter(format, "out.file", "EPSG:25833");
            ADD_FAILURE() << "a writer for " << GisFormatName(format);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind, ErrorKind::Usage);
            EXPECT_EQ(failure.message, expected);
        }
    }
}

}  // namespace
}  // namespace r326
