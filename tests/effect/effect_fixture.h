// The effect's test bench: a fresh layer per test with an endpoint device, a system-effects
// store that names it, the fake engine and inner APO as the test asks, and effect objects made
// through the plain wrapper, counted while they live.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "analysis/spectrum_record.h"
#include "effect/crovuvivaza.h"
#include "platform/controls.h"
#include "tests/fakes/fake_engine.h"
#include "tests/fakes/fake_inner_apo.h"

inline constexpr const WCHAR* kEndpointGuid = WSTR("{3F1C2A44-7B21-4C9E-9D3A-0E5B6C7D8E9F}");
inline constexpr const WCHAR* kEndpointId = WSTR("{0.0.1.00000000}.{3F1C2A44-7B21-4C9E-9D3A-0E5B6C7D8E9F}");

// Instances of the plain wrapper alive now.
struct CountInstances {
    static inline std::atomic<int> live{0};
    static void Lock() { ++live; }
    static void Unlock() { --live; }
};

// The reference count of a COM object, read by an AddRef and a Release.
ULONG RefCountOf(IUnknown* p);

// A string property value that the caller owns and clears.
PROPVARIANT StringValue(const WCHAR* text);

// What an observed store received under PKEY_SpectrumData, in order. One log per store at a time.
class SpectrumLog {
public:
    explicit SpectrumLog(IPropertyStore* store);
    ~SpectrumLog();
    SpectrumLog(const SpectrumLog&) = delete;
    SpectrumLog& operator=(const SpectrumLog&) = delete;

    std::vector<std::vector<BYTE>> Records() const;
    size_t Count() const;

private:
    IPropertyStore* store;
    mutable std::mutex mutex;
    std::vector<std::vector<BYTE>> records;
};

bool IsZeroRecord(const std::vector<BYTE>& record);

// One effect object, held by one reference, with its interfaces.
class Effect {
public:
    Effect();
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Initialize with a record whose system-effects store is `store`.
    HRESULT Initialize(IPropertyStore* store);
    // One input and one output of float at `channels` and `rate`, 480 frames.
    HRESULT Lock(UINT32 channels = 2, FLOAT rate = 48000.0f);
    HRESULT Unlock() { return config->UnlockForProcess(); }
    // Releases the test's reference; the object is gone unless someone else holds one.
    void Release();

    IUnknown* unknown = nullptr;
    IAudioProcessingObject* apo = nullptr;
    IAudioProcessingObjectRT* rt = nullptr;
    IAudioProcessingObjectConfiguration* config = nullptr;
    IMMNotificationClient* notifications = nullptr;
};

// One stereo input and one stereo output connection over buffers of their own, each with
// `spareSamples` past the frames. The input counts up from 1; the output holds kSentinel.
struct Connections {
    static constexpr float kSentinel = -7.0f;

    Connections(UINT32 frames, APO_BUFFER_FLAGS flags, size_t spareSamples = 0);
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    void Process(Effect& effect) { effect.rt->APOProcess(1, ins, 1, outs); }

    std::vector<float> in;
    std::vector<float> out;
    APO_CONNECTION_PROPERTY inConnection{};
    APO_CONNECTION_PROPERTY outConnection{};
    APO_CONNECTION_PROPERTY* ins[1] = {&inConnection};
    APO_CONNECTION_PROPERTY* outs[1] = {&outConnection};
};

class EffectTest : public ::testing::Test {
protected:
    // Engine with its export, the inner APO installed, the endpoint device with its store.
    void SetUp() override;
    void TearDown() override;

    // The system-effects store, naming the endpoint device by its GUID.
    IPropertyStore* SystemEffectsStore() const { return systemEffectsStore; }
    IPropertyStore* EndpointStore() const { return endpointStore; }

    // With the manual clock: n periods, each ending once the thread waits again.
    static void RunPasses(int n);

    IPropertyStore* systemEffectsStore = nullptr;
    IPropertyStore* endpointStore = nullptr;
};
