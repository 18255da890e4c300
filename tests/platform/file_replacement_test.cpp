#include "platform/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// The two ways to name the file: its path, or a name in a folder the caller opened (and closes
// before the replacement is done with it).
struct Form {
    const char* what;
    bool byPath;
    std::function<int(layer::FileReplacement&, const std::string& folder, const std::string& name)> open;
};

const Form kForms[] = {
    {"by path", true,
     [](layer::FileReplacement& file, const std::string& folder, const std::string& name) {
         return file.Open(folder + "/" + name, 0600);
     }},
    {"through the folder", false,
     [](layer::FileReplacement& file, const std::string& folder, const std::string& name) {
         int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
         int error = fd < 0 ? errno : file.Open(fd, name, 0600);
         if (fd >= 0) close(fd);
         return error;
     }},
};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

int Replace(const Form& form, const std::string& folder, const std::string& name, const std::string& text) {
    layer::FileReplacement file;
    int error = form.open(file, folder, name);
    if (error == 0) error = layer::WriteWhole(file.Descriptor(), text.data(), text.size());
    return error == 0 ? file.Commit() : error;
}

mode_t ModeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(FileReplacement, TheOldFileStaysUntilTheCommitAndKeepsItsMode) {
    for (const Form& form : kForms) {
        // The longest name leaves no room for the temporary's dot and suffix: that one is cut.
        for (const std::string& name : {std::string("records.bin"), std::string(NAME_MAX, 'n')}) {
            SCOPED_TRACE(std::string(form.what) + ", a name of " + std::to_string(name.size()));
            TempFolder folder;
            WriteText(folder / name, "old");
            ASSERT_EQ(chmod((folder / name).c_str(), 0640), 0);
            {
                layer::FileReplacement file;
                ASSERT_EQ(form.open(file, folder.path(), name), 0);
                ASSERT_EQ(layer::WriteWhole(file.Descriptor(), "new", 3), 0);
                EXPECT_EQ(ReadFile(folder / name), "old");
                EXPECT_EQ(folder.Entries().size(), 2u);  // the file and its hidden temporary
                ASSERT_EQ(file.Commit(), 0);
            }
            EXPECT_EQ(ReadFile(folder / name), "new");
            EXPECT_EQ(ModeOf(folder / name), 0640u);
            EXPECT_EQ(folder.Entries(), std::vector<std::string>{name});
        }
    }
}

TEST(FileReplacement, AnUncommittedReplacementLeavesTheOldFileAndNoTemporary) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.what);
        TempFolder folder;
        WriteText(folder / "kept", "old");
        {
            layer::FileReplacement file;
            ASSERT_EQ(form.open(file, folder.path(), "kept"), 0);
            ASSERT_EQ(layer::WriteWhole(file.Descriptor(), "new", 3), 0);
        }
        EXPECT_EQ(ReadFile(folder / "kept"), "old");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"kept"});
    }
}

TEST(FileReplacement, WhatARenameWouldDamageIsRefusedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        int expected;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, EINVAL},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, EINVAL},
        {"a file with another hard link",
         [](const std::string& path) {
             WriteText(path, "old");
             ASSERT_EQ(link(path.c_str(), (path + ".other").c_str()), 0);
         },
         EMLINK},
    };
    for (const Form& form : kForms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.what) + ", " + c.what);
            TempFolder folder;
            c.plant(folder / "target");
            std::vector<std::string> planted = folder.Entries();
            layer::FileReplacement file;
            EXPECT_EQ(form.open(file, folder.path(), "target"), c.expected);
            EXPECT_EQ(folder.Entries(), planted);
        }
    }
}

// By path the file a link names is replaced; through the folder the entry itself is, so that a
// writer holding a folder never leaves it.
TEST(FileReplacement, ALinkIsFollowedByPathAndReplacedItselfThroughTheFolder) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.what);
        TempFolder folder;
        fs::create_directory(folder / "outside");
        WriteText(folder / "outside/victim", "victim");
        fs::create_directory(folder / "held");
        fs::create_symlink("../outside/victim", folder / "held/name");
        ASSERT_EQ(Replace(form, folder / "held", "name", "new"), 0);
        EXPECT_EQ(ReadFile(folder / "outside/victim"), form.byPath ? "new" : "victim");
        EXPECT_EQ(fs::is_symlink(folder / "held/name"), form.byPath);
        EXPECT_EQ(ReadFile(folder / "held/name"), "new");
    }
}

TEST(FileReplacement, ThroughTheFolderTheFileLandsInTheFolderOpenedNotTheOneNowAtItsPath) {
    TempFolder folder;
    std::string held = folder / "held";
    ASSERT_EQ(mkdir(held.c_str(), 0700), 0);
    layer::FileReplacement file;
    ASSERT_EQ(kForms[1].open(file, held, "name"), 0);
    ASSERT_EQ(rename(held.c_str(), (folder / "moved").c_str()), 0);
    ASSERT_EQ(mkdir(held.c_str(), 0700), 0);
    ASSERT_EQ(layer::WriteWhole(file.Descriptor(), "new", 3), 0);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(ReadFile(folder / "moved/name"), "new");
    EXPECT_TRUE(fs::is_empty(held));
}

TEST(FileReplacement, ANewNameGetsTheModeAskedFor) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.what);
        TempFolder folder;
        EXPECT_EQ(Replace(form, folder.path(), "fresh", "new"), 0);
        EXPECT_EQ(ReadFile(folder / "fresh"), "new");
        EXPECT_EQ(ModeOf(folder / "fresh"), 0600u);
    }
}

}  // namespace
