// An output file written under a temporary name beside its target and renamed over it only when
// complete, so that a failed run leaves nothing half-written.
#pragma once

#include <cstddef>
#include <string>

class PendingFile {
public:
    // HostError when the target's folder cannot take the file.
    explicit PendingFile(std::string target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~PendingFile();

    const std::string& Target() const { return target_; }
    int Descriptor() const { return fd_; }
    void Write(const void* data, size_t size);
    // Closes the file and renames it over the target.
    void Commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};
