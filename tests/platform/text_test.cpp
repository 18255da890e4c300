// The layer's UTF-16 and UTF-8 conversions, which carry module paths between the two builds' forms.
#include <gtest/gtest.h>

#include "platform/linux/text.h"

namespace {

using platform_linux::EqualNoCase;
using platform_linux::FileNamePart;
using platform_linux::ToUtf16;
using platform_linux::ToUtf8;

TEST(TextTest, RoundTripsEveryPlane) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    for (const Case& c : {Case{u"", ""}, Case{u"/opt/VEDUDUZO.DLL", "/opt/VEDUDUZO.DLL"},
                          Case{u"caf\u00E9", "caf\xC3\xA9"}, Case{u"\u20AC", "\xE2\x82\xAC"},
                          Case{u"\U0001D11E", "\xF0\x9D\x84\x9E"}}) {
        EXPECT_EQ(ToUtf8(c.wide), c.narrow);
        EXPECT_EQ(ToUtf16(c.narrow), c.wide);
    }
}

TEST(TextTest, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
    EXPECT_EQ(ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
    EXPECT_EQ(ToUtf16("\xC3("), u"\uFFFD(");           // not a continuation
}

TEST(TextTest, NamesCompareWithoutAsciiCase) {
    EXPECT_TRUE(EqualNoCase(u"DIRIVAVE.DLL", u"dirivave.dll"));
    EXPECT_FALSE(EqualNoCase(u"DIRIVAVE.DLL", u"DIRIVAVE.DL"));
    EXPECT_FALSE(EqualNoCase(u"A@", u"a`"));  // neighbours of the letters are not letters
    EXPECT_EQ(FileNamePart(u"/a/b/X.DLL"), u"X.DLL");
    EXPECT_EQ(FileNamePart(u"X.DLL"), u"X.DLL");
}

}  // namespace
