// An output file, put in place only when complete, so that a failed run leaves nothing
// half-written and a killed one no temporary. On Linux a regular file, or a new name, is replaced
// whole (layer::FileReplacement); a pipe or a character device (/dev/null, a terminal) that the
// user named is written in place as the run goes. A symbolic link is followed to the file it
// names, made when missing, unless the kernel's protected-symlinks rule would refuse it. On
// Windows a temporary file beside the target, deleted by the system if the process dies, is moved
// over it at the end; anything but a file or a new name is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // ToolError naming what would refuse putting the file in place, the target left as it was:
    // so that a run checks every output before it replaces the first.
    void Prepare();
    // Puts the file in place (or closes it, when written in place), preparing it if it was not.
    void Commit();

private:
    struct State;  // the platform's own
    std::string target_;
    std::unique_ptr<State> state_;
};

// Prepares every file, then commits each: a run fails with every target as it was, or replaces them all.
void CommitTogether(const std::vector<PendingFile*>& files);
