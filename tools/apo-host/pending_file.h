// An output file. A regular file, or a new name, is replaced whole (layer::FileReplacement) only
// when complete, so that a failed run leaves nothing half-written; a pipe or a character device
// (/dev/null, a terminal) that the user named is written in place as the run goes.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_replacement.h"

class PendingFile {
public:
    // HostError when the target cannot take the file: its folder cannot be written, a pipe has
    // no reader, or it is a folder, a socket, a block device or a file with other hard links
    // (replacing it would break them, writing it in place could leave it half-written).
    explicit PendingFile(std::string target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~PendingFile();

    const std::string& Target() const { return target_; }
    int Descriptor() const { return inPlace_ >= 0 ? inPlace_ : replacement_.Descriptor(); }
    void Write(const void* data, size_t size);
    // Closes the file and, unless it was written in place, renames it over the target.
    void Commit();

private:
    std::string target_;
    layer::FileReplacement replacement_;
    int inPlace_ = -1;
};
