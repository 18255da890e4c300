// Format negotiation as the audio engine does it: the stream's own format is offered for input
// and output, and a suggestion is taken when the effect makes one.
#pragma once

#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/audio/stream_format.h"

struct NegotiatedFormats {
    ComRef<IAudioMediaType> input;
    ComRef<IAudioMediaType> output;
    std::string asked;        // the stream's own format
    std::string agreedInput;  // with the query's result, e.g. "... (suggested by the effect)"
    std::string agreedOutput;
};

// ToolError when the effect refuses, or suggests what the host cannot convert to: another rate
// or channel count (the host does not resample), or samples other than 32-bit float.
NegotiatedFormats NegotiateFormats(IAudioProcessingObject* effect, const StreamFormat& stream);
