#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/shared_store_fixture.h"
#include "tests/tools/host_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/common/tool_error.h"

namespace {

const char kEndpoint[] = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";
const char kOtherEndpoint[] = "{0D9C7B1E-5A44-4F0B-8E21-6C3A9B7D2E54}";

// A host publishing in real time on `endpoint`, started once its store is in the folder.
StartedTool PublishingHost(const std::string& folder, const char* endpoint, const char* seconds) {
    std::string file = folder + "/{0.0.1.00000000}." + endpoint + ".store";
    StartedTool host(
        {APO_HOST, "--pace", "realtime", "--seconds", seconds, "--store-folder", folder, "--endpoint", endpoint});
    for (int waited = 0; waited < 500 && !std::filesystem::exists(file); ++waited) usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    return host;
}

// spectrum-view ends by itself on a FIFO in the store file's place, and at once on an interrupt
// while it watches one.
TEST_F(SharedStore, SpectrumViewNeverHangsAndEndsOnAnInterrupt) {
    ASSERT_EQ(mkfifo((folder_ / kFileName).c_str(), 0600), 0);
    ToolRun once = StartedTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint}).FinishWithin(10);
    EXPECT_EQ(once.exitCode, 1) << once.err;
    EXPECT_EQ(once.out, "unreadable 0x80070005 (access denied)\n");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        StartedTool view({SPECTRUM_VIEW, "--store-folder", folder_.path(), kEndpoint});
        ASSERT_TRUE(view.AwaitOutput(10));
        kill(view.pid(), signal);
        ToolRun run = view.FinishWithin(10);
        EXPECT_EQ(run.exitCode, 1) << run.err;  // it saw an unreadable store, then stopped
        EXPECT_EQ(run.out, "unreadable 0x80070005 (access denied)\n");
    }
}

// Root's spectrum-view does not show what another user wrote into a store folder of theirs.
// Needs a second user: only root can give a folder away, so this is skipped for anyone else.
TEST_F(SharedStore, SpectrumViewRefusesAForgedRecordInAnotherUsersFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    std::string folder = folder_ / "stores";
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr, nullptr), S_OK);
    BYTE record[472];
    std::memset(record, 0x69, sizeof(record));
    SetBlob(record, sizeof(record));
    ToolRun mine = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder, kEndpoint});
    EXPECT_EQ(mine.out.rfind("live ", 0), 0u) << mine.out;  // the same record, this user's, is shown

    GiveToNobody(folder);
    ToolRun forged = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder, kEndpoint});
    ExpectOneLineFailure(forged, kExitFailure, "spectrum-view: ",
                         "in " + folder + ": 0x80070005 (access denied): a store folder must be your own");
    EXPECT_NE(forged.err.find(folder + " is another user's: name a folder of your own with --store-folder"),
              std::string::npos)
        << forged.err;
}

// apo-host refuses the same folders, naming the folder, what is wrong with it and what to do.
TEST_F(SharedStore, TheHostNamesARefusedFolderWhatIsWrongAndWhatToDo) {
    std::string open = MakeFolder(folder_ / "open", 0777);
    std::string shared = MakeFolder(folder_ / "shared", 01777);
    std::string link = folder_ / "link";
    std::filesystem::create_directory_symlink(MakeFolder(folder_ / "mine", 0700), link);
    struct Case {
        std::string folder;
        std::string fault;
    };
    const Case cases[] = {
        {open, "others can write in " + open + ": chmod go-w " + open + ", or name a folder of your own"},
        {shared, shared + " is a folder that anyone may write in, as /tmp is: name a folder of your own"},
        {"/tmp", "/tmp is a folder that anyone may write in, as /tmp is: name a folder of your own"},
        {link, link + " is a symbolic link: name a folder of your own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ToolRun run = RunTool({APO_HOST, "--store-folder", c.folder, "--seconds", "0.1"});
        ExpectOneLineFailure(run, kExitFailure,
                             "apo-host: cannot publish the endpoint store in " + c.folder + ": 0x80070005", c.fault);
        EXPECT_EQ(run.err.find("remove"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(open));
    EXPECT_TRUE(std::filesystem::is_empty(shared));
}

// A record whose write time is old is stale; written again, the same bytes are live.
TEST_F(SharedStore, SpectrumViewCallsARecordNotRenewedStale) {
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder_.path(), nullptr, nullptr), S_OK);
    BYTE record[472];
    std::memset(record, 0x20, sizeof(record));
    SetBlob(record, sizeof(record));
    const timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, StoreFile().c_str(), old, 0), 0);
    ToolRun stale = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint});
    EXPECT_EQ(stale.exitCode, 0);
    EXPECT_EQ(stale.out.rfind("stale 538976288 538976288 ", 0), 0u) << stale.out;
    SetBlob(record, sizeof(record));
    ToolRun live = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint});
    EXPECT_EQ(live.out.rfind("live 538976288 538976288 ", 0), 0u) << live.out;
}

