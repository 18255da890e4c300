/*
 * Replaces files by writing new contents to a temporary and putting it in place on commit, and
 * checks that a failure or a kill at an earlier point leaves the old file as it was. A replacement
 * goes through a fixed order: open on a folder descriptor and a name, write to its descriptor,
 * optionally prepare, then commit; destroying it uncommitted drops the new contents. Several tests
 * run once for each way of naming the target, while those that move, lock or re-own the folder use
 * the descriptor way alone. They judge the outcome by the folder's full listing as well as the
 * file's text, so a stray temporary fails them. The last tests cover how links are followed, or
 * refused, before a replacement starts.
 */
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // True when a link at the target is resolved before the replacement opens; the link test takes
    // its opposite expectations from this flag.
    bool byPath;
    std::function<int(layer::FileReplacement&, const std::string& folder, const std::string& name)> open;
};

// The order matters: several tests pick the folder form as kForms[1].
const Form kForms[] = {
    {"by path", true,
     [](layer::FileReplacement& file, const std::string& folder, const std::string& name) {
         // Starting at -1 lets the close below run exactly when a folder was opened, also when
         // Open then fails. The name handed to Open is the one at the end of any links, relative
         // to the folder in fd.
         int fd = -1;
         std::string resolved, refused;
         int error = layer::OpenTargetFolder(folder + "/" + name, fd, resolved, refused);
         if (error == 0) error = file.Open(fd, resolved, 0600);
         if (fd >= 0) close(fd);
         return error;
     }},
    {"through the folder", false,
     [](layer::FileReplacement& file, const std::string& folder, const std::string& name) {
         // O_PATH gives a descriptor that names the folder but cannot list it or be read from, so
         // Open has to work from such a handle too.
         int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
         int error = fd < 0 ? errno : file.Open(fd, name, 0600);
         if (fd >= 0) close(fd);
         return error;
     }},
};

// The stream is a temporary, so it is flushed and closed before the function returns and the text
// can be read back at once.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// Runs one whole replacement and returns the first error, or 0. After a failed open or write there
// is no commit, and leaving the function discards what was written.
int Replace(const Form& form, const std::string& folder, const std::string& name, const std::string& text) {
    layer::FileReplacement file;
    int error = form.open(file, folder, name);
    if (error == 0) error = layer::WriteWhole(file.Descriptor(), text.data(), text.size());
    return error == 0 ? file.Commit() : error;
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so the
// result compares directly with a value such as 0640.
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
            // 0640 differs from the 0600 both forms ask for, so finding it after the commit proves
            // that the old file's mode was carried over.
            ASSERT_EQ(chmod((folder / name).c_str(), 0640), 0);
            {
                layer::FileReplacement file;
                ASSERT_EQ(form.open(file, folder.path(), name), 0);
                ASSERT_EQ(layer::WriteWhole(file.Descriptor(), "new", 3), 0);
                // After Prepare the temporary has a name in the folder, yet the target still reads
                // "old": the listing shows two entries until Commit makes it one.
                ASSERT_EQ(file.Prepare(), 0);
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

// The inner scope ends without Prepare or Commit, so the destructor alone has to discard the new
// text before the folder is checked.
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
    // A rename puts a new file under one name only. With a second hard link, the other name would
    // keep the old contents and the two would part, hence EMLINK; a folder or FIFO is no file
    // whose contents can be swapped, hence EINVAL.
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
            // Listed after planting because the hard link case starts with two entries, "target"
            // and "target.other". The comparison runs while the refused replacement still exists,
            // so not even a passing temporary is allowed.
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
        // The link's text is relative to the folder holding it, so from held/ it leads to
        // outside/victim. By path, the victim becomes "new" and the link survives; through the
        // folder, the victim keeps its text and held/name turns into a regular file.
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
    // The opened folder moves away and a fresh one takes its path before anything is written.
    // Commit must therefore work from the folder it holds open; looking the path up again would
    // put the file in the new, empty folder.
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
        // No old file exists to take a mode from, so the 0600 passed by the forms applies.
        EXPECT_EQ(Replace(form, folder.path(), "fresh", "new"), 0);
        EXPECT_EQ(ReadFile(folder / "fresh"), "new");
        EXPECT_EQ(ModeOf(folder / "fresh"), 0600u);
    }
}

