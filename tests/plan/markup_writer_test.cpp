// The markup writer: well-formed text, fixed numbers, empty elements as
// the dialect closes them.

#include <gtest/gtest.h>

#include <string>

#include "plan/markup_writer.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// Feeds tables of input and expected output to the free functions AppendMarkupText and
// AppendFixed, then drives a MarkupWriter by hand through one small tree in both dialects. Each
// check writes into a fresh string and compares the whole of it, so one stray byte fails the test.
// The writer part relies on call order: attributes follow the Start they belong to, and an End
// closes the innermost element still open.
struct TextCase {
    const char* name;
    // A std::string, not a C string, so that the NUL row can carry its length of 3; a plain
    // literal would end after the "a".
    std::string input;
    bool quotes;
    std::string expected;
};
R326_PRINT_ROW_BY_NAME(TextCase)

const TextCase kTextCases[] = {
    {"Plain", "ST01", false, "ST01"},
    {"Ampersand", "A&B", false, "A&amp;B"},
    {"AngleBrackets", "<x>", false, "&lt;x&gt;"},
    {"QuoteInText", "a\"b", false, "a\"b"},
    {"QuoteInAttribute", "a\"b", true, "a&quot;b"},
    {"Latin1Byte", "caf\xE9", false, "caf\xC3\xA9"},
    {"ValidUtf8Passes", "caf\xC3\xA9", false, "caf\xC3\xA9"},
    {"FourByteUtf8Passes", "\xF0\x9F\x93\x90", false, "\xF0\x9F\x93\x90"},
    {"CutSequenceIsLatin1", "a\xC3", false, "a\xC3\x83"},
    {"OverlongIsLatin1", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
    {"SurrogateIsLatin1", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},
    {"ControlIsReplaced", "a\x01" "b", false, "a\xEF\xBF\xBD" "b"},
    {"TabAndLineEndStay", "a\tb\n", false, "a\tb\n"},
    {"NulIsReplaced", std::string("a\0b", 3), false, "a\xEF\xBF\xBD" "b"},
};

class MarkupTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(MarkupTextTest, IsWellFormedUtf8)
{
    std::string out;
    AppendMarkupText(out, GetParam().input, GetParam().quotes);
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, MarkupTextTest, testing::ValuesIn(kTextCases), CaseName());

// Negative values that round to zero lose their sign: -0.001 with two decimals gives "0.00". NaN
// and infinity give a bare "0", even where two decimals are asked for.
struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* expected;
};
R326_PRINT_ROW_BY_NAME(FixedCase)

const FixedCase kFixedCases[] = {
    {"TwoDecimals", 123.456, 2, "123.46"},
    {"PadsWithZeros", 7.0, 2, "7.00"},
    {"NoDecimals", 1100.0, 0, "1100"},
    {"Negative", -45.125, 1, "-45.1"},
    {"NegativeZeroHasNoSign", -0.0, 2, "0.00"},
    {"RoundsToZeroWithoutSign", -0.001, 2, "0.00"},
    {"Large", 1e21, 2, "1000000000000000000000.00"},
    {"NotFinite", std::numeric_limits<double>::quiet_NaN(), 2, "0"},
    {"Infinite", std::numeric_limits<double>::infinity(), 2, "0"},
};

class FixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTest, HasExactlyItsDecimals)
{
    std::string out;
    AppendFixed(out, GetParam().value, GetParam().decimals);
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FixedTest, testing::ValuesIn(kFixedCases), CaseName());

TEST(MarkupWriterTest, ClosesEmptyElementsAsTheDialectWants)
{
    for (const MarkupDialect dialect : {MarkupDialect::Xml, MarkupDialect::Html}) {
        std::string out;
        MarkupWriter markup(out, dialect);
        markup.Start("p");
        markup.Start("td");
        markup.Attribute("class", "n");
        // The td has an attribute but no content: XML shortens it to "/>", HTML must write out
        // "</td>".
        markup.End();
        // HTML's meta is a void element, so there the start tag stands alone, with neither a slash
        // nor an end tag.
        markup.Start("meta");
        markup.Attribute("x", 2.5);
        markup.End();
        markup.Element("b", "1 < 2");
        // Closes the p, open since the first Start.
        markup.End();
        EXPECT_EQ(out, dialect == MarkupDialect::Xml
                           ? "<p><td class=\"n\"/><meta x=\"2.50\"/><b>1 &lt; 2</b></p>"
                           : "<p><td class=\"n\"></td><meta x=\"2.50\"><b>1 &lt; 2</b></p>");
    }
}

}  // namespace

}  // namespace r326
