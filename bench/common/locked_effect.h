// The effect as the benchmarks run it: made in process on the platform layer's stand-in, with an
// endpoint and its system-effects store, initialized and locked for 48 kHz stereo float, both
// connections external (their buffers given with each APOProcess) of up to 4096 frames.
#pragma once

#include "platform/apo.h"
#include "platform/mmdevice.h"

// Resets the layer and adds the endpoint; the engine module hidden unless `engine`. The store has
// one reference, the caller's.
IPropertyStore* PrepareLayer(bool engine);

class LockedEffect {
public:
    explicit LockedEffect(IPropertyStore* systemEffects);
    LockedEffect(const LockedEffect&) = delete;
    LockedEffect& operator=(const LockedEffect&) = delete;
    ~LockedEffect();
    HRESULT Unlock();

    IAudioProcessingObject* apo = nullptr;
    IAudioProcessingObjectRT* rt = nullptr;
    IAudioProcessingObjectConfiguration* config = nullptr;
    HRESULT hrLock = E_FAIL;

private:
    bool bLocked = true;
};
