// The office's code list: its format, and each refused header or row.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "survey/code_list.h"
#include "tests/case_name.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

std::string ScratchFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct CodeListCase {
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
    {"ColourNotANumber", "code,description,colour\nKERB,Kerb,red\n",
     "line 2: the colour 'red' is not a DXF colour number 1 to 255"},
    {"ColourByLayer", "code,description,colour\nKERB,Kerb,256\n",
     "line 2: the colour '256' is not a DXF colour number 1 to 255"},
    {"ColourByBlock", "code,description,colour\nKERB,Kerb,0\n",
     "line 2: the colour '0' is not a DXF colour number 1 to 255"},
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
        LoadCodeList(path);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Data);
        message = failure.message;
    }
    EXPECT_EQ(message, *c.message ? "'" + path + "' " + c.message : "");
}

INSTANTIATE_TEST_SUITE_P(Files, CodeListFileTest, testing::ValuesIn(kCodeListCases), CaseName());

TEST(CodeList, EntriesAreReadByTheirCode)
{
    const CodeList list = LoadCodeList(ScratchFile(
        "codes.csv", "symbol,colour,layer,description,code\nsquare, 3 ,TREES,\"Tree, single\", TREE \nx,,,Kerb,KERB\n"));
    ASSERT_EQ(list.size(), 2u);
    const CodeEntry& tree = list.at("TREE");
    EXPECT_EQ(tree.description, "Tree, single");
    EXPECT_EQ(tree.layer, "TREES");
    EXPECT_EQ(tree.colour, 3);
    EXPECT_EQ(tree.symbol, "square");
    EXPECT_EQ(list.at("KERB").colour, 0);
    EXPECT_EQ(list.at("KERB").layer, "");
}

TEST(CodeList, AMissingFileIsNoInput)
{
    try {
        LoadCodeList(testing::TempDir() + "no-such-codes.csv");
        FAIL() << "read a missing file";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::NoInput);
    }
}

}  // namespace

}  // namespace r326
