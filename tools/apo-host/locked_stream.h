// The effect's side of a stream as the engine holds it: its interfaces, the lock held on every way
// out, and one buffer handed through APOProcess.
#pragma once

#include <string>

#include "platform/apo.h"
#include "platform/com_ref.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

template <typename T>
ComRef<T> QueryEffect(IUnknown* object, REFIID iid, const char* name) {
    ComRef<T> result;
    HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(result.Out()));
    if (FAILED(hr)) throw ToolError(std::string("the effect lacks ") + name + ": " + HresultText(hr));
    return result;
}

// Unlocks on every way out, so that a failure mid-stream still stops the analysis thread.
class LockedStream {
public:
    LockedStream(IAudioProcessingObjectConfiguration* config, APO_CONNECTION_DESCRIPTOR* in,
                 APO_CONNECTION_DESCRIPTOR* out);
    LockedStream(const LockedStream&) = delete;
    LockedStream& operator=(const LockedStream&) = delete;
    ~LockedStream();
    void Unlock();

private:
    IAudioProcessingObjectConfiguration* config_;
};

// `frames` frames of `in` through APOProcess into `out`: the buffers the stream was locked with, or
// for a connection locked as external the buffer of this call; an output the effect leaves invalid
// is silence. Allocates nothing.
void ProcessBuffer(IAudioProcessingObjectRT* rt, float* in, float* out, UINT32 frames, UINT32 channels);
