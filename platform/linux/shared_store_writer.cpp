#include "platform/linux/shared_store_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replacement.h"
#include "platform/linux/shared_store_file.h"

namespace platform_linux {

namespace {

// The kernel copies a write of one page into the file in one step, which a kill does not cut;
// a longer write may stop between pages, so a longer store is replaced instead.
constexpr size_t kInPlaceBytes = 4096;

}  // namespace

StoreFileWriter::~StoreFileWriter() { Release(); }

HRESULT StoreFileWriter::Write(const std::vector<BYTE>& bytes) {
    if (WriteInPlace(bytes)) return S_OK;
    return Replace(bytes);
}

// True when `bytes` went into the held file; false when it must be replaced instead: the folder
// can no longer be written (as the replacement would find), another file took the name, a reader
// holds the file, or its size would change, which the readers' one look at the size cannot follow.
bool StoreFileWriter::WriteInPlace(const std::vector<BYTE>& bytes) {
    if (held_ < 0 || bytes.size() > kInPlaceBytes) return false;
    if (faccessat(folder_, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
    struct stat named;
    if (fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != device_ ||
        named.st_ino != inode_ || named.st_nlink != 1 || size_t(named.st_size) != bytes.size())
        return false;
    if (flock(held_, LOCK_EX | LOCK_NB) != 0) return false;
    bool whole = pwrite(held_, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    // A write cut short leaves no part of it for a reader to take as a store.
    if (!whole) (void)!ftruncate(held_, 0);
    flock(held_, LOCK_UN);
    return whole;
}

HRESULT StoreFileWriter::Replace(const std::vector<BYTE>& bytes) {
    Release();
    layer::FileReplacement file;
    int error = file.Open(folder_, name_, 0600);
    if (error == 0) error = layer::WriteWhole(file.Descriptor(), bytes.data(), bytes.size());
    if (error == 0) error = file.Commit();
    if (error != 0) return FromErrno(error);
    Hold();
    return S_OK;
}

// Opens the file just put at the name, so that the next writes go into it in place. Whatever
// took the name meanwhile and is not a regular file is not held: the next write replaces it.
void StoreFileWriter::Hold() {
    int fd = openat(folder_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    held_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

void StoreFileWriter::Release() {
    if (held_ >= 0) close(held_);
    held_ = -1;
}

}  // namespace platform_linux
