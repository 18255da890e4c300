/*
 * Calls the CLI11 validators that NumberInRange builds directly on option texts, where an empty
 * answer means the text is taken and any other answer is the message that refuses it.
 */
#include <gtest/gtest.h>

#include "tools/common/command_line.h"

namespace {

TEST(NumberInRange, TakesFiniteNumbersInTheRangeOnly) {
    struct Case {
        const char* text;
        bool taken;
    };
    // The range of --seconds: 0.001 to 86400.
    const Case cases[] = {
        {"10", true},      {"0.001", true},   {"86400", true},     {"1e3", true},       {" 5", true},
        {"nan", false},    {"NaN", false},    {"-nan", false},     {"nan(0x1)", false}, {"inf", false},
        {"-inf", false},   {"INF", false},    {"infinity", false}, {"1e999", false},    {"-1e999", false},
        {"1e-400", false}, {"0.0009", false}, {"86400.5", false},  {"-10", false},      {"", false},
        {"ten", false},    {"10s", false},    {"10 ", false},      {"1,5", false},
    };
    CLI::Validator seconds = NumberInRange(0.001, 86400);
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string refusal = seconds(text);
        EXPECT_EQ(refusal.empty(), c.taken) << '"' << c.text << "\": " << refusal;
        if (!c.taken) {
            // A refusal has to name both bounds, whether the text was out of range or no number at
            // all.
            EXPECT_NE(refusal.find("from 0.001 to 86400"), std::string::npos) << refusal;
        }
    }
}

// 16777216 is 2^24, above which a float cannot hold every whole number: 16777217 would round onto
// the bound and be taken. Six significant digits would print the bound as 1.67772e+07, which the
// description check rules out.
TEST(NumberInRange, WholeRangesKeepTheirBoundsExact) {
    CLI::Validator frames = NumberInRange(1, 16777216);
    for (std::string text : {"1", "16777216"}) EXPECT_EQ(frames(text), "") << text;
    for (std::string text : {"0", "16777217", "0.5"}) EXPECT_NE(frames(text), "") << text;
    EXPECT_NE(frames.get_description().find("[1 to 16777216]"), std::string::npos) << frames.get_description();
}

}  // namespace
