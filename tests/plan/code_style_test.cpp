// The codes' styles: told apart by colour and by shape within a job, the
// same in every job where no earlier code holds a code's preferences.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plan/code_style.h"

namespace r326 {

namespace {

// Checks how AssignCodeStyles gives a job's codes their colours and symbols, and how entries of a
// code list override that choice. The assignment takes the whole list of codes at once and returns
// one style for each, at the same index. A code's preferred style depends on the code alone, but
// an earlier code in the list can displace it, so the order of the codes matters. The generated
// codes start at C100 to keep three digits, which leaves up to 900 of them in byte order.
std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> codes;
    for (int i = 0; i < count; ++i) codes.push_back("C" + std::to_string(100 + i));
    return codes;
}

struct DistinctCase {
    std::vector<std::string> codes;  // in byte order
    std::size_t colours;             // distinct colours among them
    std::size_t symbols;             // distinct symbols among them
};

// Colours run out later than symbols: eight codes still get eight colours but share six symbols,
// and thirty codes add no more of either.
TEST(CodeStyleTest, CodesOfAJobDifferInColourAndShape)
{
    const DistinctCase cases[] = {
        {{"EP", "GULLY", "KERB", "LP", "TRE", "WALL"}, 6, 6},
        {{"KERB", "TREE"}, 2, 2},
        {Numbered(6), 6, 6},
        {Numbered(8), 8, 6},
        {Numbered(30), 8, 6},
    };
    for (const DistinctCase& row : cases) {
        const std::vector<CodeStyle> styles = AssignCodeStyles(row.codes);
        // The sizes must agree before the counts below mean anything; the styles belong to the
        // codes by position.
        ASSERT_EQ(styles.size(), row.codes.size());
        std::set<int> colours;
        std::set<int> symbols;
        for (const CodeStyle& style : styles) {
            colours.insert(style.colour);
            symbols.insert(style.symbol);
        }
        EXPECT_EQ(colours.size(), row.colours) << row.codes.front() << "..." << row.codes.size();
        EXPECT_EQ(symbols.size(), row.symbols) << row.codes.front() << "..." << row.codes.size();
    }
}

// Codes are taken in consecutive runs of kColourCount. Within a run each colour occurs once, while
// a colour and symbol pair must be new across all the runs.
TEST(CodeStyleTest, EveryRunOfColoursIsCompleteAndNoPairRepeatsUpToAllStyles)
{
    const std::vector<std::string> codes = Numbered(kStyleCount);
    const std::vector<CodeStyle> styles = AssignCodeStyles(codes);
    std::set<std::pair<int, int>> pairs;
    for (std::size_t run = 0; run < styles.size(); run += kColourCount) {
        std::set<int> colours;
        // A run is read in full, so kStyleCount has to be a multiple of kColourCount, or the last
        // run would index past the end.
        for (std::size_t i = run; i < run + kColourCount; ++i) {
            colours.insert(styles[i].colour);
            // insert returns false in second when the pair is already in the set, which is how a
            // repeated look shows up.
            EXPECT_TRUE(pairs.insert({styles[i].colour, styles[i].symbol}).second)
                << codes[i] << " looks like an earlier code";
        }
        EXPECT_EQ(colours.size(), static_cast<std::size_t>(kColourCount)) << "run from " << codes[run];
    }
}

TEST(CodeStyleTest, ACodeKeepsItsPreferredStyleUnlessAnEarlierCodeHoldsIt)
{
    // Assigns styles to the whole list and picks out one code's colour and symbol, so that the
    // same code can be compared between jobs. The pair -1, -1 stands for a code that is not in the
    // list.
    const auto styleOf = [](const std::vector<std::string>& codes, const std::string& code) {
        const std::vector<CodeStyle> styles = AssignCodeStyles(codes);
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code) return std::make_pair(styles[i].colour, styles[i].symbol);
        return std::make_pair(-1, -1);
    };
    const CodeStyle preferred = PreferredStyle("KERB");
    const std::pair<int, int> alone = styleOf({"KERB"}, "KERB");
    EXPECT_EQ(alone, std::make_pair(preferred.colour, preferred.symbol));
    // KERB comes first in byte order here: the others move, KERB stays.
    EXPECT_EQ(styleOf({"KERB", "TRE", "WALL"}, "KERB"), alone);
    // A later code preferring KERB's colour takes the next colour.
    std::string rival;
    // Tries X0, X1 and so on until one prefers KERB's colour. Names that begin with X sort behind
    // KERB, so the rival is the later code in byte order.
    for (int i = 0; rival.empty(); ++i) {
        const std::string candidate = "X" + std::to_string(i);
        if (PreferredStyle(candidate).colour == preferred.colour) rival = candidate;
    }
    EXPECT_EQ(styleOf({"KERB", rival}, "KERB"), alone);
    // The step wraps round: if KERB's colour were kColourCount - 1, the rival would get colour 0.
    EXPECT_EQ(styleOf({"KERB", rival}, rival).first, (preferred.colour + 1) % kColourCount);
}

