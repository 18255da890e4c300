#include "tools/files/pending_file.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/files/windows_file.h"

namespace {

constexpr size_t kLongestName = 255;  // UTF-16 units in one name of a path

// Why an existing target is not replaced; nothing when it may be. A link or junction would be
// replaced itself, not the file it names, so it is refused rather than followed.
const char* Refused(const std::wstring& target, DWORD attributes, std::string& links) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "it is a symbolic link or a junction: name the file itself";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
    HANDLE file = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;  // the temporary file's creation says why
    BY_HANDLE_FILE_INFORMATION info{};
    bool disk = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!disk) return "it is not a file the host writes";
    if (info.nNumberOfLinks <= 1) return nullptr;
    links = "it has " + std::to_string(info.nNumberOfLinks) +
            " hard links, which replacing it would break; remove it first";
    return links.c_str();
}

// "NAME.PID-N.partial" beside the target, the name cut (never inside a surrogate pair) so that the
// whole fits in one name of a path.
// Where the last name of a path starts.
size_t NameStart(const std::wstring& path) {
    size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

std::wstring TemporaryName(const std::wstring& target, unsigned attempt) {
    std::wstring suffix = L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".partial";
    size_t start = NameStart(target);
    size_t keep = std::min(target.size() - start, kLongestName - suffix.size());
    if (keep > 0 && IS_HIGH_SURROGATE(target[start + keep - 1]) && start + keep < target.size()) --keep;
    return target.substr(0, start + keep) + suffix;
}

// Whether the process `pid` runs: one that cannot be opened is gone, unless another user's.
bool Runs(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

// The temporaries of this target that a run left when it ended between keeping its file and
// moving it (the one moment a temporary outlives its process): "NAME.PID-N.partial" whose PID is
// gone.
void RemoveLeftovers(const std::wstring& target) {
    std::wstring own = TemporaryName(target, 0);
    size_t prefix = own.find_last_of(L'.', own.size() - sizeof(".partial"));
    std::wstring folder = target.substr(0, NameStart(target));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((own.substr(0, prefix) + L".*.partial").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = folder + found.cFileName;
        unsigned long pid = 0, attempt = 0;
        wchar_t rest[16] = {};
        if (name.size() <= prefix || swscanf(name.c_str() + prefix, L".%lu-%lu%15ls", &pid, &attempt, rest) != 3 ||
            std::wstring(rest) != L".partial")
            continue;
        if (!Runs(DWORD(pid))) DeleteFileW(name.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

// The temporary is opened delete-on-close, so that the system removes it when the process dies
// however it ends (Wine applies it on kill -9 too; a delete disposition set later it does not).
// That cannot be undone: the file is kept by a second name, a hard link, made when it is whole.
struct PendingFile::State {
    std::wstring target;
    std::wstring temp;
    std::wstring kept;  // the whole file's second name, once prepared
    HANDLE file = INVALID_HANDLE_VALUE;
    bool committed = false;
};

PendingFile::PendingFile(std::string target) : target_(std::move(target)), state_(std::make_unique<State>()) {
    state_->target = WideName(target_, "write");
    DWORD attributes = GetFileAttributesW(state_->target.c_str());
    std::string links;
    if (attributes != INVALID_FILE_ATTRIBUTES)
        if (const char* refused = Refused(state_->target, attributes, links)) throw CannotWrite(target_, refused);
    RemoveLeftovers(state_->target);
    // Beside the target, so that the move at the end is a rename within one volume.
    for (unsigned attempt = 0;; ++attempt) {
        state_->temp = TemporaryName(state_->target, attempt);
        state_->file = CreateFileW(state_->temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (state_->file != INVALID_HANDLE_VALUE) return;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) throw CannotWrite(target_, Win32ErrorText(error));
    }
}

PendingFile::~PendingFile() {
    if (state_->file != INVALID_HANDLE_VALUE) CloseHandle(state_->file);
    if (!state_->kept.empty() && !state_->committed) DeleteFileW(state_->kept.c_str());
}

intptr_t PendingFile::NativeFile() const { return reinterpret_cast<intptr_t>(state_->file); }

void PendingFile::Write(const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        DWORD put = 0;
        DWORD part = DWORD(std::min<size_t>(size, 1u << 30));
        if (!WriteFile(state_->file, next, part, &put, nullptr))
            throw CannotWrite(target_, Win32ErrorText(GetLastError()));
        next += put;
        size -= put;
    }
}

void PendingFile::Prepare() {
    State& s = *state_;
    DWORD attributes = GetFileAttributesW(s.target.c_str());
    std::string links;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (const char* refused = Refused(s.target, attributes, links)) throw CannotWrite(target_, refused);
        if (attributes & FILE_ATTRIBUTE_READONLY) throw CannotWrite(target_, "it is read-only");
        // Opened for deletion, as the move will: a file in use or one the user may not remove says so now.
        HANDLE old = CreateFileW(s.target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
        if (old == INVALID_HANDLE_VALUE) throw CannotWrite(target_, Win32ErrorText(GetLastError()));
        CloseHandle(old);
    }
    if (!s.kept.empty()) return;
    // On the disk before the name moves, so that a crash leaves the old file or the whole new one.
    if (!FlushFileBuffers(s.file)) throw CannotWrite(target_, Win32ErrorText(GetLastError()));
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring kept = TemporaryName(s.target, attempt);
        if (CreateHardLinkW(kept.c_str(), s.temp.c_str(), nullptr)) {
            s.kept = std::move(kept);
            break;
        }
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS || attempt == 100) throw CannotWrite(target_, Win32ErrorText(error));
    }
    CloseHandle(std::exchange(s.file, INVALID_HANDLE_VALUE));
}

void PendingFile::Commit() {
    Prepare();
    if (!MoveFileExW(state_->kept.c_str(), state_->target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw CannotWrite(target_, Win32ErrorText(GetLastError()));
    state_->committed = true;
}
