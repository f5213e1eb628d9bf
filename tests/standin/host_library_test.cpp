/*
 * Checks that clearing a record reaches every byte, that an imported record is copied into the
 * grid, and that the grid tracks the end of an import and what follows it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/host_import_library.h"
#include "tests/import_harness.h"

namespace r326 {

namespace {

TEST(HostLibrary, EmptyAllZeroesEveryByte)
{
    ImpPolData record;
    // The non-zero fill exposes any byte EmptyAll leaves alone, padding between the fields
    // included.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    record.EmptyAll();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(HostLibrary, ImpPolRecHandsTheGridACopy)
{
    HostCallLog log;
    TRecordGrid grid;
    ImpPolData record{};
    std::strcpy(record.PtName, "P1");
    record.SlopeDist = 12.25;
    ImpPolRec(grid, record, true);
    // A grid that kept a reference to the record would now show P2.
    std::strcpy(record.PtName, "P2");  // the caller goes on using its record
    ASSERT_EQ(grid.Rows().size(), 1u);
    EXPECT_EQ(Text(grid.Rows()[0].PtName), "P1");
    EXPECT_EQ(Number(grid.Rows()[0].SlopeDist), 12.25);
    EXPECT_EQ(log.calls, std::vector<std::string>{"ImpPolRec bounded"});
    EXPECT_EQ(Text(log.records[0].PtName), "P1");
}

TEST(HostLibrary, GridShowsTheEndOfTheImport)
{
    TRecordGrid grid(12);
    EXPECT_EQ(grid.LineLimit(), 12u);
    EXPECT_FALSE(grid.ImportFinished());
    grid.FinishImport();
    grid.RefreshView();
    ImpPolData record{};
    // This row arrives after FinishImport, so it must be the one that RowsAfterFinish counts.
    grid.InsertPolRow(record, false);
    EXPECT_TRUE(grid.ImportFinished());
    EXPECT_EQ(grid.FinishCount(), 1u);
    EXPECT_EQ(grid.RefreshCount(), 1u);
    EXPECT_EQ(grid.RowsAfterFinish(), 1u);
}

}  // namespace

}  // namespace r326
