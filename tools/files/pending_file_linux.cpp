#include "tools/files/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_replacement.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

namespace {

const char* Refused(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISBLK(mode)) return "it is a block device";
    return "it is not a file the host writes";
}

// Why the target cannot be put in place, worded for the user.
std::string ReplaceError(int error) {
    if (error == EISDIR) return "it is a folder";
    if (error == EPERM) return "the folder is sticky and the file is another user's";
    return std::strerror(error);
}

// A pipe is opened without waiting: with no reader the run would hang before it starts.
int OpenInPlace(int folder, const std::string& name, bool pipe) {
    int fd = openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
    if (fd >= 0 && pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The file `name` of the open folder: written in place when it is a pipe or a device, else replaced.
void OpenIn(layer::FileReplacement& replacement, int& inPlace, int folder, const std::string& name,
            const std::string& target) {
    struct stat info;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            inPlace = OpenInPlace(folder, name, S_ISFIFO(info.st_mode));
            if (inPlace < 0)
                throw CannotWrite(target, errno == ENXIO ? "the pipe has no reader" : std::strerror(errno));
            return;
        }
        if (!S_ISREG(info.st_mode)) throw CannotWrite(target, Refused(info.st_mode));
        if (info.st_nlink > 1)
            throw CannotWrite(target, "it has " + std::to_string(info.st_nlink) +
                                          " hard links, which replacing it would break; remove it first");
    }
    // 0666 less the umask: the mode any new file gets.
    if (int error = replacement.Open(folder, name, 0666)) throw CannotWrite(target, std::strerror(error));
}

}  // namespace

struct PendingFile::State {
    layer::FileReplacement replacement;
    int inPlace = -1;

    int Descriptor() const { return inPlace >= 0 ? inPlace : replacement.Descriptor(); }
};

PendingFile::PendingFile(std::string target) : target_(std::move(target)), state_(std::make_unique<State>()) {
    int folder = -1;
    std::string name, refusedLink;
    if (int error = layer::OpenTargetFolder(target_, folder, name, refusedLink)) {
        if (error == EACCES && !refusedLink.empty())
            throw CannotWrite(target_, "the symbolic link " + PathText(refusedLink) +
                                           " is another user's, in a sticky folder anyone may write: not followed");
        throw CannotWrite(target_, std::strerror(error));
    }
    try {
        OpenIn(state_->replacement, state_->inPlace, folder, name, target_);
    } catch (...) {
        close(folder);
        throw;
    }
    close(folder);
}

intptr_t PendingFile::NativeFile() const { return state_->Descriptor(); }

PendingFile::~PendingFile() {
    if (state_->inPlace >= 0) close(state_->inPlace);
}

void PendingFile::Write(const void* data, size_t size) {
    int error = layer::WriteWhole(state_->Descriptor(), data, size);
    // Only the host's interrupt handlers break into a write: a pipe whose reader stopped reading.
    if (error == EINTR) throw ToolError("interrupted");
    if (error) throw CannotWrite(target_, std::strerror(error));
}

void PendingFile::Prepare() {
    if (state_->inPlace >= 0) return;
    if (int error = state_->replacement.Prepare()) throw CannotWrite(target_, ReplaceError(error));
}

void PendingFile::Commit() {
    if (state_->inPlace < 0) {
        Prepare();
        if (int error = state_->replacement.Commit()) throw CannotWrite(target_, std::strerror(error));
        return;
    }
    if (close(std::exchange(state_->inPlace, -1)) != 0) throw CannotWrite(target_, std::strerror(errno));
}
