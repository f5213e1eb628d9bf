/*
 * Feeds short downloads through the import and checks the records and grid calls that come out. A
 * station block empties the fields and then sets name, code and instrument height; a point block
 * sets its own fields, reduces the slope distance and hands over one record. Fields the block does
 * not supply keep their earlier values, so many tests depend on the order of the blocks. Lines
 * count by their place within a block, while a value's tag may stand anywhere in its line.
 */
#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <cmath>
#include <string>
#include <vector>

#include "tests/import_harness.h"

namespace r326 {

namespace {

using Calls = std::vector<std::string>;

// Station S1 with code AB and instrument height 1.5. Placed before a point, it also empties what
// earlier points left behind.
const std::string kStation = kStationS1;
// A complete point: code TRE, target height 1.3, horizontal angle 12.5, zenith angle 100 and slope
// distance 25.
const std::string kPoint = PointBlock("P7");

TEST(BlockGrammar, StationAndPointFillOneRecord)
{
    const ImportResult result = ImportText(kStation + kPoint);
    ASSERT_EQ(result.records.size(), 1u);
    const ImpPolData& r = result.records[0];
    EXPECT_EQ(Text(r.StaName), "S1");
    EXPECT_EQ(Text(r.StaCode), "AB");
    EXPECT_EQ(Number(r.InstHeight), 1.5);
    EXPECT_EQ(Text(r.PtName), "P7");
    EXPECT_EQ(Text(r.PtCode), "TRE");
    EXPECT_EQ(Number(r.TargetHeight), 1.3);
    EXPECT_EQ(Number(r.HorizAngle), 12.5);
    EXPECT_EQ(Number(r.ZenithAngle), 100.0);
    EXPECT_EQ(Number(r.SlopeDist), 25.0);
    EXPECT_EQ(Number(r.HorizDist), 25.0);
    // The cosine of 100 gon is not quite zero in doubles, so the height difference is a tiny
    // residue.
    EXPECT_NEAR(r.VertDist, 0.0, 1e-14);
    EXPECT_EQ(Text(r.PtCodeLong), "");
    EXPECT_EQ(Text(r.Text3) + Text(r.Text100) + Text(r.Text16), "");
}

// The zenith angle is read before the distance, and both must be known for the reduction: 100 *
// sin(95 gon) = 99.69 and 100 * cos(95 gon) = 7.85.
TEST(BlockGrammar, ReducesTheSlopeDistanceWithTheZenithAngle)
{
    const ImportResult result = ImportText(
        Crlf({"PPT:", "    P1", "PPC:", "PPH:0", "RTH:0", "RTV:95", "RTD:100"}));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Number(result.records[0].HorizDist), 99.6917333733128);
    EXPECT_EQ(Number(result.records[0].VertDist), 7.845909572784477);
}

struct NameCase {
    const char* name;
    std::string tagLine;
    std::string nameLine;
    std::string expected;
};
R326_PRINT_ROW_BY_NAME(NameCase)

const NameCase kNameCases[] = {
    {"TagAtColumnZero", "PPT:", "    P7", "P7"},
    {"TagTwoColumnsIn", "  PPT:", "      P7", "P7"},
    {"NameLineTooShortForTheColumn", "  PPT:", "  abcd", ""},
    {"BlanksInsideTheNameAreKept", "PPT:", "    A B ", "A B "},
    {"LongNameIsCutTo15", "PPT:", "    ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO"},
    {"TextBeforeTheTag", "xxPPT:", "xxxxxxN1", "N1"},
};

class PointNameTest : public testing::TestWithParam<NameCase> {};

// The name starts four characters to the right of the column where the tag was found. With "
// PPT:" the tag is at column 2, so the name starts at column 6; "  abcd" ends there and gives an
// empty name. Whatever stands before that column is ignored, as in the row with "xxxxxxN1".
TEST_P(PointNameTest, NameStandsBehindTheTagColumn)
{
    const NameCase& c = GetParam();
    const ImportResult result = ImportText(
        Crlf({c.tagLine, c.nameLine, "PPC:A", "PPH:1", "RTH:1", "RTV:1", "RTD:1"}));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].PtName), c.expected);
    EXPECT_TRUE(ZeroFilled(result.records[0].PtName));
}

