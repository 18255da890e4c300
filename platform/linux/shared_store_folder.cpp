#include "platform/linux/shared_store_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/shared_store_file.h"

namespace platform_linux {

namespace {

const HRESULT kRefused = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

// Others may read but not write: mode 0755 passes for the effective user's own folder, 0775 does
// not.
bool Private(const struct stat& info) { return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

HRESULT ReadAll(int fd, std::vector<BYTE>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromErrno(errno);
        if (n == 0) return E_FAIL;  // shorter than it was a moment ago: not the file we looked at
        done += size_t(n);
    }
    return S_OK;
}

// A publisher holds its file exclusively only for the one write that rewrites it in place
// (StoreFileWriter), and never waits for the shared lock: a reader waits that write out in sleeps
// that start short and grow, for as long as a loaded system may keep the publisher from running.
// A file locked longer is a publisher's that was stopped in mid-write: it reads as busy.
HRESULT LockForReading(int fd) {
    constexpr long kFirstPause = 10000, kLongestPause = 1000000, kPatience = 100000000;  // ns
    long pause = kFirstPause, waited = 0;
    while (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return FromErrno(errno);
        if (waited >= kPatience) return HRESULT_FROM_WIN32(ERROR_BUSY);
        const timespec sleep = {0, pause};
        nanosleep(&sleep, nullptr);
        waited += pause;
        pause = std::min(2 * pause, kLongestPause);
    }
    return S_OK;
}

}  // namespace

HRESULT OpenSharedFolder(const std::string& folder, bool create, int& fd) {
    fd = -1;
    if (folder.empty()) return E_INVALIDARG;
    // An entry that exists already is no error here; the checks below decide whether it will do.
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FromErrno(errno);
    // lstat sees a symbolic link as itself; O_NOFOLLOW then refuses one that takes its place, and
    // the descriptor's own fstat is what the rule is checked on.
    struct stat named;
    if (lstat(folder.c_str(), &named) != 0) return FromErrno(errno);
    if (!S_ISDIR(named.st_mode)) return S_ISLNK(named.st_mode) ? kRefused : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return errno == ELOOP ? kRefused : FromErrno(errno);
    struct stat info;
    HRESULT hr = S_OK;
    if (fstat(opened, &info) != 0)
        hr = FromErrno(errno);
    else if (!SameFile(info, named) || !Private(info))
        hr = kRefused;
    if (FAILED(hr)) {
        close(opened);
        return hr;
    }
    fd = opened;
    return S_OK;
}

HRESULT ReadSharedFile(int folder, const std::string& name, std::vector<BYTE>& bytes) {
    bytes.clear();
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? S_FALSE : errno == ELOOP ? kRefused : FromErrno(errno);
    struct stat info;
    HRESULT hr = S_OK;
    if (fstat(fd, &info) != 0) {
        hr = FromErrno(errno);
    } else if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        hr = kRefused;
    } else if (size_t(info.st_size) < kEmptyStoreBytes || size_t(info.st_size) > kMaxStoreBytes) {
        hr = E_FAIL;
    } else {
        hr = LockForReading(fd);
        bytes.resize(size_t(info.st_size));
        if (SUCCEEDED(hr)) hr = ReadAll(fd, bytes);
    }
    close(fd);  // which drops the lock
    if (FAILED(hr)) bytes.clear();
    return hr;
}

}  // namespace platform_linux
