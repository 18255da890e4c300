// The platform's UTF-8 and UTF-16 conversions, which carry paths and names between the two
// builds' forms and refuse what is not text, and names compared without case.
#include <gtest/gtest.h>

#include "platform/linux/text.h"
#include "platform/module.h"

namespace {

using platform_text::DecodeUtf8;
using platform_text::SameText;
using platform_text::Utf16ToUtf8;
using platform_text::Utf8Sequence;
using platform_text::Utf8ToUtf16;

// Each case both ways, the boundaries of every sequence length included.
TEST(TextTest, RoundTripsEveryPlaneAndEveryLengthsBoundaries) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    for (const Case& c :
         {Case{u"", ""}, Case{u"/opt/VEDUDUZO.DLL", "/opt/VEDUDUZO.DLL"}, Case{u"caf\u00E9", "caf\xC3\xA9"},
          Case{u"\u20AC", "\xE2\x82\xAC"}, Case{u"\U0001D11E", "\xF0\x9D\x84\x9E"},
          Case{std::u16string(1, u'\0'), std::string(1, '\0')}, Case{u"\u007F", "\x7F"}, Case{u"\u0080", "\xC2\x80"},
          Case{u"\u07FF", "\xDF\xBF"}, Case{u"\u0800", "\xE0\xA0\x80"}, Case{u"\uD7FF", "\xED\x9F\xBF"},
          Case{u"\uE000", "\xEE\x80\x80"}, Case{u"\uFFFF", "\xEF\xBF\xBF"}, Case{u"\U00010000", "\xF0\x90\x80\x80"},
          Case{u"\U0010FFFF", "\xF4\x8F\xBF\xBF"}}) {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.narrow);
        EXPECT_EQ(Utf8ToUtf16(c.narrow), c.wide);
    }
}

TEST(TextTest, RefusesWhatIsNotUtf8) {
    for (const char* bad : {
             "a\xFF"
             "b",                         // a byte no sequence has
             "\x80",                      // a continuation without a lead
             "\xC3(",                     // a lead without its continuation
             "\xE2\x82",                  // cut short at the end
             "\xF0\x9D\x84",              // cut short, four-byte form
             "\xC0\xAF",                  // overlong '/'
             "\xC1\xBF",                  // overlong U+007F
             "\xE0\x9F\xBF",              // overlong U+07FF
             "\xF0\x8F\xBF\xBF",          // overlong U+FFFF
             "\xED\xA0\x80",              // U+D800, a surrogate's code point
             "\xED\xBF\xBF",              // U+DFFF
             "\xED\xA0\xBD\xED\xB8\x80",  // a surrogate pair spelt in UTF-8
             "\xF4\x90\x80\x80",          // U+110000, past the last code point
             "\xF8\x88\x80\x80\x80",      // a five-byte form
         }) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        EXPECT_EQ(Utf8ToUtf16(bad), std::nullopt);
    }
}

