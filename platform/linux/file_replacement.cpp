#include "platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace layer {

namespace {

constexpr size_t kSuffixLength = 7;  // "." and six random characters
constexpr int kNameAttempts = 100;

// ".name." with the name cut (at a character boundary) to leave room for the suffix within NAME_MAX.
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

// Each "HIDDENXXXXXX" of the folder: a temporary of this target. Its writer holds a lock on it
// while it lives, so one that nobody locks was left by a writer that died.
void RemoveLeftovers(int folder, const std::string& hidden) {
    int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* entries = fdopendir(listed);
    if (!entries) {
        close(listed);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        std::string name = entry->d_name;
        if (name.size() != hidden.size() + kSuffixLength - 1 || name.compare(0, hidden.size(), hidden) != 0) continue;
        int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            unlinkat(folder, name.c_str(), 0);
        close(fd);
    }
    closedir(entries);
}

// What a rename of a temporary over `name` would damage or be refused: 0 when none.
int RefusedTarget(int folder, const std::string& name) {
    struct stat target, held;
    if (fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISDIR(target.st_mode)) return EISDIR;
    if (!S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode)) return EINVAL;
    if (S_ISREG(target.st_mode) && target.st_nlink > 1) return EMLINK;
    // A sticky folder lets only the owner of a name, or of the folder, replace it.
    if (fstat(folder, &held) != 0) return errno;
    uid_t caller = geteuid();
    if ((held.st_mode & S_ISVTX) && caller != 0 && target.st_uid != caller && held.st_uid != caller) return EPERM;
    return 0;
}

}  // namespace

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) {
        if (!temp_.empty()) unlinkat(folder_, temp_.c_str(), 0);
        close(fd_);
    }
    if (folder_ >= 0) close(folder_);
}

int FileReplacement::Open(int folder, const std::string& name, mode_t newMode) {
    if (name.empty() || name.find('/') != std::string::npos) return EINVAL;
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) return errno;
    name_ = name;
    // A removed folder takes no new file; O_TMPFILE would call that EPERM.
    struct stat held;
    if (fstat(folder_, &held) != 0) return errno;
    if (held.st_nlink == 0) return ENOENT;
    struct stat existing;
    bool replaces = fstatat(folder_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(existing.st_mode);
    if (replaces && !S_ISREG(existing.st_mode)) return EINVAL;
    if (replaces && existing.st_nlink > 1) return EMLINK;

    std::string hidden = HiddenName(name);
    RemoveLeftovers(folder_, hidden);
    // The umask only narrows the mode at creation; fchmod then gives the replaced file's exactly.
    mode_t createMode = replaces ? (existing.st_mode & 0777) : newMode;
    fd_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR) return errno;
    // O_EXCL: a name someone else holds, or guessed, is never opened.
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string suffix;
        if (!RandomSuffix(suffix)) return errno;
        temp_ = hidden + suffix;
        fd_ = openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd_ < 0 && errno != EEXIST) return errno;
    }
    if (fd_ < 0) return EEXIST;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno;
    if (replaces) {
        // Only a privileged writer may give a file away; anyone else's copy is theirs.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid())
            (void)!fchown(fd_, existing.st_uid, existing.st_gid);
        if (fchmod(fd_, existing.st_mode & 07777) != 0) return errno;
    }
    return 0;
}

int FileReplacement::Prepare() {
    if (int refused = RefusedTarget(folder_, name_)) return refused;
    if (!temp_.empty()) return faccessat(folder_, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    if (fd_ < 0) return EBADF;
    // An unnamed file is linked through its /proc entry: linking the descriptor itself takes a
    // privilege.
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::string hidden = HiddenName(name_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string suffix;
        if (!RandomSuffix(suffix)) return errno;
        if (linkat(AT_FDCWD, self.c_str(), folder_, (hidden + suffix).c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = hidden + suffix;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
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
    if (int error = Prepare()) return error;
    int error = renameat(folder_, temp_.c_str(), folder_, name_.c_str()) == 0 ? 0 : errno;
    if (error) unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    if (close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace layer
