/*
 * Turns a module name into the full path of a regular file, or an empty string. The settings live
 * in one shared Search object that the setters change and the two finders read, so calls belong
 * under the loader lock. For a bare name the list of directories is built afresh at each lookup,
 * so modules loaded since the last one count, and the first match wins.
 */
#include "platform/linux/module_search.h"

#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "platform/linux/full_path.h"
#include "platform/linux/module_table.h"
#include "platform/linux/text.h"

namespace platform_linux {

namespace {

struct Search {
    std::vector<std::string> dirs;
    std::string systemDir;
    bool flagsTaken = true;
};

// Lives to the end, for threads still loading then.
Search& TheSearch() {
    static auto* search = new Search;
    return *search;
}

// stat follows symbolic links, so a link to a regular file counts; a directory does not.
bool IsFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// For /opt/app/run this gives /opt/app; for /run it gives an empty string, which still joins to
// /name.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

std::vector<std::string> SearchOrder() {
    std::vector<std::string> dirs{DirectoryOf(Executable()->path)};
    for (Module* module : AllModules())
        if (module->kind == Module::Kind::File && module->loads > 0) dirs.push_back(DirectoryOf(module->path));
    dirs.insert(dirs.end(), TheSearch().dirs.begin(), TheSearch().dirs.end());
    if (const char* modulePath = std::getenv("MODULE_PATH")) {
        // Empty entries are skipped: /a::/b yields /a and /b.
        std::string_view rest = modulePath;
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) dirs.emplace_back(dir);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return dirs;
}

}  // namespace

std::string FindModuleFile(std::u16string_view name) {
    std::optional<std::string> utf8 = platform_text::Utf16ToUtf8(name);
    if (!utf8) return std::string();  // no file has a name that is not text
    const std::string& file = *utf8;
    if (file.find('/') != std::string::npos) return IsFile(file) ? FullPathOf(file) : std::string();
    for (const std::string& dir : SearchOrder()) {
        std::string candidate = dir + "/" + file;
        if (IsFile(candidate)) return FullPathOf(candidate);
    }
    return {};
}

std::string FindSystemModuleFile(std::u16string_view name) {
    std::optional<std::string> utf8 = platform_text::Utf16ToUtf8(name);
    const std::string& dir = TheSearch().systemDir;
    if (!utf8 || dir.empty()) return {};
    // Load sends names with a slash to FindModuleFile, so this one is bare.
    std::string candidate = dir + "/" + *utf8;
    return IsFile(candidate) ? FullPathOf(candidate) : std::string();
}

void AddSearchDir(std::string dir) { TheSearch().dirs.push_back(std::move(dir)); }

void SetSystemDir(std::string dir) { TheSearch().systemDir = std::move(dir); }

const std::string& SystemDir() { return TheSearch().systemDir; }

void SetSearchFlagsTaken(bool taken) { TheSearch().flagsTaken = taken; }

bool SearchFlagsTaken() { return TheSearch().flagsTaken; }

// A fresh Search also turns flagsTaken back on.
void ResetSearch() { TheSearch() = Search(); }

}  // namespace platform_linux
