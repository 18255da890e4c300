/*
 * Checks how an APO answers its two format queries: take the requested format as it is, suggest a
 * 32-bit float one, or refuse. A table of requests, optional opposites and expected answers runs
 * through both queries, since they follow one rule. The other tests cover failing reads and
 * allocations, a record without the matching flags, and the overridable ConstrainFormat step.
 * Reference counts are compared throughout, because an accepted request comes back with an added
 * reference, while a suggestion is a new object the caller must release.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "apo/effect_registration.h"
#include "platform/controls.h"
#include "tests/apo/test_apo.h"
#include "tests/apo/test_formats.h"

namespace {

// Ordered comparisons with NaN are false and NaN differs even from itself, so it slips through
// range limits but fails an equality test.
constexpr FLOAT kNaN = std::numeric_limits<FLOAT>::quiet_NaN();

enum class Query { Input, Output };

HRESULT Ask(CApoBase& apo, Query query, IAudioMediaType* pOpposite, IAudioMediaType* pRequested,
            IAudioMediaType** ppSupported) {
    return query == Query::Input ? apo.IsInputFormatSupported(pOpposite, pRequested, ppSupported)
                                 : apo.IsOutputFormatSupported(pOpposite, pRequested, ppSupported);
}

struct NegotiationCase {
    const char* name;
    UNCOMPRESSEDAUDIOFORMAT requested;
    // nullopt makes the test pass a null opposite, so the request is measured against the APO's
    // own limits alone.
    std::optional<UNCOMPRESSEDAUDIOFORMAT> opposite;
    HRESULT expected;
    // For S_FALSE: what the suggestion reports, and the wave format it stores.
    UNCOMPRESSEDAUDIOFORMAT suggestion = {};
    // Its length also fixes which form is stored: 18 bytes for a plain WAVEFORMATEX, 40 for the
    // extensible one with its 22 extra bytes.
    std::vector<BYTE> suggestionBytes = {};
};

UNCOMPRESSEDAUDIOFORMAT Pcm16(DWORD dwSamplesPerFrame, FLOAT fRate) {
    return Uncompressed(KSDATAFORMAT_SUBTYPE_PCM, dwSamplesPerFrame, 2, 16, fRate);
}

std::vector<BYTE> PlainFloatBytes(WORD nChannels, DWORD nSamplesPerSec) {
    return BytesOf(FloatFormat(nChannels, nSamplesPerSec));
}

std::vector<BYTE> ExtensibleFloatBytes(WORD nChannels, DWORD nSamplesPerSec, DWORD dwChannelMask) {
    return BytesOf(ExtensibleFormat(nChannels, 32, 32, nSamplesPerSec, dwChannelMask, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT));
}

// Without an opposite, channels are held to 1 through 4096 and the rate to 10 through 384000 Hz.
// An opposite that would itself have to change is refused. An acceptable one imposes its channel
// count and rate, and the mask drops to 0 where that changes the count, as when one channel with
// mask 0x4 becomes two. In the last rows, 2900 channels * 4 bytes * 352800 Hz is 4092480000 bytes
// a second, and 5 % more is 4297104000, beyond 2^32.
const NegotiationCase kCases[] = {
    {"stereo float is accepted as it is", FloatUncompressed(2, 48000.0f), std::nullopt, S_OK},
    {"16-bit stereo becomes plain stereo float at its rate",
     Pcm16(2, 44100.0f),
     std::nullopt,
     S_FALSE,
     FloatUncompressed(2, 44100.0f),
     // IEEE float, 2 channels, 44100 Hz, 352800 bytes/s, block 8, 32 bits, no extra bytes.
     {0x03, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x20, 0x62, 0x05, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00, 0x00}},
    {"six channels of 24 bits become extensible with their mask",
     Uncompressed(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 6, 4, 24, 48000.0f, 0x3F), std::nullopt, S_FALSE,
     FloatUncompressed(6, 48000.0f, 0x3F), ExtensibleFloatBytes(6, 48000, 0x3F)},
    {"24 valid bits against an opposite become 32", Uncompressed(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 2, 4, 24, 48000.0f),
     FloatUncompressed(2, 48000.0f), S_FALSE, FloatUncompressed(2, 48000.0f), PlainFloatBytes(2, 48000)},
    {"16-bit opposite is refused", FloatUncompressed(2, 48000.0f), Pcm16(2, 48000.0f), APOERR_FORMAT_NOT_SUPPORTED},
    {"opposite below the rate range is refused", FloatUncompressed(2, 48000.0f), FloatUncompressed(2, 5.0f),
     APOERR_FORMAT_NOT_SUPPORTED},
    {"request takes the opposite's channels and rate", FloatUncompressed(1, 44100.0f, 0x4),
     FloatUncompressed(2, 48000.0f, 0x3), S_FALSE, FloatUncompressed(2, 48000.0f, 0), PlainFloatBytes(2, 48000)},
    {"equal channel counts keep the request's mask", FloatUncompressed(2, 48000.0f, 0x600),
     FloatUncompressed(2, 48000.0f, 0x3), S_OK},
    {"no channels become one", FloatUncompressed(0, 48000.0f), std::nullopt, S_FALSE, FloatUncompressed(1, 48000.0f),
     PlainFloatBytes(1, 48000)},
    {"4097 channels become 4096 with the mask kept", FloatUncompressed(4097, 48000.0f, 0x3), std::nullopt, S_FALSE,
     FloatUncompressed(4096, 48000.0f, 0x3), ExtensibleFloatBytes(4096, 48000, 0x3)},
    {"5 Hz becomes 10 Hz", FloatUncompressed(2, 5.0f), std::nullopt, S_FALSE, FloatUncompressed(2, 10.0f),
     PlainFloatBytes(2, 10)},
    {"above 384000 Hz becomes 384000 Hz", FloatUncompressed(2, 384001.0f), std::nullopt, S_FALSE,
     FloatUncompressed(2, 384000.0f), PlainFloatBytes(2, 384000)},
    {"10.5 Hz against 10.5 Hz is accepted", FloatUncompressed(2, 10.5f), FloatUncompressed(2, 10.5f), S_OK},
    {"10.5 Hz survives in the suggestion's override", Pcm16(2, 10.5f), std::nullopt, S_FALSE,
     FloatUncompressed(2, 10.5f), PlainFloatBytes(2, 10)},
    {"a NaN rate is neither raised nor lowered", FloatUncompressed(2, kNaN), std::nullopt, S_OK},
    {"a NaN rate never equals the opposite's NaN", FloatUncompressed(2, kNaN), FloatUncompressed(2, kNaN), S_FALSE,
     FloatUncompressed(2, kNaN), PlainFloatBytes(2, 0x80000000u)},
    // Byte rates just below 2^32, where the upper edge of the 5 % band passes 2^32.
    {"2900 channels at 352800 Hz", Pcm16(2900, 352800.0f), std::nullopt, S_FALSE, FloatUncompressed(2900, 352800.0f),
     ExtensibleFloatBytes(2900, 352800, 0)},
    {"2700 channels at 384000 Hz", Pcm16(2700, 384000.0f), std::nullopt, S_FALSE, FloatUncompressed(2700, 384000.0f),
     ExtensibleFloatBytes(2700, 384000, 0)},
};

// FreshLayer is a base, so it is built before the apo member and torn down after it.
class FormatNegotiation : public FreshLayer, public ::testing::Test {
protected:
    TestApo apo{&EffectRegistration};
};

TEST_F(FormatNegotiation, BothQueriesFollowTheBaseRule) {
    for (const Query query : {Query::Input, Query::Output}) {
        for (const NegotiationCase& c : kCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(query == Query::Input ? "input query" : "output query");
            FakeMediaType requested(c.requested);
            std::optional<FakeMediaType> opposite;
            if (c.opposite) opposite.emplace(*c.opposite);
            IAudioMediaType* pSupported = nullptr;

            // An assertion rather than an expectation, since the branches below use pSupported on
            // the strength of the expected result.
            ASSERT_EQ(Ask(apo, query, opposite ? &*opposite : nullptr, &requested, &pSupported), c.expected);

            if (c.expected == S_OK) {
                // Acceptance hands back the requested object itself, its count going from 1 to 2
                // for the reference the caller now owns.
                EXPECT_EQ(pSupported, &requested);
                EXPECT_EQ(requested.refs, 2);
            } else if (c.expected == S_FALSE) {
                ASSERT_NE(pSupported, nullptr);
                EXPECT_EQ(requested.refs, 1);
                UNCOMPRESSEDAUDIOFORMAT reported;
                // The reported rate can be finer than the stored one: for a 10.5 Hz request the
                // suggestion reports 10.5 while its integer nSamplesPerSec holds 10. Both views
                // are therefore compared.
                ASSERT_EQ(pSupported->GetUncompressedAudioFormat(&reported), S_OK);
                EXPECT_TRUE(SameUncompressed(reported, c.suggestion));
                const WAVEFORMATEX* pWave = pSupported->GetAudioFormat();
                const std::vector<BYTE> stored(reinterpret_cast<const BYTE*>(pWave),
                                               reinterpret_cast<const BYTE*>(pWave) + c.suggestionBytes.size());
                // cbSize counts the bytes after the 18-byte header. A format with the right
                // leading bytes but a longer tail would pass the byte comparison alone.
                EXPECT_EQ(sizeof(WAVEFORMATEX) + pWave->cbSize, c.suggestionBytes.size());
                EXPECT_EQ(stored, c.suggestionBytes);
                BOOL bCompressed = TRUE;
                EXPECT_EQ(pSupported->IsCompressedFormat(&bCompressed), S_OK);
                EXPECT_FALSE(bCompressed);
                // A count of 2 after AddRef shows that the suggestion was handed out with exactly
                // one reference, the caller's.
                EXPECT_EQ(pSupported->AddRef(), 2u);
                EXPECT_EQ(pSupported->Release(), 1u);
            } else {
                EXPECT_EQ(pSupported, nullptr);
            }
            // Gives up the reference gained from either kind of success: an accepted request
            // returns to a count of 1, and a suggestion loses its last reference.
            if (pSupported != nullptr) pSupported->Release();
            EXPECT_EQ(requested.refs, 1);
        }
    }
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(FormatNegotiation, FailuresLeaveNoFormatBehind) {
    // Only compared, never dereferenced: it tells an output pointer that was set to null from one
    // that was left alone.
    IAudioMediaType* const pStale = reinterpret_cast<IAudioMediaType*>(0x10);
    FakeMediaType requested(Pcm16(2, 48000.0f));
    FakeMediaType opposite(FloatUncompressed(2, 48000.0f));
    for (const Query query : {Query::Input, Query::Output}) {
        SCOPED_TRACE(query == Query::Input ? "input query" : "output query");
        IAudioMediaType* pSupported = pStale;
        // A null request is turned away before the output pointer is written, so the stale value
        // is still there, unlike in the later failures.
        EXPECT_EQ(Ask(apo, query, nullptr, nullptr, &pSupported), E_POINTER);
        EXPECT_EQ(pSupported, pStale);
        EXPECT_EQ(Ask(apo, query, nullptr, &requested, nullptr), E_POINTER);

        // A failed read is returned unchanged and the output is cleared. The two formats fail with
        // different codes, so the result shows whose read was reported.
        opposite.readResult = E_FAIL;
        EXPECT_EQ(Ask(apo, query, &opposite, &requested, &pSupported), E_FAIL);
        EXPECT_EQ(pSupported, nullptr);
        opposite.readResult = S_OK;

        requested.readResult = E_UNEXPECTED;
        pSupported = pStale;
        EXPECT_EQ(Ask(apo, query, &opposite, &requested, &pSupported), E_UNEXPECTED);
        EXPECT_EQ(pSupported, nullptr);
        requested.readResult = S_OK;

        // The suggestion's format copy cannot be allocated.
        layer::FailNextTaskAllocs(1);
        // The 16-bit request needs a suggestion, which is what makes this call allocate; a stereo
        // float request would be accepted as it is.
        pSupported = pStale;
        EXPECT_EQ(Ask(apo, query, &opposite, &requested, &pSupported), E_OUTOFMEMORY);
        EXPECT_EQ(pSupported, nullptr);
        EXPECT_EQ(requested.refs, 1);
    }
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(FormatNegotiation, WithoutMatchingFlagsTheOppositeIsOnlyChecked) {
    APO_REG_PROPERTIES record = EffectRegistration;
    // Leaves out the flags for matching channels, sample size and rate, so one channel at 44100 Hz
    // is accepted beside two at 48000 Hz. The table's similar request gets S_FALSE under the full
    // record.
    record.Flags = APO_FLAG_INPLACE;
    TestApo loose(&record);
    FakeMediaType requested(FloatUncompressed(1, 44100.0f));
    FakeMediaType opposite(FloatUncompressed(2, 48000.0f));
    IAudioMediaType* pSupported = nullptr;
    EXPECT_EQ(loose.IsOutputFormatSupported(&opposite, &requested, &pSupported), S_OK);
    EXPECT_EQ(pSupported, &requested);
    pSupported->Release();
}

// Records what the constraint is asked, and answers as scripted.
class ConstrainingApo : public TestApo {
public:
    ConstrainingApo() : TestApo(&EffectRegistration) {}
    // Leaves the format untouched, so a change in the outcome comes from the caller, and notes the
    // rate before answering so that a failing call is recorded too.
    HRESULT STDMETHODCALLTYPE ConstrainFormat(UNCOMPRESSEDAUDIOFORMAT* pFormat, bool bOpposite) override {
        askedRates.push_back(pFormat->fFramesPerSecond);
        askedOpposite.push_back(bOpposite);
        return answer;
    }
    std::vector<FLOAT> askedRates;
    std::vector<bool> askedOpposite;
    HRESULT answer = S_OK;
};

TEST_F(FormatNegotiation, ConstraintSeesTheOppositeFirstAndItsFailureIsReturned) {
    FakeMediaType requested(FloatUncompressed(2, 44100.0f));
    FakeMediaType opposite(FloatUncompressed(2, 48000.0f));
    struct Case {
        HRESULT answer;
        HRESULT expected;
        size_t asked;
    };
    // Anything but S_OK for the opposite ends the query after one call. S_FALSE says the opposite
    // would have to change, which becomes a refusal, while a failure code is passed on.
    const Case cases[] = {
        {S_OK, S_FALSE, 2},  // the rates differ, so the request is still brought in line
        {S_FALSE, APOERR_FORMAT_NOT_SUPPORTED, 1},
        {E_FAIL, E_FAIL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new object for each case starts with empty records, which the size check relies on.
        ConstrainingApo constraining;
        constraining.answer = c.answer;
        IAudioMediaType* pSupported = nullptr;
        EXPECT_EQ(constraining.IsInputFormatSupported(&opposite, &requested, &pSupported), c.expected);
        ASSERT_EQ(constraining.askedRates.size(), c.asked);
        EXPECT_EQ(constraining.askedRates[0], 48000.0f);
        EXPECT_TRUE(constraining.askedOpposite[0]);
        if (c.asked == 2) {
            EXPECT_EQ(constraining.askedRates[1], 44100.0f);
            EXPECT_FALSE(constraining.askedOpposite[1]);
        }
        if (pSupported != nullptr) pSupported->Release();
    }
}

TEST_F(FormatNegotiation, DefaultConstraintAnswersWhetherItChangedAnything) {
    struct Case {
        const char* name;
        UNCOMPRESSEDAUDIOFORMAT format;
        HRESULT expected;
        UNCOMPRESSEDAUDIOFORMAT constrained;
    };
    // Both edges are inclusive. The third row shows the whole correction: 0 channels become 1,
    // 2-byte containers with 16 bits become 4 with 32, and 5 Hz becomes 10, while mask 0x3F is
    // kept.
    const Case cases[] = {
        {"within range", FloatUncompressed(4096, 384000.0f, 0x3), S_OK, FloatUncompressed(4096, 384000.0f, 0x3)},
        {"lowest edges", FloatUncompressed(1, 10.0f), S_OK, FloatUncompressed(1, 10.0f)},
        {"every field but the mask", Uncompressed(KSDATAFORMAT_SUBTYPE_PCM, 0, 2, 16, 5.0f, 0x3F), S_FALSE,
         FloatUncompressed(1, 10.0f, 0x3F)},
        {"only the type", Uncompressed(kFormatGuid55, 2, 4, 32, 48000.0f), S_FALSE, FloatUncompressed(2, 48000.0f)},
        {"NaN rate", FloatUncompressed(2, kNaN), S_OK, FloatUncompressed(2, kNaN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UNCOMPRESSEDAUDIOFORMAT format = c.format;
        EXPECT_EQ(apo.ConstrainFormat(&format, false), c.expected);
        // The NaN row passes only if SameUncompressed counts two NaN rates as the same, which ==
        // would not.
        EXPECT_TRUE(SameUncompressed(format, c.constrained));
    }
}

}  // namespace
