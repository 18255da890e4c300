// One whole stream through COM, as the audio engine drives it: Initialize against the test's
// endpoint, enumerator and inner APO, a lock, 1.6 s of 10 ms buffers on a real-time thread of
// its own, the unlock, and the release of everything until the module is unloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/windows/com/class_registration.h"
#include "tests/windows/com/com_slot.h"
#include "tests/windows/com/effect_ids.h"
#include "tests/windows/com/fake_endpoint.h"
#include "tests/windows/com/fake_inner_apo.h"
#include "tests/windows/com/module_watch.h"
#include "tests/windows/com/test_media_type.h"

namespace {

// The numbers hang together: 480 frames at 48,000 per second are 10 ms, and 160 such buffers are
// 76,800 frames or 1.6 s. The bounds on the number of spectra at the end of the test rest on that
// length, so change them together.
constexpr DWORD kRate = 48000;
constexpr UINT32 kChannels = 2;
constexpr UINT32 kFrames = 480;  // 10 ms
constexpr int kBuffers = 160;
// Goes both into the system-effects store and, behind a prefix, into the enumerator's device id,
// so the two fakes describe the same endpoint.
const wchar_t kEndpointGuid[] = L"{3C1E8F1A-0C9B-4A52-9F0E-6B7D2A41C5E3}";

// Two sines, one per channel, continuous over the whole stream.
std::vector<float> Signal() {
    // Interleaved stereo, 160 * 480 * 2 = 153,600 samples. The cast comes first so that the
    // product is computed as size_t.
    std::vector<float> samples(size_t(kBuffers) * kFrames * kChannels);
    for (size_t frame = 0; frame < samples.size() / kChannels; ++frame) {
        // Time runs from the start of the stream, not of a buffer, so the phase carries on across
        // buffer borders.
        const double t = double(frame) / kRate;
        // The channels differ in frequency and level, so swapped or mixed channels would fail the
        // comparison with the input.
        samples[frame * 2] = float(0.5 * std::sin(2 * 3.141592653589793 * 1000 * t));
        samples[frame * 2 + 1] = float(0.25 * std::sin(2 * 3.141592653589793 * 3000 * t));
    }
    return samples;
}

// An empty vector also counts as all zero, so the test checks the size of each blob separately.
bool AllZero(const std::vector<BYTE>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0; });
}

// Failures are counted on the real-time thread and judged by the test after the join, so no
// assertion runs between buffers. The join also makes the plain ints safe to read.
struct StreamResult {
    int mismatchedBuffers = 0;
    int badFrameCounts = 0;
};

// The real-time side: one APOProcess per 10 ms buffer, output compared with input.
StreamResult RunBuffers(IAudioProcessingObjectRT* rt, float* input, float* output) {
    // Built before the loop, so the sines cost no time between buffers.
    const std::vector<float> signal = Signal();
    StreamResult result;
    for (int b = 0; b < kBuffers; ++b) {
        // Buffer b starts 960 samples after the one before it: b = 2 begins at sample 1920, which
        // is frame 960.
        const float* source = signal.data() + size_t(b) * kFrames * kChannels;
        std::memcpy(input, source, kFrames * kChannels * sizeof(float));
        // Wipes the output of the previous round. As a float the pattern is about -4.3e8, far
        // outside the signal, so a buffer left unwritten cannot match.
        std::memset(output, 0xCD, kFrames * kChannels * sizeof(float));
        APO_CONNECTION_PROPERTY in{reinterpret_cast<UINT_PTR>(input), kFrames, BUFFER_VALID, 0};
        // Starts as invalid with 0 frames. The later check for 480 frames and BUFFER_VALID
        // therefore passes only if APOProcess has set both.
        APO_CONNECTION_PROPERTY out{reinterpret_cast<UINT_PTR>(output), 0, BUFFER_INVALID, 0};
        APO_CONNECTION_PROPERTY* inputs[] = {&in};
        APO_CONNECTION_PROPERTY* outputs[] = {&out};
        rt->APOProcess(1, inputs, 1, outputs);
        // Compares bits, with no tolerance, and against the source signal rather than the input
        // buffer, so a change made to the input in place would not hide a difference.
        if (std::memcmp(output, source, kFrames * kChannels * sizeof(float)) != 0) ++result.mismatchedBuffers;
        if (out.u32ValidFrameCount != kFrames || out.u32BufferFlags != BUFFER_VALID) ++result.badFrameCounts;
        // Keeps the stream near real time. Without the pause the 160 calls would finish early and
        // leave too little time for records spaced about 200 ms apart.
        Sleep(10);
    }
    return result;
}

}  // namespace

