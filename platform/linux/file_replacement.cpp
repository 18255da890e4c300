#include "platform/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace layer {

namespace {

constexpr size_t kSuffixLength = 7;  // "." and six random characters
constexpr int kNameAttempts = 100;

// ".name.XXXXXX" with the name cut (at a character boundary) to keep within NAME_MAX.
std::string HiddenName(const std::string& name) {
    size_t keep = std::min(name.size(), size_t(NAME_MAX) - 1 - kSuffixLength);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    std::string hidden = ".";  // appended step by step: g++ 12 at -O3 misreads the one-line form
    hidden.append(name, 0, keep);
    hidden += ".";
    return hidden;
}

// Six random characters; false when the system has no randomness to give.
bool RandomSuffix(std::string& suffix) {
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kSuffixLength - 1] = {};
    if (getrandom(bytes, sizeof(bytes), 0) != ssize_t(sizeof(bytes))) return false;
    suffix.clear();
    for (unsigned char b : bytes) suffix.push_back(kDigits[b % (sizeof(kDigits) - 1)]);
    return true;
}

}  // namespace

FileReplacement::~FileReplacement() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(temp_.c_str());
}

int FileReplacement::Open(const std::string& target, mode_t newMode) {
    target_ = target;
    struct stat link;
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = realpath(target.c_str(), nullptr);
        if (resolved) {
            target_ = resolved;
            free(resolved);
        }
    }
    struct stat existing;
    bool replaces = stat(target_.c_str(), &existing) == 0;
    if (replaces && !S_ISREG(existing.st_mode)) return EINVAL;
    if (replaces && existing.st_nlink > 1) return EMLINK;

    size_t slash = target_.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string hidden = folder + HiddenName(target_.substr(slash == std::string::npos ? 0 : slash + 1));
    // The umask only narrows the mode at creation; fchmod then gives the replaced file's exactly.
    mode_t createMode = replaces ? (existing.st_mode & 0777) : newMode;
    // O_EXCL: a name someone else holds, or guessed, is never opened.
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string suffix;
        if (!RandomSuffix(suffix)) return errno;
        temp_ = hidden + suffix;
        fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd_ < 0 && errno != EEXIST) return errno;
    }
    if (fd_ < 0) return EEXIST;
    if (replaces) {
        // Only a privileged writer may give a file away; anyone else's copy is theirs.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid())
            (void)!fchown(fd_, existing.st_uid, existing.st_gid);
        if (fchmod(fd_, existing.st_mode & 07777) != 0) return errno;
    }
    return 0;
}

int WriteWhole(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        bytes += n;
        size -= size_t(n);
    }
    return 0;
}

int FileReplacement::Commit() {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
        int error = errno;
        unlink(temp_.c_str());
        return error;
    }
    return 0;
}

}  // namespace layer
