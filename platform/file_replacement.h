// Files replaced whole (Linux): written under a temporary name in the target's folder and renamed
// over the target when complete, so that a reader sees the old file or the new one, never a part,
// and a failed writer leaves the old file as it was.
#pragma once

#ifndef _WIN32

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
    // other hard links. The temporary name is the target's hidden, shortened when it would pass
    // the name limit.
    //
    // The entry `name` of the folder open as `folder` (a descriptor of its own is kept, so the
    // caller's may close): the file is written there even if the folder is moved or another is
    // put under its path meanwhile. A symbolic link there is not followed but replaced itself.
    int Open(int folder, const std::string& name, mode_t newMode);
    // The file at `target`: a symbolic link is followed, and the file it names is replaced.
    int Open(const std::string& target, mode_t newMode);
    int Descriptor() const { return fd_; }
    // Closes the file and renames it over the target.
    int Commit();

private:
    int folder_ = -1;
    std::string name_;
    std::string temp_;
    int fd_ = -1;
};

// Writes all of `data` to the descriptor, across partial writes: 0, or the errno of the failure.
// EINTR when a signal came while a write had yet to begin (a pipe that nobody reads), so that the
// caller may stop; a regular file never waits so.
int WriteWhole(int fd, const void* data, size_t size);

}  // namespace layer

#endif  // _WIN32
