// The office's code list: its format, and each refused header or row.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <cstdint>
#include <string>

#include "survey/code_colour.h"
#include "survey/code_list.h"
#include "tests/case_name.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Writes the text to the named file in googletest's temporary directory and gives back its path. A
// second call with the same name overwrites the first file, so each test picks its own name.
std::string ScratchFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + name;
    // Binary mode keeps \r\n and the bytes above 0x7F just as the case spells them. The unnamed
    // stream closes at the end of this statement, so the text is on disk before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct CodeListCase {
    // Also the stem of the scratch file, so two rows must not share a name.
    const char* name;
    std::string text;
    const char* message;  // the end of the refusal; empty: read
};
R326_PRINT_ROW_BY_NAME(CodeListCase)

const CodeListCase kCodeListCases[] = {
    {"TwoColumns", "code,description\r\nKERB,Kerb line\r\n", ""},
    {"AnyOrderAndCase", "\xEF\xBB\xBFSymbol,Colour,Layer,Description,CODE\nsquare,3,TREES,Tree,TREE\n", ""},
    {"OptionalFieldsLeftEmpty", "code,description,layer,colour,symbol\nKERB,Kerb,,,\n", ""},
    {"HeaderLacksDescription", "Code,Layer\nKERB,K\n",
     "line 1: the header 'Code,Layer' has no column description; expected "
     "code,description[,layer,colour,symbol] (in any order and case)"},
    {"HeaderNamesCodeTwice", "code,description,CODE\nA,B,C\n",
     "line 1: the header 'code,description,CODE' names the column code twice; expected "
     "code,description[,layer,colour,symbol] (in any order and case)"},
    {"NoHeader", "\n", "line 1: no header code,description[,layer,colour,symbol] (in any order and case)"},
    {"EmptyCode", "code,description\n ,Kerb\n", "line 2: the code is empty"},
    {"CodeTwice", "code,description\nKERB,a\n\nKERB,b\n", "line 4: code 'KERB' is given twice"},
    {"ColourNoName", "code,description,colour\nKERB,Kerb,purple\n",
     "line 2: the colour 'purple' is not an ACI colour number 1 to 255, a colour name (red, yellow, green, cyan, blue, magenta, white, black, grey) or #rrggbb"},
    {"ColourByLayer", "code,description,colour\nKERB,Kerb,256\n",
     "line 2: the colour '256' is not an ACI colour number 1 to 255, a colour name (red, yellow, green, cyan, blue, magenta, white, black, grey) or #rrggbb"},
    {"ColourByBlock", "code,description,colour\nKERB,Kerb,0\n",
     "line 2: the colour '0' is not an ACI colour number 1 to 255, a colour name (red, yellow, green, cyan, blue, magenta, white, black, grey) or #rrggbb"},
    {"ColourShortHex", "code,description,colour\nKERB,Kerb,#fff\n",
     "line 2: the colour '#fff' is not an ACI colour number 1 to 255, a colour name (red, yellow, green, cyan, blue, magenta, white, black, grey) or #rrggbb"},
    {"ColourSignedHex", "code,description,colour\nKERB,Kerb,#+fffff\n",
     "line 2: the colour '#+fffff' is not an ACI colour number 1 to 255, a colour name (red, yellow, green, cyan, blue, magenta, white, black, grey) or #rrggbb"},
    {"SymbolUnknown", "code,description,symbol\nKERB,Kerb,star\n",
     "line 2: the symbol 'star' is not one of circle, square, diamond, plus, triangle, cross"},
    {"ShortRow", "code,description,layer\nKERB,Kerb\n", "line 2: 2 fields, the header has 3"},
    {"UnclosedQuote", "code,description\nKERB,\"Kerb\n", "line 2: a quoted field is not closed"},
};

class CodeListFileTest : public testing::TestWithParam<CodeListCase> {};

TEST_P(CodeListFileTest, ReadsOrNamesTheLineAndReason)
{
    const CodeListCase& c = GetParam();
    const std::string path = ScratchFile(std::string(c.name) + ".csv", c.text);
    std::string message;
    try {
        // The list itself is dropped, as only the refusal matters here. When nothing is thrown,
        // message stays empty, which is what a readable row expects.
        LoadCodeList(path);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Data);
        message = failure.message;
    }
    // One comparison catches both a wrong refusal and a missing one. The path is put in front at
    // run time because the temporary directory differs between machines.
    EXPECT_EQ(message, *c.message ? "'" + path + "' " + c.message : "");
}

INSTANTIATE_TEST_SUITE_P(Files, CodeListFileTest, testing::ValuesIn(kCodeListCases), CaseName());

