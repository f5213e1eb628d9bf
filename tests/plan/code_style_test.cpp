// The codes' styles: told apart within a job, the same in every job.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/code_style.h"

namespace r326 {

namespace {

TEST(CodeStyleTest, TwelveAndUpToAllStylesAreToldApart)
{
    const std::vector<std::string> twelve = {"BLDG", "EP", "FENCE", "GULLY", "HEDGE", "KERB",
                                             "LP", "MH", "TP", "TRE", "WALL", "WL"};
    std::vector<std::string> all;
    for (int i = 0; i < kStyleCount; ++i) all.push_back("C" + std::to_string(100 + i));
    for (const auto& codes : {twelve, all}) {
        const std::vector<CodeStyle> styles = AssignCodeStyles(codes);
        ASSERT_EQ(styles.size(), codes.size());
        for (std::size_t i = 0; i < styles.size(); ++i)
            for (std::size_t j = i + 1; j < styles.size(); ++j)
                EXPECT_FALSE(styles[i].symbol == styles[j].symbol &&
                             styles[i].colour == styles[j].colour)
                    << codes[i] << " and " << codes[j] << " look the same";
    }
}

TEST(CodeStyleTest, ACodeKeepsItsStyleBesideOtherCodes)
{
    const auto styleOf = [](const std::vector<std::string>& codes, const std::string& code) {
        const std::vector<CodeStyle> styles = AssignCodeStyles(codes);
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code) return styles[i].symbol * kColourCount + styles[i].colour;
        return -1;
    };
    const int alone = styleOf({"KERB"}, "KERB");
    EXPECT_EQ(alone, PreferredStyle("KERB"));
    EXPECT_EQ(styleOf({"EP", "KERB", "TRE"}, "KERB"), alone);
    EXPECT_EQ(styleOf({"A1", "B2", "BLDG", "C3", "KERB", "LP", "MH", "WALL"}, "KERB"), alone);
    // A later code that hashes onto KERB's style moves on; KERB stays.
    std::string rival;
    for (int i = 0; rival.empty(); ++i) {
        const std::string candidate = "X" + std::to_string(i);
        if (PreferredStyle(candidate) == alone) rival = candidate;
    }
    EXPECT_EQ(styleOf({"KERB", rival}, "KERB"), alone);
    EXPECT_EQ(styleOf({"KERB", rival}, rival), (alone + 1) % kStyleCount);
}

}  // namespace

}  // namespace r326