INSTANTIATE_TEST_SUITE_P(Names, PointNameTest, testing::ValuesIn(kNameCases), CaseName());

// The name has 16 characters and loses its last one; the code keeps three of its five.
TEST(BlockGrammar, StationNameAndCodeAreCutToTheirWidths)
{
    const ImportResult result = ImportText(
        Crlf({"  STA:", "      STATION-NORTH-01", "STC:ABCDE", "INH:1"}) + kPoint);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].StaName), "STATION-NORTH-0");
    EXPECT_EQ(Text(result.records[0].StaCode), "ABC");
}

// All seven points belong to one import without a new station, so each expected pair includes what
// earlier points left behind. A code written to one field does not clear the other: P4 sets AB and
// still shows HEDGE from P3.
TEST(BlockGrammar, PointCodeGoesToTheFieldOfItsLength)
{
    const std::string code99(99, 'L');
    const ImportResult result = ImportText(
        kStation + PointBlock("P1", "RTD:1", "PPC:TRE") + PointBlock("P2", "RTD:1", "PPC:") +
        PointBlock("P3", "RTD:1", "PPC:HEDGE") + PointBlock("P4", "RTD:1", "PPC:AB") +
        PointBlock("P5", "RTD:1", "PPC:" + code99) + PointBlock("P6", "RTD:1", "PPC:" + code99 + "X") +
        PointBlock("P7", "RTD:1", "NOCODE"));
    ASSERT_EQ(result.records.size(), 7u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"TRE", ""},       // three characters: the short field
        {"", ""},          // no value: the short field is emptied
        {"", "HEDGE"},     // four or more: the long field; the short one stays
        {"AB", "HEDGE"},   // the long field stays from the earlier point
        {"AB", code99},    // 99 characters: the long field
        {"AB", code99},    // 100 characters: neither field
        {"AB", code99},    // no "PPC:" at all: neither field
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Text(result.records[i].PtCode), expected[i].first) << "point " << i + 1;
        EXPECT_EQ(Text(result.records[i].PtCodeLong), expected[i].second) << "point " << i + 1;
    }
}

// "XXX" and "nothing" take the place of the height and distance lines, so the block keeps its
// length but the tag is not found. The second station block is what separates a kept value from an
// emptied one: P4 also lacks a height, yet gets 0 and not the 1.2 of P3.
TEST(BlockGrammar, FieldsCarryOverUntilTheNextStation)
{
    const ImportResult result = ImportText(
        kStation + PointBlock("P1", "RTD:40", "PPC:A", "PPH:1.8") + PointBlock("P2", "RTD:30", "PPC:A", "XXX") +
        PointBlock("P3", "nothing", "PPC:A", "PPH:1.2") + kStation + PointBlock("P4", "RTD:10", "PPC:A", ""));
    ASSERT_EQ(result.records.size(), 4u);
    EXPECT_EQ(Number(result.records[1].TargetHeight), 1.8);  // missing: kept from P1
    EXPECT_EQ(Number(result.records[2].SlopeDist), 30.0);    // missing: kept from P2
    EXPECT_EQ(Number(result.records[2].HorizDist), 30.0);    // and reduced again
    EXPECT_EQ(Number(result.records[3].TargetHeight), 0.0);  // emptied by the new station
    EXPECT_EQ(Text(result.records[3].PtCode), "A");
    EXPECT_EQ(Number(result.records[3].InstHeight), 1.5);
}

TEST(BlockGrammar, PointBeforeAnyStationStartsFromZero)
{
    // The four empty lines hold the places of code, target height and the two angles, so that the
    // distance stands in the seventh line of the block.
    const ImportResult result = ImportText(Crlf({"PPT:", "    P1", "", "", "", "", "RTD:5"}));
    ASSERT_EQ(result.records.size(), 1u);
    const ImpPolData& r = result.records[0];
    EXPECT_EQ(Text(r.StaName) + Text(r.StaCode) + Text(r.PtCode), "");
    EXPECT_EQ(Number(r.InstHeight), 0.0);
    EXPECT_EQ(Number(r.ZenithAngle), 0.0);
    EXPECT_EQ(Number(r.HorizDist), 0.0);  // zenith 0: straight up
    EXPECT_EQ(Number(r.VertDist), 5.0);
    // The calls come in a fixed order: one before the records, one for each record, then the two
    // that close the import.
    EXPECT_EQ(result.calls, (Calls{"SetHCurCdp 7", "ImpPolRec", "FinishImport", "RefreshView"}));
}

