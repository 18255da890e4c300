// An output file, put in place only when complete, so that a failed run leaves nothing
// half-written. On Linux a regular file, or a new name, is replaced whole (layer::FileReplacement);
// a pipe or a character device (/dev/null, a terminal) that the user named is written in place as
// the run goes. On Windows a temporary file beside the target is moved over it at the end
// (MoveFileExW); anything but a file or a new name is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PendingFile {
public:
    // ToolError when the target cannot take the file: its folder cannot be written, a pipe has
    // no reader, or it is a folder, a socket, a block device or a file with other hard links
    // (replacing it would break them, writing it in place could leave it half-written).
    explicit PendingFile(std::string target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~PendingFile();

    const std::string& Target() const { return target_; }
    // The open file, for the platform's own writers (libsndfile, mmio): a descriptor on Linux,
    // a HANDLE on Windows.
    intptr_t NativeFile() const;
    void Write(const void* data, size_t size);
    // Closes the file and, unless it was written in place, renames it over the target.
    void Commit();

private:
    struct State;  // the platform's own
    std::string target_;
    std::unique_ptr<State> state_;
};
