// Format negotiation through COM, with media types of the client's own: the effect answers from
// its base rule (no inner APO without Initialize), and a lock validates real connections.
#include <gtest/gtest.h>

#include "tests/windows/com/com_slot.h"
#include "tests/windows/com/effect_ids.h"
#include "tests/windows/com/test_media_type.h"

namespace {

// The test parameter: the same table must hold for both directions of the negotiation.
enum class Side { Input, Output };

HRESULT Ask(IAudioProcessingObject* apo, Side side, IAudioMediaType* opposite, IAudioMediaType* requested,
            IAudioMediaType** supported) {
    return side == Side::Input ? apo->IsInputFormatSupported(opposite, requested, supported)
                               : apo->IsOutputFormatSupported(opposite, requested, supported);
}

// Without hasOpposite the opposite format is ignored and a null pointer is passed. The suggested
// values are read only when the result is S_FALSE.
struct FormatCase {
    const char* name;
    bool hasOpposite;
    WAVEFORMATEX opposite;
    WAVEFORMATEX requested;
    HRESULT result;
    WORD suggestedChannels;  // for S_FALSE
    DWORD suggestedRate;
};

// With no opposite, a PCM request keeps its channels and rate and changes only to float. With one,
// the opposite wins: a request for 1 channel at 44100 against 2 at 48000 is answered with 2 at
// 48000. A PCM opposite is refused even though the request itself is float.
const FormatCase kCases[] = {
    {"float stereo accepted", false, {}, FloatFormat(2, 48000), S_OK, 0, 0},
    {"pcm16 suggested as float", false, {}, Pcm16Format(2, 44100), S_FALSE, 2, 44100},
    {"opposite pcm16 refused", true, Pcm16Format(2, 48000), FloatFormat(2, 48000), APOERR_FORMAT_NOT_SUPPORTED, 0, 0},
    {"opposite decides channels and rate", true, FloatFormat(2, 48000), FloatFormat(1, 44100), S_FALSE, 2, 48000},
    {"same as opposite accepted", true, FloatFormat(2, 96000), FloatFormat(2, 96000), S_OK, 0, 0},
};

class FormatQuery : public testing::TestWithParam<Side> {
protected:
    // Each test gets a new effect that is never initialized. A failed assertion here keeps the
    // test body from running with a null apo.
    void SetUp() override {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                         VoidSlot(apo)));
    }
    ComRef<IAudioProcessingObject> apo;
};

}  // namespace

TEST_P(FormatQuery, AnswersFromTheBaseRule) {
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ComRef<TestMediaType> requested(TestMediaType::Create(c.requested));
        ComRef<TestMediaType> opposite(c.hasOpposite ? TestMediaType::Create(c.opposite) : nullptr);
        ComRef<IAudioMediaType> supported;
        ASSERT_EQ(c.result, Ask(apo.get(), GetParam(), opposite.get(), requested.get(), supported.Out()));
        if (c.result == S_OK) {
            // Acceptance returns the requested object itself, so its two references are those of
            // requested and supported.
            EXPECT_EQ(static_cast<IAudioMediaType*>(requested.get()), supported.get());
            EXPECT_EQ(2u, requested->References());
        } else if (c.result == S_FALSE) {
            ASSERT_TRUE(supported);
            // A suggestion must be a separate object; the client's request is not to be rewritten.
            EXPECT_NE(static_cast<IAudioMediaType*>(requested.get()), supported.get());
            const WAVEFORMATEX* w = supported->GetAudioFormat();
            ASSERT_NE(nullptr, w);
            EXPECT_EQ(WAVE_FORMAT_IEEE_FLOAT, w->wFormatTag);
            EXPECT_EQ(c.suggestedChannels, w->nChannels);
            EXPECT_EQ(c.suggestedRate, w->nSamplesPerSec);
            EXPECT_EQ(32, w->wBitsPerSample);
            // For 2 channels at 44100 the block is 4 * 2 = 8 bytes and the byte rate 8 * 44100 =
            // 352800.
            EXPECT_EQ(4 * c.suggestedChannels, w->nBlockAlign);
            EXPECT_EQ(4u * c.suggestedChannels * c.suggestedRate, w->nAvgBytesPerSec);
            // Starts as TRUE so that the check below proves the call wrote its answer.
            BOOL compressed = TRUE;
            EXPECT_EQ(S_OK, supported->IsCompressedFormat(&compressed));
            EXPECT_FALSE(compressed);
            // A media type describes itself in two forms; the uncompressed one must agree with the
            // wave format checked above.
            const UNCOMPRESSEDAUDIOFORMAT u = Uncompressed(supported.get());
            EXPECT_EQ(4u, u.dwBytesPerSampleContainer);
            EXPECT_EQ(32u, u.dwValidBitsPerSample);
            EXPECT_EQ(float(c.suggestedRate), u.fFramesPerSecond);
        } else {
            // A refusal must leave no object behind for the client to release.
            EXPECT_FALSE(supported);
        }
    }
}

