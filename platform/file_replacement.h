// Files replaced whole (Linux): written as a file without a name in the target's folder, named
// beside the target once complete and renamed over it, so that a reader sees the old file or the
// new one, never a part, a failed writer leaves the old file as it was, and a killed one leaves
// nothing.
#pragma once

#ifndef _WIN32

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace layer {

class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the temporary file unless it was committed.
    ~FileReplacement();

    // 0, or the errno of the failure. The new file gets the mode of the file it replaces (and its
    // owner and group where the system allows), or `newMode` less the umask for a new name. What a
    // rename would damage is refused: EINVAL for anything but a regular file, EMLINK for a file with
    // other hard links.
    //
    // The entry `name` of the folder open as `folder` (a descriptor of its own is kept, so the
    // caller's may close): the file is written there even if the folder is moved or another is
    // put under its path meanwhile. A symbolic link there is not followed but replaced itself.
    //
    // Where the folder's filesystem has no unnamed files, the temporary is named from the start.
    // Its name is the target's hidden, shortened when it would pass the name limit; it is locked
    // while its writer lives, and the temporaries of the same target that no one locks (a killed
    // writer's) are removed here.
    int Open(int folder, const std::string& name, mode_t newMode);
    int Descriptor() const { return fd_; }
    // Names the temporary beside the target and checks what would refuse the rename (the folder
    // cannot be written, the name is a folder or another user's in a sticky folder, or what Open
    // refuses): 0, or that errno, the target left as it was. Lets several files be checked before
    // the first is put in place.
    int Prepare();
    // Renames the file over the target (preparing it first if it was not) and closes it.
    int Commit();

private:
    int folder_ = -1;
    std::string name_;
    std::string temp_;  // empty while the file has no name
    int fd_ = -1;
};

// Where a write to the path `target` lands: the folder, opened (O_PATH) into `folder` for the
// caller to close, and the `name` in it, each symbolic link at the end followed, a dangling one
// to the file it would make. 0, or the errno: ELOOP past 40 links, EACCES for a link that
// MayFollowLink refuses, its path in `refusedLink`.
int OpenTargetFolder(const std::string& target, int& folder, std::string& name, std::string& refusedLink);

// The kernel's protected-symlinks rule, which resolving a path in user space would bypass: a link
// in a sticky folder that anyone may write is followed only by its owner, or when it is the
// folder owner's.
bool MayFollowLink(const struct stat& folder, const struct stat& link, uid_t follower);

// Writes all of `data` to the descriptor, across partial writes: 0, or the errno of the failure.
// EINTR when a signal came while a write had yet to begin (a pipe that nobody reads), so that the
// caller may stop; a regular file never waits so.
int WriteWhole(int fd, const void* data, size_t size);

}  // namespace layer

#endif  // _WIN32
