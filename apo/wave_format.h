// Validity rules for wave formats. Every function reads only the 18-byte header and the cbSize
// bytes after it, which the caller has checked are there.
#pragma once

#include "platform/apo.h"

// {00000000-0000-0010-8000-00AA00389B71} with the tag in the low 16 bits of Data1.
GUID TagDerivedFormatGuid(WORD wFormatTag);

// The format's tag, or for an extensible format the tag its SubFormat carries (0 when it
// carries none).
WORD GetEffectiveFormatTag(const WAVEFORMATEX* pFormat);

bool IsValidPcmFormat(const WAVEFORMATEX* pFormat);
bool IsValidFloatFormat(const WAVEFORMATEX* pFormat);
bool IsValidExtensibleFormat(const WAVEFORMATEX* pFormat);
bool IsValidWaveFormat(const WAVEFORMATEX* pFormat);
