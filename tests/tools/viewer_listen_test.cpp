// spectrum-view --listen on ALSA devices that are files (live_fixture.h): the default capture's
// input is read while the view runs with it, and never without it, when the view says instead,
// after a few seconds without a record, where records come from.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <optional>

#include "tests/tools/live_fixture.h"
#include "tools/common/tool_error.h"
#include "tools/spectrum-view/viewer_reading.h"

namespace {

constexpr long long kBytesPerSecond = 48000 * 2 * sizeof(float);
const std::string kHint =
    "spectrum-view: no record yet; records come only while something captures from the endpoint: try --listen\n";

// How far process `pid` has read `path`: the offset of its descriptor open on it; none while it
// holds none.
std::optional<long long> ReadOffset(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* folder = opendir(fds.c_str());
    if (!folder) return std::nullopt;
    std::optional<long long> offset;
    while (dirent* fd = readdir(folder)) {
        char target[PATH_MAX];
        ssize_t length = readlink((fds + "/" + fd->d_name).c_str(), target, sizeof(target));
        if (length <= 0 || std::string(target, size_t(length)) != path) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd->d_name);
        for (std::string field; info >> field;)
            if (field == "pos:" && info >> field) offset = std::stoll(field);
    }
    closedir(folder);
    return offset;
}

// Polls every 10 ms until `done` holds; false after about 20 s.
template <typename Condition>
bool Within20Seconds(Condition done) {
    for (int tries = 0; tries < 2000; ++tries) {
        if (done()) return true;
        usleep(10000);
    }
    return false;
}

class ViewerListen : public LiveRun {
protected:
    void SetUp() override {
        LiveRun::SetUp();
        WriteRaw(InFile(), TestSignal(48000 * 2 * 10));  // 10 s, read in real time
    }
    std::vector<std::string> ViewArgs(bool listen) const {
        std::vector<std::string> args{SPECTRUM_VIEW, "--store-folder", stores_.path()};
        if (listen) args.push_back("--listen");
        return args;
    }
};

// Without --listen the input is never opened; the view says where records come from once none
// came for a few seconds, on standard error, its records' lines alone on standard output.
TEST_F(ViewerListen, WithoutListenNothingIsReadAndTheViewSaysWhereRecordsComeFrom) {
    StartedTool view(ViewArgs(false));
    ASSERT_TRUE(view.AwaitOutput(10));
    bool opened = false;
    EXPECT_TRUE(Within20Seconds([&] {
        opened = opened || ReadOffset(view.pid(), InFile()).has_value();
        return view.ErrorsSoFar() == kHint;
    })) << view.ErrorsSoFar();
    EXPECT_FALSE(opened);
    kill(view.pid(), SIGTERM);
    ToolRun run = view.FinishWithin(10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "none\n");
    EXPECT_EQ(run.err, kHint);
}

// With --listen the capture is open from the first line on and read at the device's pace as long
// as the view runs, past the hint's time without a hint; the view says what it listens on.
TEST_F(ViewerListen, WithListenTheCaptureIsReadWhileTheViewRuns) {
    StartedTool view(ViewArgs(true));
    ASSERT_TRUE(view.AwaitOutput(10));
    EXPECT_TRUE(ReadOffset(view.pid(), InFile()).has_value());
    const long long past = (long long)((kHintSeconds + 1) * kBytesPerSecond);
    EXPECT_TRUE(Within20Seconds([&] { return ReadOffset(view.pid(), InFile()).value_or(0) > past; }));
    kill(view.pid(), SIGTERM);
    ToolRun run = view.FinishWithin(10);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "none\n");
    EXPECT_EQ(run.err, "spectrum-view: listening on the capture device default\n");
}

// A default without a capture device: one line naming it, exit status 1.
TEST_F(ViewerListen, ACaptureThatCannotBeOpenedFailsTheView) {
    std::ofstream(home_ / ".asoundrc") << "pcm.!default { type asym playback.pcm \"null\" }\n";
    ToolRun run = RunTool(ViewArgs(true));
    ExpectOneLineFailure(run, kExitFailure, "spectrum-view: ", "the capture device default cannot be opened: ");
}

}  // namespace
