#include "tools/apo-host/pending_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "tools/apo-host/windows_file.h"
#include "tools/common/path_text.h"
#include "tools/common/tool_error.h"

namespace {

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

}  // namespace

struct PendingFile::State {
    std::wstring target;
    std::wstring temp;  // empty once committed
    HANDLE file = INVALID_HANDLE_VALUE;
};

PendingFile::PendingFile(std::string target) : target_(std::move(target)), state_(std::make_unique<State>()) {
    state_->target = WideName(target_, "write");
    DWORD attributes = GetFileAttributesW(state_->target.c_str());
    std::string links;
    if (attributes != INVALID_FILE_ATTRIBUTES)
        if (const char* refused = Refused(state_->target, attributes, links)) throw CannotWrite(target_, refused);
    // Beside the target, so that the move at the end is a rename within one volume.
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring temp = state_->target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(attempt) + L".partial";
        state_->file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (state_->file != INVALID_HANDLE_VALUE) {
            state_->temp = std::move(temp);
            return;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) throw CannotWrite(target_, SystemErrorText(error));
    }
}

PendingFile::~PendingFile() {
    if (state_->file != INVALID_HANDLE_VALUE) CloseHandle(state_->file);
    if (!state_->temp.empty()) DeleteFileW(state_->temp.c_str());
}

intptr_t PendingFile::NativeFile() const { return reinterpret_cast<intptr_t>(state_->file); }

void PendingFile::Write(const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        DWORD put = 0;
        DWORD part = DWORD(std::min<size_t>(size, 1u << 30));
        if (!WriteFile(state_->file, next, part, &put, nullptr))
            throw CannotWrite(target_, SystemErrorText(GetLastError()));
        next += put;
        size -= put;
    }
}

void PendingFile::Commit() {
    // On the disk before the name moves, so that a crash leaves the old file or the whole new one.
    bool flushed = FlushFileBuffers(state_->file);
    DWORD error = flushed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(std::exchange(state_->file, INVALID_HANDLE_VALUE));
    if (flushed &&
        !MoveFileExW(state_->temp.c_str(), state_->target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS) throw CannotWrite(target_, SystemErrorText(error));
    state_->temp.clear();
}
