// The texts of the LandXML file: a record's bytes as XML can hold them.

#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"
#include "writers/landxml_writer.h"

namespace r326 {
namespace {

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

}  // namespace
}  // namespace r326
