/*
 * Lets mmio read and write a file through a handle that is already open, and words names and
 * system errors for the tools. OpenMmio prints the handle in hex as the file name; on opening,
 * FileProcedure reads it back and keeps it in adwInfo, where FileOf finds it for each later read,
 * write and seek. The procedure moves lDiskOffset along with the file position.
 */
#include "tools/apo-host/windows_file.h"

#include <cstdio>
#include <cstdlib>

#include "tools/common/path_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

std::wstring WideName(const std::string& path, const char* verb) {
    return WideText(path, std::string("cannot ") + verb + " " + PathText(path) + ": the name is not UTF-8");
}

std::string SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the text, so it goes back with LocalFree once copied. On failure the
    // length is 0, and the error's number is given instead.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text ? text : L"", length);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) wide.pop_back();
    if (wide.empty()) return "system error " + std::to_string(code);
    return NarrowText(wide);
}

namespace {

// adwInfo[0] and [1] hold the handle, which a 64-bit build does not fit in one DWORD.
HANDLE FileOf(const MMIOINFO* info) {
    return reinterpret_cast<HANDLE>(uintptr_t(info->adwInfo[0]) | uintptr_t(uint64_t(info->adwInfo[1]) << 32));
}

// The I/O procedure: the handle comes in the name, written by OpenMmio.
LRESULT CALLBACK FileProcedure(LPSTR data, UINT message, LPARAM first, LPARAM second) {
    MMIOINFO* info = reinterpret_cast<MMIOINFO*>(data);
    switch (message) {
    case MMIOM_OPEN: {
        uint64_t handle = std::strtoull(reinterpret_cast<const char*>(first), nullptr, 16);
        info->adwInfo[0] = DWORD(handle);
        info->adwInfo[1] = DWORD(handle >> 32);
        info->lDiskOffset = 0;
        return MMSYSERR_NOERROR;
    }
    // The handle is left open: closing it stays with the caller of OpenMmio.
    case MMIOM_CLOSE:
        return MMSYSERR_NOERROR;
    case MMIOM_READ: {
        DWORD got = 0;
        if (!ReadFile(FileOf(info), reinterpret_cast<void*>(first), DWORD(second), &got, nullptr)) return -1;
        info->lDiskOffset += LONG(got);
        return LRESULT(got);
    }
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH: {
        DWORD put = 0;
        if (!WriteFile(FileOf(info), reinterpret_cast<const void*>(first), DWORD(second), &put, nullptr)) return -1;
        info->lDiskOffset += LONG(put);
        return LRESULT(put);
    }
    case MMIOM_SEEK: {
        LARGE_INTEGER distance, position;
        distance.QuadPart = LONG(first);
        DWORD origin = second == SEEK_CUR ? FILE_CURRENT : second == SEEK_END ? FILE_END : FILE_BEGIN;
        // A position past kLargestMmioFile fails, as mmio takes its offsets as a LONG.
        if (!SetFilePointerEx(FileOf(info), distance, &position, origin) ||
            uint64_t(position.QuadPart) > kLargestMmioFile)
            return -1;
        info->lDiskOffset = LONG(position.QuadPart);
        return LRESULT(position.QuadPart);
    }
    default:
        return 0;
    }
}

}  // namespace

HMMIO OpenMmio(HANDLE file, DWORD flags) {
    char name[32];
    // A 64-bit handle takes at most 16 hex digits, so 32 bytes hold it; 0x1A4 becomes "1a4".
    std::snprintf(name, sizeof(name), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(file)));
    MMIOINFO info{};
    info.pIOProc = FileProcedure;
    return mmioOpenA(name, &info, flags);
}
