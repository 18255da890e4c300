// The host's own IAudioMediaType, for the format of the stream it reads.
#pragma once

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/audio/stream_format.h"

// A new object with one reference; ToolError when the format does not fit a wave format.
ComRef<IAudioMediaType> CreateHostMediaType(const StreamFormat& format);

// The format of any media type, read through GetUncompressedAudioFormat; ToolError on failure.
UNCOMPRESSEDAUDIOFORMAT ReadFormat(IAudioMediaType* type);