// The station takes four lines. Without its code line, "INH:1.5" falls in the place of the code
// and "PPT:" in that of the instrument height, so the height stays 0. That last line is still
// examined for the point tag, or P7 would be lost.
TEST(BlockGrammar, StationWithoutCodeLineOpensThePointOnItsLastRead)
{
    const ImportResult result =
        ImportText(Crlf({"STA:", "    S1", "INH:1.5"}) + kPoint);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].StaCode), "");
    EXPECT_EQ(Number(result.records[0].InstHeight), 0.0);
    EXPECT_EQ(Text(result.records[0].PtName), "P7");
}

// If the same line opened a point as well, there would be a second record.
TEST(BlockGrammar, LineWithBothTagsOpensOnlyTheStation)
{
    const ImportResult result =
        ImportText(Crlf({"STA:PPT:", "    S1", "STC:AB", "INH:1.5"}) + kPoint);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].StaName), "S1");
    EXPECT_EQ(Text(result.records[0].PtName), "P7");
}

struct ValueCase {
    const char* name;
    std::string distLine;
    double slopeDist;
};
R326_PRINT_ROW_BY_NAME(ValueCase)

const ValueCase kValueCases[] = {
    {"TagTwoColumnsIn", "  RTD:25", 25.0},
    {"TagAfterOtherText", "xyRTD: 12.5m", 12.5},
    {"LowerCaseTagNotFound", "rtd:25", 7.0},
    {"LettersGiveZero", "RTD:abc", 0.0},
    {"FirstOccurrenceCounts", "RTD:3 RTD:4", 3.0},
};

class ValueLineTest : public testing::TestWithParam<ValueCase> {};

// P1 leaves a distance of 7 behind, which tells two cases apart: a tag that is not found keeps the
// 7, while a tag followed by letters gives 0. A number ends at the first character that does not
// belong to it, so "12.5m" reads as 12.5.
TEST_P(ValueLineTest, TagIsFoundAnywhereInItsLine)
{
    const ValueCase& c = GetParam();
    const ImportResult result = ImportText(
        PointBlock("P1", "RTD:7") + PointBlock("P2", c.distLine));
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(Number(result.records[1].SlopeDist), c.slopeDist);
}

INSTANTIATE_TEST_SUITE_P(Values, ValueLineTest, testing::ValuesIn(kValueCases), CaseName());

TEST(BlockGrammar, LinesOutsideBlocksChangeNothing)
{
    const ImportResult result =
        ImportText(Crlf({"JOB:NORTH", "DAT:2026", "RTD:99"}) + kStation + Crlf({"note"}) + kPoint);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].StaName), "S1");
    EXPECT_EQ(Number(result.records[0].SlopeDist), 25.0);
}

TEST(BlockGrammar, TagsAreSearchedAfterTheLastCharacterIsRemoved)
{
    // With LF line ends the colon is the removed character: no block opens.
    const ImportResult result = ImportText("STA:\n    S1\nSTC:AB\nINH:1\nPPT:\n    P1\n");
    // With CRLF line ends the removed character is the carriage return, and the colon survives.
    // The grid is still prepared and finished when no record comes.
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(result.calls, (Calls{"SetHCurCdp 7", "FinishImport", "RefreshView"}));
}

// The input ends in the fourth line of the block, before the angles and the distance. The point is
// still handed over, with the fields read so far.
TEST(BlockGrammar, DownloadEndingInsideAPointBlockHandsItOverOnce)
{
    const ImportResult result = ImportText(kStation + Crlf({"PPT:", "    P9", "PPC:X"}) + "PPH:2.5");
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].PtName), "P9");
    EXPECT_EQ(Text(result.records[0].PtCode), "X");
    EXPECT_EQ(Number(result.records[0].TargetHeight), 2.0);  // the final line lost its last character
}

}  // namespace

}  // namespace r326
