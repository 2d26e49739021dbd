#include "corp/GbkInitials.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GbkInitials, Level2TableHasOneLetterPerCharacter)
{
    ASSERT_EQ(std::strlen(kGbLevel2Initials), static_cast<size_t>(kGbLevel2Count));
    EXPECT_EQ(std::string(kGbLevel2Initials, 16), "CJWGNSPGCGNE[Y[B");
    for (int i = 0; i < kGbLevel2Count; ++i) {
        const char c = kGbLevel2Initials[i];
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '[') << i;
    }
}

struct InitialsCase {
    const char *name;
    const char *text;
    const char *initials;
};

class GbkInitialsCases : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(GbkInitialsCases, Reads)
{
    EXPECT_EQ(GbkInitials(GetParam().text), GetParam().initials);
}

INSTANTIATE_TEST_SUITE_P(
    Names, GbkInitialsCases,
    ::testing::Values(
        InitialsCase{"Empty", "", ""},
        InitialsCase{"AsciiUnchanged", "John Smith", "John Smith"},
        InitialsCase{"Level1", "张三", "ZS"},
        // The first and last characters of level 1 and the first of each
        // letter around a boundary.
        InitialsCase{"Level1Edges", "啊座", "AZ"},
        InitialsCase{"Level1Boundaries", "簿擦", "BC"},
        InitialsCase{"Level2", "亍丌匕", "CJB"},
        InitialsCase{"StrokeHasNoLetter", "丨", "["},
        InitialsCase{"MixedWithAscii", "Li李Si四", "LiLSiS"},
        // Outside GB2312: kept as they are.
        InitialsCase{"SymbolRowKept", "、王", "、W"},
        InitialsCase{"GbkExtensionKept", "丂王", "丂W"},
        InitialsCase{"FourByteCharacterKept", "𠀀王", "𠀀W"},
        // A GBK character whose second byte would pair with the next one's
        // first when read byte by byte.
        InitialsCase{"NoMisalignedPair", "冄王", "冄W"}),
    [](const ::testing::TestParamInfo<InitialsCase> &info) { return std::string(info.param.name); });
