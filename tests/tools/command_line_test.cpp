// The tools' command lines as a user types them: usage errors, help that tells this build's truth,
// the version, and the endpoints spectrum-view takes.
#include <gtest/gtest.h>

#include "tests/tools/host_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/common/tool_error.h"

namespace {

// A line the parser refuses: one line with the tool's name, the one usage status, nothing on
// standard output.
TEST(CommandLine, AUsageErrorIsOneLineWithTheToolsNameAndStatusTwo) {
    struct Case {
        std::vector<std::string> argv;
        std::string err;
    };
    const Case cases[] = {
        {{APO_HOST, "--bogus"}, "apo-host: The following argument was not expected: --bogus"},
        {{APO_HOST, "--seconds", "nan"}, "apo-host: --seconds: nan is not a number from 0.001 to 86400"},
        {{APO_HOST, "--pace", "fast"}, "apo-host: --pace: Check fast value in {offline"},
        {{APO_HOST, "in.wav", "--rate", "8000"}, "apo-host: INPUT excludes --rate"},
        {{SPECTRUM_VIEW, "--rate", "0"}, "spectrum-view: --rate: 0 is not a number from 1 to 100000000"},
        {{SPECTRUM_VIEW, "a", "b"}, "spectrum-view: The following argument was not expected: b"},
        {{SPECTRUM_VIEW, "--window"}, "spectrum-view: The following argument was not expected: --window"},
        {{SPECTRUM_VIEW, "--listen", "--once"}, "spectrum-view: --once excludes --listen"},
        {{SPECTRUM_REPLAY, "a", "b"}, "spectrum-replay: The following argument was not expected: b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        ToolRun run = RunTool(c.argv);
        ExpectOneLineFailure(run, kExitUsage, c.err, "(--help lists the options)\n");
    }
}

// Help is no error; it says what this build reads and writes and offers no window.
TEST(CommandLine, HelpTellsWhatTheLinuxBuildDoes) {
    ToolRun host = RunTool({APO_HOST, "--help"});
    EXPECT_EQ(host.exitCode, 0);
    EXPECT_EQ(host.err, "");
    for (const char* promise : {"libsndfile", "or a pipe", "SVG for a name ending in .svg", "{6B2F1E2A-"})
        EXPECT_NE(host.out.find(promise), std::string::npos) << promise << "\n" << host.out;
    EXPECT_NE(host.out.find("--seconds FLOAT"), std::string::npos) << host.out;
    EXPECT_EQ(host.out.find("Excludes: --rate --channels --seconds"), std::string::npos) << host.out;

    ToolRun view = RunTool({SPECTRUM_VIEW, "--help"});
    EXPECT_EQ(view.exitCode, 0);
    EXPECT_EQ(view.out.find("window"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("--list-endpoints"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("ENDPOINT TEXT={6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}"), std::string::npos) << view.out;
}

// Every tool says its name and the project's version, on standard output, and runs nothing.
TEST(CommandLine, VersionIsTheToolsNameAndTheProjectVersion) {
    const struct {
        const char* program;
        std::string name;
    } tools[] = {{APO_HOST, "apo-host"}, {SPECTRUM_VIEW, "spectrum-view"}, {SPECTRUM_REPLAY, "spectrum-replay"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        ToolRun run = RunTool({tool.program, "--version"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, tool.name + " " VEDUDUZO_VERSION "\n");
        EXPECT_NE(RunTool({tool.program, "--help"}).out.find("--version"), std::string::npos) << "help lists it";
    }
}

// Without ENDPOINT spectrum-view reads the endpoint apo-host runs on by default, and it lists the
// endpoints as apo-host does.
TEST_F(HostRun, SpectrumViewTakesTheHostsDefaultEndpointAndListsTheSame) {
    ASSERT_EQ(Host({"--seconds", "0.5", "--records-text", out_ / "r.txt"}).exitCode, 0);
    ToolRun view = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", stores_.path()});
    EXPECT_EQ(view.exitCode, 0) << view.err;
    EXPECT_EQ(view.out, "zero " + Lines(ReadFile(out_ / "r.txt")).back() + "\n");

    ToolRun viewList = RunTool({SPECTRUM_VIEW, "--list-endpoints"});
    ToolRun hostList = RunTool({APO_HOST, "--list-endpoints"});
    EXPECT_EQ(viewList.exitCode, 0);
    EXPECT_NE(viewList.out, "");
    EXPECT_EQ(viewList.out, hostList.out);
}

}  // namespace
