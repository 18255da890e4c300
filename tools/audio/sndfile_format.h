// The container and encoding the Linux host writes its audio in.
#pragma once

#include <string>

#include "platform/types.h"

// The libsndfile format for the file name's extension, with the most faithful encoding it takes:
// float keeps every sample exact. `frames` is the length to be written, 0 when not known. A WAV
// that would outgrow its 32-bit sizes, or might, is RF64; AIFF and AU, which have no such
// variant, refuse. ToolError when no format fits.
int AudioFileFormat(const std::string& path, UINT32 rate, UINT32 channels, uint64_t frames);
