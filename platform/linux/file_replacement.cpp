#include "platform/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/full_path.h"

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
    if (fd_ >= 0) {
        close(fd_);
        unlinkat(folder_, temp_.c_str(), 0);
    }
    if (folder_ >= 0) close(folder_);
}

int FileReplacement::Open(int folder, const std::string& name, mode_t newMode) {
    if (name.empty() || name.find('/') != std::string::npos) return EINVAL;
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) return errno;
    name_ = name;
    struct stat existing;
    bool replaces = fstatat(folder_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(existing.st_mode);
    if (replaces && !S_ISREG(existing.st_mode)) return EINVAL;
    if (replaces && existing.st_nlink > 1) return EMLINK;

    std::string hidden = HiddenName(name);
    // The umask only narrows the mode at creation; fchmod then gives the replaced file's exactly.
    mode_t createMode = replaces ? (existing.st_mode & 0777) : newMode;
    // O_EXCL: a name someone else holds, or guessed, is never opened.
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string suffix;
        if (!RandomSuffix(suffix)) return errno;
        temp_ = hidden + suffix;
        fd_ = openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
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

int FileReplacement::Open(const std::string& target, mode_t newMode) {
    std::string resolved = target;
    struct stat link;
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::string full = platform_linux::FullPathOf(target);
        if (!full.empty()) resolved = full;  // a dangling link is replaced itself
    }
    std::string folder = ".";
    std::string name = resolved;
    if (size_t slash = resolved.rfind('/'); slash != std::string::npos) {
        folder = slash == 0 ? "/" : resolved.substr(0, slash);
        name = resolved.substr(slash + 1);
    }
    int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = Open(fd, name, newMode);
    close(fd);
    return error;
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
    if (close(fd) != 0 || renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) {
        int error = errno;
        unlinkat(folder_, temp_.c_str(), 0);
        return error;
    }
    return 0;
}

}  // namespace layer