// What stops a rename shows before any file is put in place, and the target stays as it was.
TEST(FileReplacement, PrepareNamesWhatWouldRefuseTheRename) {
    TempFolder folder;
    layer::FileReplacement file;
    ASSERT_EQ(kForms[1].open(file, folder.path(), "target"), 0);
    ASSERT_EQ(layer::WriteWhole(file.Descriptor(), "new", 3), 0);
    // The name is free when Open looks, so Open succeeds; the folder appears only afterwards. A
    // file cannot be renamed over a folder, and Commit after the failed Prepare has to report the
    // same EISDIR instead of touching it.
    ASSERT_EQ(mkdir((folder / "target").c_str(), 0700), 0);
    EXPECT_EQ(file.Prepare(), EISDIR);
    EXPECT_EQ(file.Commit(), EISDIR);
    EXPECT_TRUE(fs::is_directory(folder / "target"));
}

// The body's result as the test's own user, or as nobody when the test runs as root (whom no
// folder mode stops), in a child process.
int AsUnprivileged(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. 255 marks a failed switch.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
        // The result travels as the exit status, which holds 8 bits: enough for errno values such
        // as EACCES, and apart from the 254 and 255 used for failed setup. _exit keeps the child
        // from running the test program's own exit handlers.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileReplacement, PrepareRefusesAFolderThatCanNoLongerBeWritten) {
    TempFolder folder;
    // Lets the unprivileged user create held here. That user makes the folder inside the body and
    // so owns it, which the later chmod needs.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    std::string held = folder / "held";
    EXPECT_EQ(AsUnprivileged([&] {
                  layer::FileReplacement file;
                  if (mkdir(held.c_str(), 0700) != 0 || kForms[1].open(file, held, "target") != 0) return 254;
                  // Write permission goes away after Open has succeeded, so only a check made in
                  // Prepare itself can find it.
                  chmod(held.c_str(), 0500);
                  return file.Prepare();
              }),
              EACCES);
    EXPECT_TRUE(fs::is_empty(held));
}

// In a sticky folder only the owner of a name, or of the folder, may replace it: another user's
// run learns so before it replaces anything.
TEST(FileReplacement, PrepareRefusesAnotherUsersFileInAStickyFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user to write as takes root";
    TempFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0);
    // When the test runs as root, root owns both this file and the folder, so user 65534 owns
    // neither and the sticky bit forbids the rename, although the mode lets anyone create files
    // here.
    WriteText(folder / "target", "root's");
    EXPECT_EQ(AsUnprivileged([&] {
                  layer::FileReplacement file;
                  if (kForms[1].open(file, folder.path(), "target") != 0) return 254;
                  return file.Prepare();
              }),
              EPERM);
    EXPECT_EQ(ReadFile(folder / "target"), "root's");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"target"});
}

