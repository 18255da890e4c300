#include <gtest/gtest.h>

#include "tests/tools/tool_failure.h"
#include "tools/common/wide_text.h"

namespace {

TEST(WideText, RoundTripsTextBeyondTheBasicPlane) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";  // A, e acute, euro, a note: 1 to 4 bytes
    WideString wide = WideText(text);
    EXPECT_EQ(wide, (WideString{u'A', u'\u00E9', u'\u20AC', 0xD83C, 0xDFB5}));
    EXPECT_EQ(NarrowText(wide), text);
    EXPECT_EQ(WideText(""), WideString());
}

// Each failure is the tool's one error type, in the caller's words or the default ones.
TEST(WideText, TextThatDoesNotConvertFailsWithTheCallersWords) {
    EXPECT_EQ(ErrorOf([] { WideText("a\xFF", "cannot read a: the name is not UTF-8"); }),
              "cannot read a: the name is not UTF-8");
    EXPECT_EQ(ErrorOf([] { WideText("a\xFF"); }), "not UTF-8 text: a\\xFF");
    const WideString lone{u'a', 0xD800};
    EXPECT_EQ(ErrorOf([&] { NarrowText(lone, "no name"); }), "no name");
    EXPECT_EQ(ErrorOf([&] { NarrowText(lone); }), "the platform gave text that is not UTF-16");
}

}  // namespace
