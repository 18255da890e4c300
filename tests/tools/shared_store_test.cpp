#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/shared_store_fixture.h"
#include "tests/tools/tool_run.h"

namespace {

const char kEndpoint[] = "{6B2F1E2A-0C5D-4E8B-9A41-3F7D2C9E5B10}";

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
        usleep(300000);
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
    ASSERT_EQ(layer::PublishDeviceStore(kDevice, folder, nullptr), S_OK);
    BYTE record[472];
    std::memset(record, 0x69, sizeof(record));
    SetBlob(record, sizeof(record));
    ToolRun mine = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder, kEndpoint});
    EXPECT_EQ(mine.out.rfind("live ", 0), 0u) << mine.out;  // the same record, this user's, is shown

    GiveToNobody(folder);
    ToolRun forged = RunTool({SPECTRUM_VIEW, "--once", "--store-folder", folder, kEndpoint});
    EXPECT_EQ(forged.exitCode, 1);
    EXPECT_EQ(forged.out, "");
    ASSERT_EQ(Lines(forged.err).size(), 1u) << forged.err;
    EXPECT_NE(forged.err.find("in " + folder + ": 0x80070005 (access denied): a store folder must be your own"),
              std::string::npos)
        << forged.err;
    EXPECT_NE(forged.err.find("remove " + folder), std::string::npos) << forged.err;
    EXPECT_NE(forged.err.find("--store-folder"), std::string::npos) << forged.err;
}

// apo-host refuses the same folders, naming the folder and what to do.
TEST_F(SharedStore, TheHostNamesARefusedFolderAndWhatToDo) {
    std::string open = MakeFolder(folder_ / "open", 0777);
    ToolRun run = RunTool({APO_HOST, "--store-folder", open, "--seconds", "0.1"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("apo-host: cannot publish the endpoint store in " + open + ": 0x80070005", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("remove " + open), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(open));
}

}  // namespace
