/*
 * Finds the folder and the final name a target path leads to, following symbolic links in the last
 * component one by one so that MayFollowLink can judge each before it is taken. On success the
 * caller owns the folder's descriptor and uses the name relative to it; a failure returns an
 * errno.
 */
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_replacement.h"

namespace layer {

namespace {

constexpr int kMostLinks = 40;  // the kernel's own limit

}  // namespace

bool MayFollowLink(const struct stat& folder, const struct stat& link, uid_t follower) {
    bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == follower || link.st_uid == folder.st_uid;
}

int OpenTargetFolder(const std::string& target, int& folder, std::string& name, std::string& refusedLink) {
    std::string path = target;
    // With the limit at 40, forty links are followed and a 41st gives ELOOP.
    for (int links = 0;; ++links) {
        std::string folderPath = ".";
        name = path;
        if (size_t slash = path.rfind('/'); slash != std::string::npos) {
            folderPath = slash == 0 ? "/" : path.substr(0, slash);
            name = path.substr(slash + 1);
        }
        if (name.empty()) name.push_back('.');  // "out/" names the folder itself
        int fd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        struct stat entry, held;
        // A name that does not exist also ends the search, so a new file can be made there.
        if (fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode)) {
            folder = fd;
            return 0;
        }
        int error = 0;
        char text[PATH_MAX];
        ssize_t size = -1;
        if (fstat(fd, &held) != 0)
            error = errno;
        else if (!MayFollowLink(held, entry, geteuid()))
            error = EACCES;
        else if (links == kMostLinks)
            error = ELOOP;
        else if ((size = readlinkat(fd, name.c_str(), text, sizeof(text))) < 0)
            error = errno;
        else if (size_t(size) == sizeof(text))
            error = ENAMETOOLONG;
        close(fd);
        if (error == EACCES) refusedLink = path;
        if (error) return error;
        std::string next(text, size_t(size));
        // A relative link starts from its own folder: "out/a" holding "b/c" leads to "out/b/c".
        path = next.front() == '/' ? next : folderPath + "/" + next;
    }
}

}  // namespace layer
