/*
 * Holds the effect's lock for the length of a stream and passes single buffers through the effect
 * while it is held.
 */
#include "tools/apo-host/locked_stream.h"

#include <algorithm>

LockedStream::LockedStream(IAudioProcessingObjectConfiguration* config, APO_CONNECTION_DESCRIPTOR* in,
                           APO_CONNECTION_DESCRIPTOR* out)
    : config_(config) {
    // When this throws, the destructor does not run, so a refused lock is not followed by an
    // unlock.
    HRESULT hr = config_->LockForProcess(1, &in, 1, &out);
    if (FAILED(hr)) throw ToolError("the effect refuses to lock the stream: " + HresultText(hr));
}

LockedStream::~LockedStream() {
    if (config_) config_->UnlockForProcess();
}

void LockedStream::Unlock() {
    // `config_` is cleared before the result is looked at, so the destructor does not unlock again
    // even when this throws.
    HRESULT hr = std::exchange(config_, nullptr)->UnlockForProcess();
    if (FAILED(hr)) throw ToolError("the effect refuses to unlock the stream: " + HresultText(hr));
}

void ProcessBuffer(IAudioProcessingObjectRT* rt, float* in, float* out, UINT32 frames, UINT32 channels) {
    APO_CONNECTION_PROPERTY inBuffer{UINT_PTR(in), frames, BUFFER_VALID, APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_PROPERTY outBuffer{UINT_PTR(out), 0, BUFFER_INVALID, APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_PROPERTY* inputs[] = {&inBuffer};
    APO_CONNECTION_PROPERTY* outputs[] = {&outBuffer};
    rt->APOProcess(1, inputs, 1, outputs);
    // Any flag but BUFFER_VALID, BUFFER_SILENT included, zeroes the whole output.
    if (outBuffer.u32BufferFlags != BUFFER_VALID) std::fill_n(out, size_t(frames) * channels, 0.0f);
}