// What the code list fixes of KERB's style among four codes: KERB keeps
// it, and no other code takes a fixed symbol or KERB's look.
struct ListedCase {
    const char* name;
    int symbol;        // the list's symbol for KERB, or kNoCodeSymbol
    const char* fill;  // the list's colour for KERB, or ""
};

TEST(CodeStyleTest, TheCodeListFixesASymbolAColourOrBoth)
{
    const ListedCase cases[] = {
        {"SymbolAndColour", 4, "#ff0000"},
        {"SymbolOnly", 5, ""},
        {"ColourOnly", kNoCodeSymbol, "#00ff00"},
    };
    const std::vector<std::string> codes = {"A", "KERB", "TRE", "WALL"};
    for (const ListedCase& c : cases) {
        // The list runs parallel to the codes. Index 1 is KERB; the other entries keep their
        // defaults, which fix nothing.
        std::vector<ListedStyle> listed(codes.size());
        listed[1] = ListedStyle{c.symbol, c.fill};
        const std::vector<CodeStyle> styles = AssignCodeStyles(codes, listed);
        // With no colour listed, this also checks that fill stays empty.
        EXPECT_EQ(styles[1].fill, c.fill) << c.name;
        // With only a colour listed, KERB's symbol is left to the assignment, so there is no set
        // value to compare with.
        if (c.symbol != kNoCodeSymbol) {
            EXPECT_EQ(styles[1].symbol, c.symbol) << c.name;
        }
        std::set<std::pair<std::string, int>> looks;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Looks are compared by colour text, not by colour index, because the list gives its
            // colour as text in fill.
            EXPECT_TRUE(looks.insert({std::string(StyleColour(styles[i])), styles[i].symbol}).second)
                << c.name << ": " << codes[i];
            if (i != 1 && c.symbol != kNoCodeSymbol) {
                EXPECT_NE(styles[i].symbol, c.symbol) << c.name << ": " << codes[i];
            }
        }
    }
    // Nothing fixed: the styles are the job's own.
    const std::vector<CodeStyle> plain = AssignCodeStyles(codes);
    // A list of default entries must give the same result as no list at all.
    const std::vector<CodeStyle> open = AssignCodeStyles(codes, std::vector<ListedStyle>(codes.size()));
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(open[i].symbol, plain[i].symbol);
        EXPECT_EQ(open[i].colour, plain[i].colour);
        EXPECT_EQ(open[i].fill, "");
    }
}

TEST(CodeStyleTest, AListedAciSevenIsBlackOnTheSheet)
{
    CodeEntry white;
    // White under index 7 comes out as black, while index 30 below keeps its value, 0xff7f00
    // becoming #ff7f00.
    white.colour = ListedColour{7, 0xffffff};
    white.symbol = 2;
    const ListedStyle style = ListedStyleOf(&white);
    EXPECT_EQ(style.fill, "#000000");
    EXPECT_EQ(style.symbol, 2);
    CodeEntry orange;
    orange.colour = ListedColour{30, 0xff7f00};
    EXPECT_EQ(ListedStyleOf(&orange).fill, "#ff7f00");
    // A null entry, for a code without a listing, yields the two values that mean nothing is
    // fixed.
    EXPECT_EQ(ListedStyleOf(nullptr).fill, "");
    EXPECT_EQ(ListedStyleOf(nullptr).symbol, kNoCodeSymbol);
}

TEST(CodeStyleTest, ColoursAreDistinctHexValues)
{
    std::set<std::string> colours;
    for (int i = 0; i < kColourCount; ++i) {
        const std::string colour(CodeColour(i));
        // Seven characters are the # and six hex digits.
        EXPECT_EQ(colour.size(), 7u);
        EXPECT_EQ(colour[0], '#');
        colours.insert(colour);
    }
    // The set drops duplicates, so a colour used twice would make it smaller than kColourCount.
    EXPECT_EQ(colours.size(), static_cast<std::size_t>(kColourCount));
}

}  // namespace

}  // namespace r326