// One sequence at a time, whatever follows it: its length and code point, or nothing.
TEST(TextTest, DecodesTheSequenceAtTheStart) {
    struct Case {
        std::string bytes;
        std::optional<Utf8Sequence> sequence;
    };
    const Case cases[] = {
        {std::string(1, '\0'), Utf8Sequence{1, 0}},
        {"A\xFF", Utf8Sequence{1, U'A'}},  // what follows is not read
        {"\x7F", Utf8Sequence{1, 0x7F}},
        {"\xC2\x80", Utf8Sequence{2, 0x80}},
        {"\xC3\xA9z", Utf8Sequence{2, 0xE9}},
        {"\xDF\xBF", Utf8Sequence{2, 0x7FF}},
        {"\xE0\xA0\x80", Utf8Sequence{3, 0x800}},
        {"\xED\x9F\xBF", Utf8Sequence{3, 0xD7FF}},  // either side of the surrogates
        {"\xEE\x80\x80", Utf8Sequence{3, 0xE000}},
        {"\xEF\xBF\xBF", Utf8Sequence{3, 0xFFFF}},
        {"\xF0\x90\x80\x80", Utf8Sequence{4, 0x10000}},
        {"\xF0\x9D\x84\x9E\x80", Utf8Sequence{4, 0x1D11E}},
        {"\xF4\x8F\xBF\xBF", Utf8Sequence{4, 0x10FFFF}},
        {"", std::nullopt},
        {"\xC0\x80", std::nullopt},  // overlong U+0000
        {"\xC1\xBF", std::nullopt},  // overlong U+007F
        {"\xE0\x80\x80", std::nullopt},
        {"\xE0\x9F\xBF", std::nullopt},  // overlong U+07FF
        {"\xF0\x80\x80\x80", std::nullopt},
        {"\xF0\x8F\xBF\xBF", std::nullopt},  // overlong U+FFFF
        {"\xED\xA0\x80", std::nullopt},      // U+D800
        {"\xED\xBF\xBF", std::nullopt},      // U+DFFF
        {"\xF4\x90\x80\x80", std::nullopt},  // U+110000
        {"\xC3", std::nullopt},              // cut short at the end
        {"\xE2\x82", std::nullopt},
        {"\xF0\x9D\x84", std::nullopt},
        {"\xC3(", std::nullopt},  // a lead whose continuation is not one
        {"\xE2\x82(", std::nullopt},
        {"\x80", std::nullopt},  // a stray continuation
        {"\xBF\x80", std::nullopt},
        {"\xF5\x80\x80\x80", std::nullopt},  // leads of no sequence
        {"\xF7\xBF\xBF\xBF", std::nullopt},
        {"\xF8\x88\x80\x80\x80", std::nullopt},
        {"\xFE", std::nullopt},
        {"\xFF", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::optional<Utf8Sequence> sequence = DecodeUtf8(c.bytes);
        EXPECT_EQ(sequence.has_value(), c.sequence.has_value());
        if (sequence && c.sequence) {
            EXPECT_EQ(sequence->length, c.sequence->length);
            EXPECT_EQ(uint32_t(sequence->code), uint32_t(c.sequence->code));
        }
    }
}

TEST(TextTest, RefusesUnpairedSurrogates) {
    for (const std::u16string& bad :
         {std::u16string{char16_t(0xD800)}, std::u16string{char16_t(0xDFFF)}, std::u16string{u'a', char16_t(0xD83D)},
          std::u16string{char16_t(0xDE00), u'a'}, std::u16string{char16_t(0xDC00), char16_t(0xD800)},
          std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}}) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(bad.begin(), bad.end())));
        EXPECT_EQ(Utf16ToUtf8(bad), std::nullopt);
    }
}

// Names compare as the platform compares them: the letters of ASCII and Latin-1 without case.
TEST(TextTest, NamesCompareWithoutCase) {
    struct Case {
        std::u16string a, b;
        bool same;
    };
    for (const Case& c : {Case{u"DIRIVAVE.DLL", u"dirivave.dll", true}, Case{u"DIRIVAVE.DLL", u"DIRIVAVE.DL", false},
                          Case{u"A@", u"a`", false},  // neighbours of the letters are not letters
                          Case{u"[Z]", u"{z}", false}, Case{u"Both", u"both", true},
                          Case{u"\u00C9T\u00C9", u"\u00E9t\u00E9", true},  // Latin-1 letters
                          Case{u"\u00D7", u"\u00F7", false},               // signs, not letters
                          Case{u"\u00DE", u"\u00FE", true}, Case{u"", u"", true}}) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.a.begin(), c.a.end())));
        EXPECT_EQ(SameText(c.a, c.b), c.same);
        EXPECT_EQ(CompareStringOrdinal(c.a.c_str(), -1, c.b.c_str(), int(c.b.size()), TRUE) == CSTR_EQUAL, c.same);
    }
    EXPECT_EQ(platform_linux::FileNamePart(u"/a/b/X.DLL"), u"X.DLL");
    EXPECT_EQ(platform_linux::FileNamePart(u"X.DLL"), u"X.DLL");
}

TEST(TextTest, CompareStringOrdinalOrdersByCodeUnit) {
    EXPECT_EQ(CompareStringOrdinal(u"abc", -1, u"ABD", -1, TRUE), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"abc", -1, u"ABC", -1, FALSE), CSTR_GREATER_THAN);  // 'a' after 'A'
    EXPECT_EQ(CompareStringOrdinal(u"ab", -1, u"abc", -1, FALSE), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"abcX", 3, u"ABC", -1, TRUE), CSTR_EQUAL);
    SetLastError(0);
    EXPECT_EQ(CompareStringOrdinal(nullptr, -1, u"a", -1, TRUE), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CompareStringOrdinal(u"a", -2, u"a", -1, TRUE), 0);
}

}  // namespace