TEST_P(FormatQuery, NullRequestIsRefused) {
    ComRef<IAudioMediaType> supported;
    // The missing request and the missing result slot are tried separately, so one check cannot
    // hide the other.
    EXPECT_EQ(E_POINTER, Ask(apo.get(), GetParam(), nullptr, nullptr, supported.Out()));
    ComRef<TestMediaType> requested(TestMediaType::Create(FloatFormat(2, 48000)));
    EXPECT_EQ(E_POINTER, Ask(apo.get(), GetParam(), nullptr, requested.get(), nullptr));
}

// Runs every FormatQuery test once per side, under names such as
// BothSides/FormatQuery.NullRequestIsRefused/Input.
INSTANTIATE_TEST_SUITE_P(BothSides, FormatQuery, testing::Values(Side::Input, Side::Output),
                         [](const testing::TestParamInfo<Side>& info) {
                             return info.param == Side::Input ? "Input" : "Output";
                         });

namespace {

struct LockCase {
    const char* name;
    WAVEFORMATEX input;
    WAVEFORMATEX output;
    HRESULT result;
};

// Each refused row departs from the accepted one in a single property of the output, so a failure
// points at the rule that broke.
const LockCase kLockCases[] = {
    {"matching float stereo", FloatFormat(2, 48000), FloatFormat(2, 48000), S_OK},
    {"channel counts differ", FloatFormat(2, 48000), FloatFormat(1, 48000), APOERR_FORMAT_NOT_SUPPORTED},
    {"rates differ", FloatFormat(2, 48000), FloatFormat(2, 44100), APOERR_FORMAT_NOT_SUPPORTED},
    {"integer output", FloatFormat(2, 48000), Pcm16Format(2, 48000), APOERR_FORMAT_NOT_SUPPORTED},
};

}  // namespace

TEST(FormatLock, ValidatesTheConnectionsItIsGiven) {
    for (const LockCase& c : kLockCases) {
        SCOPED_TRACE(c.name);
        // A new instance for each row keeps the lock state of one case out of the next.
        ComRef<IAudioProcessingObjectConfiguration> config;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CROVUVIVAZA, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IAudioProcessingObjectConfiguration, VoidSlot(config)));
        ComRef<TestMediaType> inFormat(TestMediaType::Create(c.input));
        ComRef<TestMediaType> outFormat(TestMediaType::Create(c.output));
        // The frame limit of 480 is 10 ms at 48000 Hz.
        APO_CONNECTION_DESCRIPTOR in{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, 0, 480, inFormat.get(),
                                     APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR out{APO_CONNECTION_BUFFER_TYPE_ALLOCATED, 0, 480, outFormat.get(),
                                      APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR* inputs[] = {&in};
        APO_CONNECTION_DESCRIPTOR* outputs[] = {&out};
        EXPECT_EQ(c.result, config->LockForProcess(1, inputs, 1, outputs));
        // Only a successful lock leaves something to unlock. The second call must be refused in
        // every row, which shows that the first one really ended the lock.
        EXPECT_EQ(c.result == S_OK ? S_OK : APOERR_ALREADY_UNLOCKED, config->UnlockForProcess());
        EXPECT_EQ(APOERR_ALREADY_UNLOCKED, config->UnlockForProcess());
        // The effect is released before the counts are read, so they show what remains after it:
        // the test's own single reference to each format.
        config.Reset();
        EXPECT_EQ(1u, inFormat->References()) << "the effect keeps no reference to a format";
        EXPECT_EQ(1u, outFormat->References());
    }
}
