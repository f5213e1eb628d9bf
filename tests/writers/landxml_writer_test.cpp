// The LandXML file: a record's bytes as XML can hold them, a setup per
// station setup.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "writers/landxml_writer.h"

namespace r326 {
namespace {

// Feeds byte strings to the two XML text functions and compares their output byte for byte, then
// writes small LandXML files and checks which setups they hold. Both text suites share one row
// type but differ in how they take bytes from 0x80 up: the first as Latin-1, the second as UTF-8
// where the sequence is valid. The setup suite goes through a real file in the scratch directory:
// records are written, the output is closed, and the stationName values are read back and joined
// by commas.
struct EscapeRow {
    const char* name;
    std::string bytes;
    const char* xml;
};
R326_PRINT_ROW_BY_NAME(EscapeRow)

class XmlText : public testing::TestWithParam<EscapeRow> {};

TEST_P(XmlText, IsEscapedUtf8)
{
    std::string out;
    AppendXmlText(out, GetParam().bytes);
    EXPECT_EQ(out, GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(
    LandXml, XmlText,
    testing::Values(EscapeRow{"Plain", "KERB 1", "KERB 1"},
                    EscapeRow{"Markup", "a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'"},
                    EscapeRow{"Latin1", "\xE9\xFF", "\xC3\xA9\xC3\xBF"},
                    EscapeRow{"KeptControls", "\t\n\r", "&#9;&#10;&#13;"},
                    EscapeRow{"OtherControls", std::string("\x01\x1F", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeRow{"C1AsUtf8", "\x85", "\xC2\x85"}),
    CaseName());

// Texts that are UTF-8 already (a code's description, --crs): kept, never
// taken as Latin-1 a second time.
class XmlUtf8Text : public testing::TestWithParam<EscapeRow> {};

TEST_P(XmlUtf8Text, StaysUtf8)
{
    std::string out;
    AppendXmlUtf8Text(out, GetParam().bytes);
    EXPECT_EQ(out, GetParam().xml);
}

// A byte that starts no complete sequence falls back to Latin-1: the lone C3 becomes C3 83. EF BF
// BF is well formed but encodes U+FFFF, which XML forbids, hence U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    LandXml, XmlUtf8Text,
    testing::Values(EscapeRow{"Plain", "Kerb line", "Kerb line"},
                    EscapeRow{"Markup", "a&b<c>\"d", "a&amp;b&lt;c&gt;&quot;d"},
                    EscapeRow{"TwoBytes", "B\xC3\xA4ume", "B\xC3\xA4ume"},
                    EscapeRow{"ThreeBytes", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
                    EscapeRow{"FourBytes", "\xF0\x9F\x8C\xB2", "\xF0\x9F\x8C\xB2"},
                    EscapeRow{"Latin1Byte", "Geb\xFCsch", "Geb\xC3\xBCsch"},
                    EscapeRow{"CutSequence", "\xC3", "\xC3\x83"},
                    EscapeRow{"KeptControls", "\t\n", "&#9;&#10;"},
                    EscapeRow{"OtherControl", std::string("\x01", 1), "\xEF\xBF\xBD"},
                    EscapeRow{"NonCharacter", "\xEF\xBF\xBF", "\xEF\xBF\xBD"}),
    CaseName());

}  // namespace
}  // namespace r326

namespace r326 {
namespace {

// A record of `station` (instrument height `height`) to `point`.
ImpPolData Record(const char* station, double height, const char* point)
{
    ImpPolData record{};
    // Emptying comes first, since it would wipe fields set before it.
    record.EmptyAll();
    std::snprintf(record.StaName, sizeof record.StaName, "%s", station);
    std::snprintf(record.PtName, sizeof record.PtName, "%s", point);
    record.InstHeight = height;
    return record;
}

struct SetupRow {
    const char* name;
    std::vector<ImpPolData> records;  // with no Station between them
    const char* setups;               // stationName of each InstrumentSetup, in order
};
R326_PRINT_ROW_BY_NAME(SetupRow)

class LandXmlSetups : public testing::TestWithParam<SetupRow> {};

TEST_P(LandXmlSetups, FollowTheStationAndItsHeight)
{
    const std::string path = std::string(R326_SCRATCH_DIR) + "/setups-" + GetParam().name + ".xml";
    {
        // The block destroys the writer, then the output it writes to, before the file is opened
        // for reading.
        OutputFile out(path, true);
        LandXmlWriter writer(out, "", 0, "test", "0");
        const PointCoordinates none;
        for (const ImpPolData& record : GetParam().records)
            writer.Write(OutputRecord{record, "", none});
        writer.Finish();
        out.Keep();
    }
    std::ifstream in(path);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string setups;
    const std::string key = "stationName=\"";
    // A value ends at the next quote, which works because quotes inside names are escaped. The
    // text is compared still escaped, so "A&<" is expected as "A&amp;&lt;".
    for (std::size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at)) {
        at += key.size();
        setups += (setups.empty() ? "" : ",") + xml.substr(at, xml.find('"', at) - at);
    }
    EXPECT_EQ(setups, GetParam().setups);
}

// A changed height alone opens a new setup: A at 1.5 and then A at 1.6 gives "A,A".
INSTANTIATE_TEST_SUITE_P(
    LandXml, LandXmlSetups,
    testing::Values(
        SetupRow{"OneStation", {Record("A", 1.5, "1"), Record("A", 1.5, "2")}, "A"},
        SetupRow{"AnotherStation", {Record("A", 1.5, "1"), Record("B", 1.5, "2")}, "A,B"},
        SetupRow{"AnotherHeight", {Record("A", 1.5, "1"), Record("A", 1.6, "2")}, "A,A"},
        SetupRow{"Markup", {Record("A&<", 1.5, "1")}, "A&amp;&lt;"}),
    CaseName());

}  // namespace
}  // namespace r326
