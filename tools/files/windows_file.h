// What the host's Windows file seams share: names for Win32, winmm's mmio taken from the system
// folder, and mmio over a file the host opened itself (mmio's own opening takes ANSI names only).
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <string>

// mmio's offsets are 32-bit signed: the largest RIFF file it reads or writes.
constexpr uint64_t kLargestMmioFile = 0x7FFFFFFF;

// winmm's mmio functions, taken once from the system folder's winmm.dll, which is not a known DLL;
// ToolError naming winmm.dll when the system has none.
struct MmioFunctions {
    decltype(&mmioOpenA) open;
    decltype(&mmioClose) close;
    decltype(&mmioRead) read;
    decltype(&mmioWrite) write;
    decltype(&mmioSeek) seek;
    decltype(&mmioDescend) descend;
    decltype(&mmioAscend) ascend;
    decltype(&mmioCreateChunk) createChunk;
    decltype(&mmioGetInfo) getInfo;
};
const MmioFunctions& Mmio();

// The name in UTF-16; ToolError "cannot VERB NAME: the name is not UTF-8".
std::wstring WideName(const std::string& path, const char* verb);
// mmio over `file`, which stays open when the mmio handle closes; `flags` MMIO_READ or MMIO_WRITE.
// Null when mmio refuses.
HMMIO OpenMmio(HANDLE file, DWORD flags);
// Why the last mmio call on a handle of OpenMmio failed: the Win32ErrorText of the file operation
// that failed under it (GetLastError after mmio holds what mmio did since, not that), or "mmio
// refused it" when none did.
std::string MmioFailureText(HMMIO mmio);
