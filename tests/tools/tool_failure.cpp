/*
 * Checks a tool's failure in either form, a finished process or a throwing call, by gtest
 * expectations made inside the helpers.
 */
#include "tests/tools/tool_failure.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/common/tool_error.h"

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ExpectOneLineFailure(const ToolRun& run, int status, const std::string& start, const std::string& cause) {
    EXPECT_EQ(run.exitCode, status) << run.err;
    EXPECT_EQ(run.out, "");
    // A fatal failure here leaves only this helper; the calling test runs on.
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
}

std::string ErrorOf(const std::function<void()>& call) {
    try {
        // An exception of another type is not caught and goes on to the test.
        call();
    } catch (const ToolError& error) {
        EXPECT_EQ(error.Status(), kExitFailure) << error.what();
        return error.what();
    }
    return "no error";
}
