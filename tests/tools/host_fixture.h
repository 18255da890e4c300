// apo-host run as a user runs it, with its store published into the test's own folder, and the
// sound files the tests feed it.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "tests/tools/tool_run.h"

class HostRun : public testing::Test {
protected:
    ToolRun Host(std::vector<std::string> args);
    // The same, started in the background.
    std::vector<std::string> HostArgs(std::vector<std::string> args) const;
    ToolRun View(const std::string& endpoint);

    TempFolder out_;
    TempFolder stores_;
};

void WriteFloatWav(const std::string& path, int rate, int channels, const std::vector<float>& samples);
std::vector<float> ReadFloats(const std::string& path, SF_INFO& info);