TEST(Stream, ProcessesBitExactlyAndPublishesSpectraUntilTheZeroRecord) {
    // The fakes are declared outside the inner block because they must outlive the effect that
    // uses them. Their counts are checked once the effect is gone.
    FakeStore systemEffectsStore(kEndpointGuid);
    FakeStore endpointStore;
    FakeDevice device(&endpointStore);
    FakeEnumerator enumerator(std::wstring(L"{0.0.1.00000000}.") + kEndpointGuid, &device);
    FakeInnerApo innerApo;
    // Both classes have to be registered before Initialize, during which the effect creates one
    // object of each through COM.
    RegisteredClass enumeratorClass(CLSID_MMDeviceEnumerator, static_cast<IMMDeviceEnumerator*>(&enumerator));
    RegisteredClass innerApoClass(CLSID_InnerApo, static_cast<IAudioProcessingObject*>(&innerApo));
    ASSERT_EQ(S_OK, enumeratorClass.Result());
    ASSERT_EQ(S_OK, innerApoClass.Result());

    std::vector<float> input(kFrames * kChannels), output(kFrames * kChannels);
    ComRef<TestMediaType> format(TestMediaType::Create(FloatFormat(kChannels, kRate)));
    StreamResult result;
    {
        // The references end with this block, which has to close before the test waits for the
        // module to unload.
        ComRef<IAudioProcessingObject> apo;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                         VoidSlot(apo)));
        ComRef<IAudioProcessingObjectRT> rt;
        ComRef<IAudioProcessingObjectConfiguration> config;
        ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectRT, VoidSlot(rt)));
        ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, VoidSlot(config)));

        APOInitSystemEffects init{};
        // The structure states its own size, which must agree with the size passed to Initialize.
        // The inner APO is expected to receive that same size.
        init.APOInit.cbSize = sizeof(init);
        init.APOInit.clsid = CLSID_CROVUVIVAZA;
        init.pAPOEndpointProperties = &endpointStore;
        init.pAPOSystemEffectsProperties = &systemEffectsStore;
        ASSERT_EQ(S_OK, apo->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init)));
        EXPECT_EQ(1u, enumeratorClass.Creations());
        EXPECT_EQ(1u, innerApoClass.Creations());
        EXPECT_EQ(sizeof(init), innerApo.InitializedWith());
        EXPECT_EQ(1, enumerator.Clients());
        // Read and write access is expected because the spectra are stored in the endpoint's
        // property store.
        EXPECT_EQ(DWORD(STGM_READWRITE), device.LastAccess());

        // Both connections share one media type and allow up to 480 frames, the size of each
        // buffer that RunBuffers passes.
        APO_CONNECTION_DESCRIPTOR in{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, reinterpret_cast<UINT_PTR>(input.data()),
                                     kFrames, format.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR out{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, reinterpret_cast<UINT_PTR>(output.data()),
                                      kFrames, format.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR* inputs[] = {&in};
        APO_CONNECTION_DESCRIPTOR* outputs[] = {&out};
        ASSERT_EQ(S_OK, config->LockForProcess(1, inputs, 1, outputs));
        EXPECT_GT(innerApo.FormatQueries(), 0u) << "the inner APO is asked first";
        EXPECT_EQ(1u, innerApo.Locks());

        // The thread borrows rt and both buffers without a reference of its own. It is joined
        // before the unlock, so no APOProcess call can overlap UnlockForProcess or the release.
        std::thread realTime([&] { result = RunBuffers(rt.get(), input.data(), output.data()); });
        realTime.join();

        EXPECT_EQ(S_OK, config->UnlockForProcess());
        EXPECT_EQ(1u, innerApo.Unlocks());
    }
    EXPECT_TRUE(FreeModuleWithin5s()) << "the module stays loaded after everything was released";

    EXPECT_EQ(0, result.mismatchedBuffers);
    EXPECT_EQ(0, result.badFrameCounts);
    // One call per buffer, so 160: each buffer went through the inner APO as well.
    EXPECT_EQ(unsigned(kBuffers), innerApo.Processed());
    EXPECT_EQ(0, enumerator.Clients()) << "the notification client is unregistered";
    EXPECT_EQ(1u, endpointStore.References());
    EXPECT_EQ(1u, systemEffectsStore.References());
    EXPECT_EQ(1u, innerApo.References());
    // The media type was created with a count of 1, so 1 here means that the lock left no
    // reference behind.
    EXPECT_EQ(1u, format->References());
    EXPECT_EQ(0u, endpointStore.Commits());

    // Read only after the wait for the unload, when the effect has had its chance to write the
    // last record.
    const std::vector<StoredValue> stored = endpointStore.Stored();
    // At least one spectrum and the zero record. The check also keeps back() and end() - 1 below
    // valid.
    ASSERT_GE(stored.size(), 2u);
    for (const StoredValue& value : stored) {
        EXPECT_TRUE(IsEqualGUID(PKEY_SpectrumData.fmtid, value.key.fmtid) && value.key.pid == PKEY_SpectrumData.pid);
        EXPECT_EQ(VT_BLOB, value.vt);
        EXPECT_EQ(kSpectrumRecordBytes, value.blob.size());
    }
    EXPECT_TRUE(AllZero(stored.back().blob)) << "the zero record is the last one";

    // A record about every 200 ms over the 1.6 s: never sooner than the wait allows.
    const std::vector<StoredValue> spectra(stored.begin(), stored.end() - 1);
    // 1.6 s at 200 ms gives about 8 records. The range of 4 to 9 leaves room for a slow machine
    // and for one record at the edge.
    EXPECT_GE(spectra.size(), 4u);
    EXPECT_LE(spectra.size(), 9u);
    for (const StoredValue& value : spectra) EXPECT_FALSE(AllZero(value.blob)) << "a spectrum of the sines";
    // The limit lies 50 ms under the nominal 200 ms to allow for timer jitter. The loop starts at
    // 1 because each record is compared with the one before it.
    for (size_t i = 1; i < spectra.size(); ++i) EXPECT_GE(spectra[i].tickMs - spectra[i - 1].tickMs, 150u);
}