// A writer killed at any moment before its commit leaves no file behind: the temporary has no
// name, or (where the filesystem has no unnamed files) the next writer of the target removes it.
TEST(FileReplacement, AKilledWriterLeavesNothing) {
    TempFolder folder;
    WriteText(folder / "target", "old");
    // The child sends a byte once its text is written, and the parent's read waits for it, so the
    // kill falls between the write and a commit.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t writer = fork();
    if (writer == 0) {
        layer::FileReplacement file;
        int fd = open(folder.path().c_str(), O_PATH | O_DIRECTORY);
        if (file.Open(fd, "target", 0600) == 0 && layer::WriteWhole(file.Descriptor(), "new", 3) == 0)
            (void)!write(ready[1], "r", 1);
        // Keeps the replacement alive until the kill; returning from here would run its destructor
        // and hide what a killed process leaves behind.
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(writer, SIGKILL);
    // Waiting for the child to be gone also means its descriptors are closed, which is when an
    // unnamed file disappears; the folder is listed only after that.
    waitpid(writer, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadFile(folder / "target"), "old");
}

TEST(FileReplacement, ADeadWritersNamedTemporaryIsRemovedALiveOnesKept) {
    TempFolder folder;
    WriteText(folder / ".target.dead01", "left by a killed writer");
    WriteText(folder / ".target.live01", "being written");
    WriteText(folder / ".other.dead01", "another target's");
    WriteText(folder / ".target.longer01", "not a name of ours");
    // A flock belongs to the open file, not to the process, so a lock held through this descriptor
    // looks to the replacement like another writer's. It must stay open until Replace is done.
    int live = open((folder / ".target.live01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    // Only .target.dead01 goes: it has the target's name, a six-character suffix and no lock. The
    // others differ in one point each: locked, another target, or an eight-character suffix.
    ASSERT_EQ(Replace(kForms[1], folder.path(), "target", "new"), 0);
    close(live);
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{".other.dead01", ".target.live01", ".target.longer01", "target"}));
}

// A link is followed to the file it names, made when missing; a chain, to its end.
TEST(OpenTargetFolder, FollowsLinksToTheFileTheyNameEvenAMissingOne) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    fs::create_symlink("real/made", folder / "dangling");
    // Two steps are needed here: chain leads to dangling, and that to real/made, which does not
    // exist. The result is a descriptor for real and the name "made".
    fs::create_symlink(folder / "dangling", folder / "chain");
    fs::create_symlink("loop", folder / "loop");
    for (const char* link : {"dangling", "chain"}) {
        SCOPED_TRACE(link);
        int fd = -1;
        std::string name, refused;
        ASSERT_EQ(layer::OpenTargetFolder(folder / link, fd, name, refused), 0);
        EXPECT_EQ(name, "made");
        struct stat opened, real;
        ASSERT_EQ(fstat(fd, &opened), 0);
        ASSERT_EQ(stat((folder / "real").c_str(), &real), 0);
        // Equal inodes show that the descriptor stands for the folder of the final file, not the
        // one where the first link lies.
        EXPECT_EQ(opened.st_ino, real.st_ino);
        close(fd);
    }
    int fd = -1;
    std::string name, refused;
    EXPECT_EQ(layer::OpenTargetFolder(folder / "loop", fd, name, refused), ELOOP);
}

TEST(MayFollowLink, ALinkInASharedStickyFolderIsFollowedOnlyByItsOwnerOrTheFolderOwnersLink) {
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        uid_t follower;
        bool follows;
    };
    // The check only bites in a folder that is both sticky and writable by everyone. There the
    // link's owner must be the follower or the folder's owner: folder 0, link 1000, follower 1001
    // is refused, while folder 1000, link 1000, follower 0 passes. Mode 01770 lacks write for
    // others, so its link is followed whoever owns it.
    const Case cases[] = {
        {"another's link in a shared sticky folder", 01777, 0, 1000, 0, false},
        {"another's link, followed by a third user", 01777, 0, 1000, 1001, false},
        {"the follower's own link", 01777, 0, 1000, 1000, true},
        {"the folder owner's link", 01777, 1000, 1000, 0, true},
        {"a sticky folder only its group may write", 01770, 0, 1000, 0, true},
        {"a shared folder without the sticky bit", 0777, 0, 1000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat folder {
        }, link{};
        folder.st_mode = S_IFDIR | c.folderMode;
        folder.st_uid = c.folderOwner;
        link.st_mode = S_IFLNK | 0777;
        link.st_uid = c.linkOwner;
        EXPECT_EQ(layer::MayFollowLink(folder, link, c.follower), c.follows);
    }
}

// The real case: root's writer meets a link another user planted in a sticky folder anyone may
// write, pointing at root's own file.
TEST(OpenTargetFolder, RefusesALinkAnotherUserPlantedInASharedStickyFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's link takes root";
    TempFolder folder;
    fs::create_directory(folder / "shared");
    ASSERT_EQ(chmod((folder / "shared").c_str(), 01777), 0);
    WriteText(folder / "victim", "root's");
    std::string link = folder / "shared/link";
    fs::create_symlink(folder / "victim", link);
    // lchown changes the link itself and leaves the victim root's. Without this step root would be
    // following its own link, which is allowed.
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    int fd = -1;
    std::string name, refused;
    EXPECT_EQ(layer::OpenTargetFolder(link, fd, name, refused), EACCES);
    EXPECT_EQ(refused, link);
    // A refusal hands out no descriptor, so the caller has nothing to close, and the refused path
    // names the link itself.
    EXPECT_EQ(fd, -1);
}

}  // namespace
