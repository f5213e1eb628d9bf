// The stations a KML file or a GeoPackage writes after its points come
// back in the order they came, name, code and mark, whether they stayed in
// memory or went through the temporary file (stations cut by its chunks
// included); a temporary file that cannot be made says so.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/temporary_folder.h"
#include "text/error_kind.h"
#include "writers/gis/kept_stations.h"

namespace r326 {

namespace {

// The name of station i: of 1 to 15 bytes, Latin-1 among them.
std::string NameOf(std::size_t i)
{
    return std::string(1 + i % 15, static_cast<char>('A' + i % 26)) + (i % 7 == 0 ? "\xE9" : "");
}

struct KeepCase {
    const char* name;
    std::size_t inMemory;
    std::size_t stations;
};

class KeptStationsTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeptStationsTest, BackInOrder)
{
    const KeepCase& c = GetParam();
    KeptStations kept("a.kml", c.inMemory);
    for (std::size_t i = 0; i < c.stations; ++i) {
        // Record bytes: the name's field padded with zeros, a code of 0 to 3.
        std::string field = NameOf(i);
        field.resize(16, '\0');
        const std::string code(i % 4, 'C');
        const auto at = static_cast<double>(i);
        kept.Add(field, code, PointCoordinates{i % 3 != 0, 1000.5 + at, 2000.25 - at, -0.125 * at});
    }
    EXPECT_EQ(kept.Size(), c.stations);
    std::size_t i = 0;
    kept.Visit([&](const KeptStation& station) {
        ASSERT_LT(i, c.stations);
        const auto at = static_cast<double>(i);
        EXPECT_EQ(station.name, NameOf(i));
        EXPECT_EQ(station.code, std::string(i % 4, 'C'));
        EXPECT_EQ(station.mark.known, i % 3 != 0);
        EXPECT_EQ(station.mark.easting, 1000.5 + at);
        EXPECT_EQ(station.mark.northing, 2000.25 - at);
        EXPECT_EQ(station.mark.height, -0.125 * at);
        ++i;
    });
    EXPECT_EQ(i, c.stations);
}

INSTANTIATE_TEST_SUITE_P(
    Stations, KeptStationsTest,
    ::testing::Values(KeepCase{"none", 4, 0}, KeepCase{"all_in_memory", 4, 4},
                      KeepCase{"one_on_the_file", 4, 5},
                      // Some 20,000 stations of up to 52 bytes: many 64 KiB
                      // chunks, stations cut at their ends.
                      KeepCase{"many_chunks_of_the_file", 10, 20000}),
    CaseName());

#if !defined(_WIN32)
TEST(KeptStationsFailure, SaysWhenItCannotMakeItsTemporaryFile)
{
    const TemporaryFolderSet missing(kMissingTemporaryFolder);
    KeptStations stations("a.kml", 1);
    stations.Add("S1", "", PointCoordinates{true, 1, 2, 3});
    try {
        for (int i = 0; i < 5000; ++i) stations.Add("S2", "", PointCoordinates{true, 1, 2, 3});
        stations.Visit([](const KeptStation&) {});
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Io);
        EXPECT_EQ(failure.message, "cannot keep the stations of 'a.kml': cannot create a temporary "
                                   "file in /nonexistent-r326-folder: No such file or directory");
    }
}
#endif

}  // namespace

}  // namespace r326
