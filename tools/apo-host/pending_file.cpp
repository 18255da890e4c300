/*
 * Writes the output to a hidden temporary file in the target's folder, and Commit closes it and
 * renames it over the target. Until that rename the target is untouched. Failures throw an error
 * that names the target, and the destructor deletes a temporary file that was not committed.
 */
#include "tools/apo-host/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/apo-host/host_error.h"

namespace {

HostError CannotWrite(const std::string& target, int error) {
    return HostError("cannot write " + target + ": " + std::strerror(error));
}

// mkstemp makes the file private; a finished output gets the mode any new file would get.
mode_t NewFileMode() {
    // umask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
    std::filesystem::path path(target_);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw CannotWrite(target_, EISDIR);
    std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::string hidden = ".";  // appended step by step: g++ 12 at -O3 misreads the one-line form
    hidden += path.filename().string();
    hidden += ".XXXXXX";
    temp_ = (folder / hidden).string();
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) throw CannotWrite(target_, errno);
    if (fchmod(fd_, NewFileMode()) != 0) {
        // Saved first, since close and unlink may change errno. The cleanup is done here because a
        // constructor that throws gets no destructor call.
        int failure = errno;
        close(fd_);
        unlink(temp_.c_str());
        throw CannotWrite(target_, failure);
    }
}

PendingFile::~PendingFile() {
    if (committed_) return;
    if (fd_ >= 0) close(fd_);
    unlink(temp_.c_str());
}

void PendingFile::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw CannotWrite(target_, n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= size_t(n);
    }
}

void PendingFile::Commit() {
    int fd = fd_;
    // Cleared before close, so that the destructor does not close the descriptor again when this
    // throws.
    fd_ = -1;
    if (close(fd) != 0) throw CannotWrite(target_, errno);
    if (rename(temp_.c_str(), target_.c_str()) != 0) throw CannotWrite(target_, errno);
    committed_ = true;
}
