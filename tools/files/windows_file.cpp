#include "tools/files/windows_file.h"

#include <cstdio>
#include <cstdlib>

#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/system_library.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"

std::wstring WideName(const std::string& path, const char* verb) {
    return WideText(path, std::string("cannot ") + verb + " " + PathText(path) + ": the name is not UTF-8");
}

namespace {

template <typename Function>
Function Winmm(const char* name) {
    auto function = SystemFunction<Function>(L"winmm.dll", name);
    if (!function)
        throw ToolError("cannot load winmm.dll, which reads and writes WAV files, from the system folder: " +
                        Win32ErrorText(GetLastError()));
    return function;
}

MmioFunctions LoadMmio() {
    return MmioFunctions{
        Winmm<decltype(&mmioOpenA)>("mmioOpenA"),    Winmm<decltype(&mmioClose)>("mmioClose"),
        Winmm<decltype(&mmioRead)>("mmioRead"),      Winmm<decltype(&mmioWrite)>("mmioWrite"),
        Winmm<decltype(&mmioSeek)>("mmioSeek"),      Winmm<decltype(&mmioDescend)>("mmioDescend"),
        Winmm<decltype(&mmioAscend)>("mmioAscend"),  Winmm<decltype(&mmioCreateChunk)>("mmioCreateChunk"),
        Winmm<decltype(&mmioGetInfo)>("mmioGetInfo")};
}

// adwInfo[0] and [1] hold the handle, which a 64-bit build does not fit in one DWORD; [2] the error
// of the file operation that last failed.
HANDLE FileOf(const MMIOINFO* info) {
    return reinterpret_cast<HANDLE>(uintptr_t(info->adwInfo[0]) | uintptr_t(uint64_t(info->adwInfo[1]) << 32));
}

LRESULT Failed(MMIOINFO* info, DWORD error) {
    info->adwInfo[2] = error;
    return -1;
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
    case MMIOM_CLOSE:
        return MMSYSERR_NOERROR;
    case MMIOM_READ: {
        DWORD got = 0;
        if (!ReadFile(FileOf(info), reinterpret_cast<void*>(first), DWORD(second), &got, nullptr))
            return Failed(info, GetLastError());
        info->lDiskOffset += LONG(got);
        return LRESULT(got);
    }
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH: {
        // A short write succeeds (a disk filling up takes what fits): the rest is written again, so
        // that the write which fails says why.
        const char* next = reinterpret_cast<const char*>(first);
        for (DWORD left = DWORD(second); left > 0;) {
            DWORD put = 0;
            if (!WriteFile(FileOf(info), next, left, &put, nullptr)) return Failed(info, GetLastError());
            if (put == 0) return Failed(info, ERROR_WRITE_FAULT);
            info->lDiskOffset += LONG(put);
            next += put;
            left -= put;
        }
        return second;
    }
    case MMIOM_SEEK: {
        LARGE_INTEGER distance, position;
        distance.QuadPart = LONG(first);
        DWORD origin = second == SEEK_CUR ? FILE_CURRENT : second == SEEK_END ? FILE_END : FILE_BEGIN;
        if (!SetFilePointerEx(FileOf(info), distance, &position, origin)) return Failed(info, GetLastError());
        if (uint64_t(position.QuadPart) > kLargestMmioFile) return Failed(info, ERROR_FILE_TOO_LARGE);
        info->lDiskOffset = LONG(position.QuadPart);
        return LRESULT(position.QuadPart);
    }
    default:
        return 0;
    }
}

}  // namespace

const MmioFunctions& Mmio() {
    static const MmioFunctions functions = LoadMmio();
    return functions;
}

HMMIO OpenMmio(HANDLE file, DWORD flags) {
    char name[32];
    std::snprintf(name, sizeof(name), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(file)));
    MMIOINFO info{};
    info.pIOProc = FileProcedure;
    return Mmio().open(name, &info, flags);
}

std::string MmioFailureText(HMMIO mmio) {
    MMIOINFO info{};
    if (Mmio().getInfo(mmio, &info, 0) != MMSYSERR_NOERROR || info.adwInfo[2] == ERROR_SUCCESS)
        return "mmio refused it";
    return Win32ErrorText(info.adwInfo[2]);
}
