#include "tools/endpoint/store_folder_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/endpoint/endpoint.h"

namespace {

// What is wrong with the folder as it is now, and what to do; "" when it keeps the rule.
std::string FolderFault(const std::string& folder) {
    const std::string name = PathText(folder);
    const std::string another = "name a folder of your own with --store-folder";
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) return "";
    if (S_ISLNK(info.st_mode)) return name + " is a symbolic link: " + another;
    if ((info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH))
        return name + " is a folder that anyone may write in, as /tmp is: " + another;
    if (info.st_uid != geteuid()) {
        // Anyone can make the default folder first, under /tmp: its owner can take it away.
        bool byDefault = DefaultStoreFolder() == folder;
        return name + " is another user's: " + (byDefault ? "have its owner remove it, or " : "") + another;
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return "others can write in " + name + ": chmod go-w " + name + ", or " + another;
    return "";
}

}  // namespace

std::string StoreFolderText(const std::string& folder, HRESULT hr) {
    std::string text = HresultText(hr);
    if (hr != HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return text;
    std::string fault = FolderFault(folder);
    if (fault.empty())
        fault = "a file of the store in " + PathText(folder) + " is a symbolic link or another user's: remove it";
    return text + ": a store folder must be your own, not a symbolic link, and writable by no one else; " + fault;
}
