/*
 * Holds the table of refused output targets and the helpers that create each one on disk and check
 * it afterwards. CommitRefusals filters the table by the running platform's cause, so a row takes
 * part only where its message is set. A test passes a case's kind and path to MakeBadTarget and,
 * after the refusal, the same pair to ExpectAsMade. The two switches therefore have to agree on
 * file contents and on the second link's name.
 */
#include "tests/tools/output_commit_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The last two columns are the Linux and the Windows cause, and a nullptr drops the row on that
// platform: of these eight, Linux runs seven and Windows five.
const CommitRefusal kCases[] = {
    {"AFolder", "folder", BadTarget::kFolder, false, "it is a folder", "it is a folder"},
    {"AFolderNamedWithASlash", "folder/", BadTarget::kFolder, false, "it is a folder", "it is a folder"},
    {"ASocket", "socket", BadTarget::kSocket, false, "it is a socket", nullptr},
    {"APipeWithoutAReader", "lonely", BadTarget::kPipeWithoutReader, false, "the pipe has no reader", nullptr},
    {"AFileWithASecondHardLink", "linked", BadTarget::kHardLinkedFile, false,
     "it has 2 hard links, which replacing it would break; remove it first",
     "it has 2 hard links, which replacing it would break; remove it first"},
    {"ANameInAMissingFolder", "nowhere/records.bin", BadTarget::kMissingFolder, false, "No such file or directory",
     nullptr},
    {"ATargetThatBecameAFolder", "records.bin", BadTarget::kFolder, true, "it is a folder", "it is a folder"},
    {"ATargetThatBecameReadOnly", "records.bin", BadTarget::kReadOnlyFile, true, nullptr, "it is read-only"},
};

std::string Contents(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so a missing target fails a
    // comparison with "old".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

const char* CommitRefusal::Cause() const {
#ifdef _WIN32
    return windowsCause;
#else
    return linuxCause;
#endif
}

void PrintTo(const CommitRefusal& c, std::ostream* out) { *out << c.name; }

std::vector<CommitRefusal> CommitRefusals() {
    std::vector<CommitRefusal> cases;
    for (const CommitRefusal& c : kCases)
        if (c.Cause()) cases.push_back(c);
    return cases;
}

// A failed ASSERT here returns from this function only, so the caller goes on unless it checks for
// the failure.
void MakeBadTarget(BadTarget bad, const fs::path& path) {
    fs::remove(path);
    switch (bad) {
    case BadTarget::kFolder:
        ASSERT_TRUE(fs::create_directory(path)) << path;
        break;
    case BadTarget::kHardLinkedFile:
        // The unnamed stream closes at the end of this statement, so "old" is in the file before
        // the link is made.
        std::ofstream(path, std::ios::binary) << "old";
        fs::create_hard_link(path, path.parent_path() / "other-name");
        break;
    case BadTarget::kReadOnlyFile:
        std::ofstream(path, std::ios::binary) << "old";
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        break;
    case BadTarget::kMissingFolder:
        break;
#ifndef _WIN32
    case BadTarget::kSocket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // copy() adds no terminator; the zeroed struct and the byte held back here supply it.
        path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
        // Closing the descriptor leaves the socket's name in the folder, which is the target
        // wanted.
        close(fd);
        break;
    }
    case BadTarget::kPipeWithoutReader:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        break;
#else
    // Rows of these kinds have no Windows cause, so CommitRefusals never hands them out here.
    case BadTarget::kSocket:
    case BadTarget::kPipeWithoutReader:
        FAIL() << "no such target on Windows";
#endif
    }
}

void ExpectAsMade(BadTarget bad, const fs::path& path) {
    switch (bad) {
    case BadTarget::kFolder:
        EXPECT_TRUE(fs::is_directory(path)) << path;
        EXPECT_TRUE(fs::is_empty(path)) << path;
        break;
    case BadTarget::kSocket:
        EXPECT_TRUE(fs::is_socket(path)) << path;
        break;
    case BadTarget::kPipeWithoutReader:
        EXPECT_TRUE(fs::is_fifo(path)) << path;
        break;
    case BadTarget::kHardLinkedFile:
        EXPECT_EQ(Contents(path.parent_path() / "other-name"), "old");
#ifndef _WIN32
        // Renaming a new file over the path would leave "old" under the other name but drop this
        // count to 1, so the contents alone would not show a broken link.
        EXPECT_EQ(fs::hard_link_count(path), 2u);
#endif
        break;
    case BadTarget::kReadOnlyFile:
        EXPECT_EQ(Contents(path), "old");
        break;
    case BadTarget::kMissingFolder:
        // Looks at the parent, since a refused output must not have created the folder either.
        EXPECT_FALSE(fs::exists(path.parent_path())) << path;
        break;
    }
}