// One publisher per endpoint: a second host on the endpoint is refused before it writes anything,
// while a host on another endpoint runs beside the first.
TEST_F(SharedStore, ASecondHostOnAnEndpointInUseIsRefused) {
    StartedTool first = PublishingHost(folder_.path(), kEndpoint, "3");
    std::string output = folder_ / "second.wav";
    ToolRun second = RunTool(
        {APO_HOST, "--seconds", "0.1", "--store-folder", folder_.path(), "--endpoint", kEndpoint, "--output", output});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "apo-host: endpoint " + std::string(kEndpoint) +
                              " is in use: another run publishes on it in " + folder_.path().string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    ToolRun beside =
        RunTool({APO_HOST, "--seconds", "0.1", "--store-folder", folder_.path(), "--endpoint", kOtherEndpoint});
    EXPECT_EQ(beside.exitCode, 0) << beside.err;

    // The first host's store was left alone: it goes live, and ends with its own zero record.
    ToolRun view;
    for (int tries = 0; tries < 50 && view.out.rfind("live ", 0) != 0; ++tries, usleep(50000))
        view = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint});
    EXPECT_EQ(view.out.rfind("live ", 0), 0u) << view.out;
    ToolRun run = first.FinishWithin(30);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    view = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint});
    EXPECT_EQ(view.out.rfind("zero ", 0), 0u) << view.out;
}

// A host ended by a signal it does not handle leaves its last record, which is called stale once a
// second has passed without a write; the kernel drops its lock, and the next host runs.
TEST_F(SharedStore, AHostKilledOutrightLeavesAStaleRecordAndTheEndpointFree) {
    for (int signal : {SIGKILL, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(signal);
        StartedTool killed = PublishingHost(folder_.path(), kEndpoint, "30");
        // Killed once it has published a record, however long a loaded machine takes to the first.
        bool published = false;
        for (int tries = 0; tries < 500 && !published; ++tries) {
            published =
                RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint}).out.rfind("live ", 0) ==
                0;
            if (!published) usleep(20000);
        }
        EXPECT_TRUE(published);
        kill(killed.pid(), signal);
        EXPECT_EQ(killed.FinishWithin(10).exitCode, 128 + signal);
        usleep(1100000);
        ToolRun view = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder_.path(), kEndpoint});
        EXPECT_EQ(view.out.rfind("stale ", 0), 0u) << view.out;
        ToolRun next =
            RunTool({APO_HOST, "--seconds", "0.1", "--store-folder", folder_.path(), "--endpoint", kEndpoint});
        EXPECT_EQ(next.exitCode, 0) << next.err;
    }
}

// A folder that fails under a running host is said once; the run goes on, its audio as it would
// be, and the summary does not count the records the folder missed as published.
TEST_F(SharedStore, AStoreFolderThatFailsUnderTheHostIsWarnedOnceAndTheRunGoesOn) {
    std::string quiet = folder_ / "quiet.wav";
    ASSERT_EQ(RunTool({APO_HOST, "--seconds", "1.5", "--store-folder", "", "--output", quiet}).exitCode, 0);
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> fail;
        const char* why;
    };
    const Case cases[] = {
        {"removed, a file in its place",
         [](const std::string& folder) {
             std::filesystem::remove_all(folder);
             std::ofstream(folder) << "not a folder";
         },
         "0x80070003 (no such folder)"},
        // Root writes into a read-only folder all the same.
        {"made read-only", [](const std::string& folder) { ASSERT_EQ(chmod(folder.c_str(), 0500), 0); },
         "0x80070005 (access denied)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (geteuid() == 0 && std::string(c.what) == "made read-only") continue;
        std::string folder = folder_ / ("stores" + std::to_string(n));
        std::string output = folder_ / ("out" + std::to_string(n++) + ".wav");
        std::string file = folder + "/{0.0.1.00000000}." + kEndpoint + ".store";
        StartedTool host(
            {APO_HOST, "--pace", "realtime", "--seconds", "1.5", "--store-folder", folder, "--output", output});
        for (int waited = 0; waited < 500 && !std::filesystem::exists(file); ++waited) usleep(10000);
        ASSERT_TRUE(std::filesystem::exists(file));
        c.fail(folder);
        ToolRun run = host.FinishWithin(30);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::string cause = "cannot write the endpoint store in " + folder + ": " + c.why;
        EXPECT_EQ(run.err, "apo-host: warning: " + cause + "; the run goes on, but other processes miss its records\n");
        const std::string records = SummaryEntry(run.out, "records");
        EXPECT_NE(records.find(" of them not published for other processes (" + cause + ")"), std::string::npos)
            << run.out;
        SF_INFO info{}, quietInfo{};
        std::vector<float> samples = ReadFloats(output, info);
        EXPECT_FALSE(samples.empty());
        EXPECT_EQ(samples, ReadFloats(quiet, quietInfo));
    }
}

}  // namespace