TEST(CodeList, EntriesAreReadByTheirCode)
{
    // The columns stand in reverse order, the quoted comma belongs to the description, and the
    // blanks around 3 and TREE must be dropped for the lookups below to succeed.
    const CodeList list = LoadCodeList(ScratchFile(
        "codes.csv", "symbol,colour,layer,description,code\nsquare, 3 ,TREES,\"Tree, single\", TREE \n,,,Kerb,KERB\n"));
    ASSERT_EQ(list.size(), 2u);
    const CodeEntry& tree = list.at("TREE");
    EXPECT_EQ(tree.description, "Tree, single");
    EXPECT_EQ(tree.layer, "TREES");
    EXPECT_EQ(tree.colour.aci, 3);
    EXPECT_EQ(tree.colour.rgb, 0x00ff00u);
    // Symbols count from 0 in the order the refusal lists them: circle 0, square 1, up to cross 5.
    EXPECT_EQ(tree.symbol, 1);
    // An empty colour reads as ACI 0. A file cannot ask for that value itself, since a written 0
    // is refused, so 0 clearly means that no colour was given.
    EXPECT_EQ(list.at("KERB").colour.aci, 0);
    EXPECT_EQ(list.at("KERB").symbol, kNoCodeSymbol);
    EXPECT_EQ(list.at("KERB").layer, "");
}

// The colour field: the ACI the DXF takes and the colour the plan draws.
struct ColourCase {
    const char* name;
    // Passed to the parser untrimmed, so " 30 " also checks that blanks around the number are
    // ignored.
    const char* field;
    int aci;
    // Packed as 0xRRGGBB. A #rrggbb field keeps its own value here even when aci is only the
    // nearest match, as with #0072b2 and 142.
    std::uint32_t rgb;
};
R326_PRINT_ROW_BY_NAME(ColourCase)

const ColourCase kColourCases[] = {
    {"Number", " 30 ", 30, 0xff7f00},
    {"NumberOfAGrey", "253", 253, 0x828282},
    {"Name", "Red", 1, 0xff0000},
    {"NameInCapitals", "MAGENTA", 6, 0xff00ff},
    {"BlackIsSeven", "black", 7, 0xffffff},
    {"Gray", "gray", 8, 0x808080},
    {"HexExactlyAnAci", "#FF0000", 1, 0xff0000},
    {"HexNearestAci", "#0072b2", 142, 0x0072b2},
    {"HexDarkGreen", "#006400", 96, 0x006400},
    {"Empty", "", 0, 0},
};

class ListedColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ListedColourTest, ReadsItsAciAndRgb)
{
    const ColourCase& c = GetParam();
    const Expected<ListedColour> colour = ParseListedColour(c.field);
    // Ends the test when the field was refused, because the lines below read through the result.
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->aci, c.aci);
    EXPECT_EQ(colour->rgb, c.rgb);
}

INSTANTIATE_TEST_SUITE_P(Fields, ListedColourTest, testing::ValuesIn(kColourCases), CaseName());

TEST(CodeList, SymbolsAreNamedInAnyCase)
{
    const CodeList list = LoadCodeList(ScratchFile(
        "symbols.csv", "code,description,symbol\nA,a,circle\nB,b,TRIANGLE\nC,c,Cross\n"));
    EXPECT_EQ(list.at("A").symbol, 0);
    EXPECT_EQ(list.at("B").symbol, 4);
    EXPECT_EQ(list.at("C").symbol, 5);
}

TEST(CodeList, TextsAreUtf8AndALatin1ByteItsLetter)
{
    // "Bäume" in UTF-8, and "Gebüsch" as a Windows-1252 spreadsheet saves it.
    const CodeList list = LoadCodeList(ScratchFile(
        "encoding.csv", "code,description\nBAUM,B\xC3\xA4ume\nBUSCH,Geb\xFCsch\n"));
    // This letter is already valid UTF-8 and must come through unchanged, although the same file
    // holds a byte that is not.
    EXPECT_EQ(list.at("BAUM").description, "B\xC3\xA4ume");
    // The lone byte FC is no valid UTF-8, so it is taken as the letter U+00FC and stored as C3 BC.
    EXPECT_EQ(list.at("BUSCH").description, "Geb\xC3\xBCsch");
    ASSERT_NE(FindRecordCode(list, "BUSCH"), nullptr);
    // Codes keep their case in a lookup, unlike header, colour and symbol names.
    EXPECT_EQ(FindRecordCode(list, "busch"), nullptr);
}

TEST(CodeList, AMissingFileIsNoInput)
{
    try {
        // No test may write a scratch file of this name, or the load would find one.
        LoadCodeList(testing::TempDir() + "no-such-codes.csv");
        // Without this line a load that returned normally would pass the test unnoticed.
        FAIL() << "read a missing file";
    } catch (const Failure& failure) {
        // A file that cannot be found has its own kind, apart from the Data kind of a file with
        // bad content.
        EXPECT_EQ(failure.kind, ErrorKind::NoInput);
    }
}

}  // namespace

}  // namespace r326
