/*
 * Tests locking and unlocking an APO: the order in which LockForProcess checks its arguments, what
 * it caches from the connection formats and what a failure leaves behind. LockCall builds a valid
 * call with one input and one output, a case then changes part of it, and the counters in TestApo
 * tell how far the call got. Further tests call BuffersOverlap and CheckConnectionFormat directly,
 * in states that are hard to reach through a whole lock call.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "apo/effect_registration.h"
#include "platform/controls.h"
#include "tests/apo/test_apo.h"
#include "tests/apo/test_formats.h"

namespace {

APO_CONNECTION_DESCRIPTOR Descriptor(IAudioMediaType* pFormat, UINT32 u32MaxFrameCount = 480, UINT_PTR pBuffer = 0) {
    return {APO_CONNECTION_BUFFER_TYPE_ALLOCATED, pBuffer, u32MaxFrameCount, pFormat,
            APO_CONNECTION_DESCRIPTOR_SIGNATURE};
}

// The copy keeps the rest of the effect's record, so a case differs from it only in flags and
// input limit.
APO_REG_PROPERTIES RecordWith(APO_FLAG flags, UINT32 u32MaxInputs = 1) {
    APO_REG_PROPERTIES record = EffectRegistration;
    record.Flags = flags;
    record.u32MaxInputConnections = u32MaxInputs;
    return record;
}

// One lock call's arguments, stereo float at 48 kHz on one input and one output unless a case
// changes them.
struct LockCall {
    explicit LockCall(IAudioMediaType* pFormat) : input(Descriptor(pFormat)), output(Descriptor(pFormat)) {}
    // The counts are passed apart from the arrays' real lengths, which lets a case claim 1000
    // inputs while the array holds one.
    HRESULT Run(CApoBase& apo) {
        return apo.LockForProcess(numInputs, nullInputArray ? nullptr : inputs.data(), numOutputs,
                                  nullOutputArray ? nullptr : outputs.data());
    }

    APO_CONNECTION_DESCRIPTOR input;
    APO_CONNECTION_DESCRIPTOR output;
    // Copied from input at construction, so a later change to input does not reach it.
    APO_CONNECTION_DESCRIPTOR secondInput = input;
    // Heap arrays of exactly their length, so that a read past one is caught.
    std::vector<APO_CONNECTION_DESCRIPTOR*> inputs{&input};
    // Like inputs, this points into the object itself, so a copied LockCall would still refer to
    // the original's descriptors.
    std::vector<APO_CONNECTION_DESCRIPTOR*> outputs{&output};
    UINT32 numInputs = 1;
    UINT32 numOutputs = 1;
    bool nullInputArray = false;
    bool nullOutputArray = false;
};

// The members are public because the case functions reach them through a LockForProcess&, which
// protected access from a derived test class does not allow.
class LockForProcess : public FreshLayer, public ::testing::Test {
public:
    MediaTypeRef stereo = MakeMediaType(BytesOf(FloatFormat(2, 48000)));
    MediaTypeRef mono = MakeMediaType(BytesOf(FloatFormat(1, 48000)));
    MediaTypeRef pcm = MakeMediaType(BytesOf(PcmFormat(2, 16, 48000)));
    FakeMediaType unreadable{FloatUncompressed(2, 48000.0f)};
    TestApo apo{&EffectRegistration};
};

TEST_F(LockForProcess, EachStepHasItsResult) {
    unreadable.readResult = E_FAIL;
    struct Case {
        const char* name;
        void (*change)(LockCall&, LockForProcess&);
        HRESULT expected;
    };
    // The codes show where each change is caught. A count of 2 with a null array gives E_POINTER,
    // so the array pointer is looked at before the count; a count of 1000 gives the count error
    // before the array is read past its end. The sides differ: a null or unreadable input format
    // returns its own error, while the same on the output gives APOERR_FORMAT_NOT_SUPPORTED.
    const Case cases[] = {
        {"accepted", [](LockCall&, LockForProcess&) {}, S_OK},
        {"null input array before the count test",
         [](LockCall& c, LockForProcess&) {
             c.numInputs = 2;
             c.nullInputArray = true;
         },
         E_POINTER},
        {"null first input", [](LockCall& c, LockForProcess&) { c.inputs[0] = nullptr; }, E_POINTER},
        {"null output array", [](LockCall& c, LockForProcess&) { c.nullOutputArray = true; }, E_POINTER},
        {"two inputs",
         [](LockCall& c, LockForProcess&) {
             c.inputs.push_back(&c.secondInput);
             c.numInputs = 2;
         },
         APOERR_NUM_CONNECTIONS_INVALID},
        {"count beyond the array", [](LockCall& c, LockForProcess&) { c.numInputs = 1000; },
         APOERR_NUM_CONNECTIONS_INVALID},
        {"no input", [](LockCall& c, LockForProcess&) { c.numInputs = 0; }, APOERR_NUM_CONNECTIONS_INVALID},
        {"no output", [](LockCall& c, LockForProcess&) { c.numOutputs = 0; }, APOERR_NUM_CONNECTIONS_INVALID},
        {"null first input format", [](LockCall& c, LockForProcess&) { c.input.pFormat = nullptr; }, E_POINTER},
        {"input format unreadable", [](LockCall& c, LockForProcess& t) { c.input.pFormat = &t.unreadable; }, E_FAIL},
        {"output of another channel count", [](LockCall& c, LockForProcess& t) { c.output.pFormat = t.mono.get(); },
         APOERR_FORMAT_NOT_SUPPORTED},
        {"integer input", [](LockCall& c, LockForProcess& t) { c.input.pFormat = t.pcm.get(); },
         APOERR_FORMAT_NOT_SUPPORTED},
        {"null output format", [](LockCall& c, LockForProcess&) { c.output.pFormat = nullptr; },
         APOERR_FORMAT_NOT_SUPPORTED},
        {"output format unreadable", [](LockCall& c, LockForProcess& t) { c.output.pFormat = &t.unreadable; },
         APOERR_FORMAT_NOT_SUPPORTED},
        {"wrong input signature", [](LockCall& c, LockForProcess&) { c.input.u32Signature = 0; }, E_INVALIDARG},
        {"wrong output signature", [](LockCall& c, LockForProcess&) { c.output.u32Signature = 1; }, E_INVALIDARG},
        {"481 input frames against 480", [](LockCall& c, LockForProcess&) { c.input.u32MaxFrameCount = 481; },
         APOERR_INVALID_OUTPUT_MAXFRAMECOUNT},
        {"480 input frames against 481", [](LockCall& c, LockForProcess&) { c.output.u32MaxFrameCount = 481; }, S_OK},
        {"hook fails", [](LockCall&, LockForProcess& t) { t.apo.hookResult = E_FAIL; }, E_FAIL},
        {"hook succeeds with S_FALSE", [](LockCall&, LockForProcess& t) { t.apo.hookResult = S_FALSE; }, S_FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One apo serves all rows, so the lock and hook result of the row before have to be
        // undone, or the next call could end in APOERR_APO_LOCKED.
        apo.bLocked = false;
        apo.hookResult = S_OK;
        LockCall call(stereo.get());
        c.change(call, *this);
        const unsigned long long locksBefore = layer::ThisThreadCounts().locks;
        EXPECT_EQ(call.Run(apo), c.expected);
        // csLock is entered on every path, the earliest refusals included.
        EXPECT_EQ(layer::ThisThreadCounts().locks - locksBefore, 1u);
        // SUCCEEDED rather than == S_OK, because a hook that returns S_FALSE still leaves the APO
        // locked.
        EXPECT_EQ(apo.bLocked, SUCCEEDED(c.expected));
    }
}

TEST_F(LockForProcess, LaterNullDescriptorIsRefusedOnceTheCountFits) {
    // The limit of 2 lets the count pass; with a limit of 1 the same call would fail on the count
    // instead.
    const APO_REG_PROPERTIES record = RecordWith(APO_FLAG_DEFAULT, 2);
    TestApo twoInputs(&record);
    LockCall call(stereo.get());
    call.inputs.push_back(nullptr);
    call.numInputs = 2;
    EXPECT_EQ(call.Run(twoInputs), E_POINTER);
    EXPECT_EQ(twoInputs.outputQueries, 0);
}

TEST_F(LockForProcess, WrongSignatureIsFoundOnlyAfterThePairwiseQueries) {
    LockCall call(stereo.get());
    call.input.u32Signature = 0;
    EXPECT_EQ(call.Run(apo), E_INVALIDARG);
    // One input and one output make one pair, asked once in each direction. The zero hook count
    // puts the signature test between the queries and the hook.
    EXPECT_EQ(apo.outputQueries, 1);
    EXPECT_EQ(apo.inputQueries, 1);
    EXPECT_EQ(apo.hookCalls, 0);
}

TEST_F(LockForProcess, WhatTheFirstConnectionCachedSurvivesALaterFailure) {
    LockCall call(mono.get());
    // 481 input frames against the output's 480 fail after the first connection has been read. By
    // then the mono values are cached, 1 channel and 4 bytes for 32 bits, and the failing path
    // does not clear them.
    call.input.u32MaxFrameCount = 481;
    EXPECT_EQ(call.Run(apo), APOERR_INVALID_OUTPUT_MAXFRAMECOUNT);
    EXPECT_EQ(apo.GetLockedSamplesPerFrame(), 1u);
    EXPECT_EQ(apo.GetLockedBytesPerContainer(), 4u);
    EXPECT_EQ(apo.u32LockedValidBits, 32u);
    EXPECT_EQ(apo.fLockedFramesPerSecond, 48000.0f);
}

TEST_F(LockForProcess, TheFlagsSelectWhatIsCached) {
    struct Case {
        APO_FLAG flags;
        UINT32 samples;
        UINT32 bytes;
        FLOAT rate;
    };
    // A field whose flag is missing stays at 0, so a zero in the cache means not recorded.
    const Case cases[] = {
        {APO_FLAG_NONE, 0, 0, 0.0f},
        {APO_FLAG_SAMPLESPERFRAME_MUST_MATCH, 2, 0, 0.0f},
        {APO_FLAG_BITSPERSAMPLE_MUST_MATCH, 0, 4, 0.0f},
        {APO_FLAG_FRAMESPERSECOND_MUST_MATCH, 0, 0, 48000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const APO_REG_PROPERTIES record = RecordWith(c.flags);
        TestApo flagged(&record);
        LockCall call(stereo.get());
        EXPECT_EQ(call.Run(flagged), S_OK);
        EXPECT_EQ(flagged.GetLockedSamplesPerFrame(), c.samples);
        EXPECT_EQ(flagged.GetLockedBytesPerContainer(), c.bytes);
        EXPECT_EQ(flagged.fLockedFramesPerSecond, c.rate);
    }
}

TEST_F(LockForProcess, SecondLockIsRefusedAndKeepsTheFirstCache) {
    LockCall first(stereo.get());
    ASSERT_EQ(first.Run(apo), S_OK);
    // Mono differs from the cached stereo, so a second lock that overwrote the cache would show 1
    // channel instead of 2.
    LockCall second(mono.get());
    EXPECT_EQ(second.Run(apo), APOERR_APO_LOCKED);
    EXPECT_TRUE(apo.bLocked);
    EXPECT_EQ(apo.GetLockedSamplesPerFrame(), 2u);
    EXPECT_EQ(apo.hookCalls, 1);
}

TEST_F(LockForProcess, UnlockInBothStatesKeepsTheCache) {
    EXPECT_EQ(apo.UnlockForProcess(), APOERR_ALREADY_UNLOCKED);
    LockCall call(stereo.get());
    ASSERT_EQ(call.Run(apo), S_OK);
    EXPECT_EQ(apo.UnlockForProcess(), S_OK);
    EXPECT_FALSE(apo.bLocked);
    EXPECT_EQ(apo.UnlockForProcess(), APOERR_ALREADY_UNLOCKED);
    // Unlocking leaves the channel count readable; the next successful lock replaces it, here from
    // 2 to 1.
    EXPECT_EQ(apo.GetLockedSamplesPerFrame(), 2u);
    LockCall again(mono.get());
    EXPECT_EQ(again.Run(apo), S_OK);
    EXPECT_EQ(apo.GetLockedSamplesPerFrame(), 1u);
}

TEST_F(LockForProcess, InputChannelCountReportsTheLockedStreamOnceInitialized) {
    apo.bInitialized = true;
    LockCall call(stereo.get());
    ASSERT_EQ(call.Run(apo), S_OK);
    UINT32 u32Count = 0;
    EXPECT_EQ(apo.GetInputChannelCount(&u32Count), S_OK);
    EXPECT_EQ(u32Count, 2u);
}

TEST_F(LockForProcess, EveryFormatTheQueriesHandBackIsReleased) {
    FakeMediaType input{FloatUncompressed(2, 48000.0f)};
    FakeMediaType output{FloatUncompressed(2, 48000.0f)};
    FakeMediaType otherRate{FloatUncompressed(2, 44100.0f)};
    struct Case {
        const char* name;
        FakeMediaType* pOutput;
        HRESULT expected;
    };
    // An accepted format comes back with an added reference, which the lock has to release or refs
    // would stay above 1. 44100 Hz against 48000 Hz draws a suggestion instead, which the lock
    // treats as a refusal.
    const Case cases[] = {
        {"accepted as requested", &output, S_OK},
        {"suggestion made", &otherRate, APOERR_FORMAT_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apo.bLocked = false;
        LockCall call(&input);
        call.output.pFormat = c.pOutput;
        EXPECT_EQ(call.Run(apo), c.expected);
        EXPECT_EQ(input.refs, 1);
        EXPECT_EQ(c.pOutput->refs, 1);
    }
}

TEST_F(LockForProcess, OverlappingBuffersAreRefusedWhenNotInPlace) {
    // Without the rate flag, so that an output shorter than the input reaches the overlap test.
    const APO_REG_PROPERTIES record =
        RecordWith(APO_FLAG(APO_FLAG_SAMPLESPERFRAME_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH));
    // Stereo float: 8 bytes a frame, so 480 frames from 0x10000 end at 0x10F00.
    struct Case {
        const char* name;
        UINT_PTR inputBuffer;
        UINT_PTR outputBuffer;
        UINT32 outputFrames;
        HRESULT expected;
    };
    // Ranges are half-open, so touching ends do not overlap: 480 frames from 0xF100 end at
    // 0x10000, where the input starts. Each side uses its own frame count: 1000 frames from 0xF000
    // are 8000 bytes and end at 0x10F40, past the input's end, while 100 frames from 0x10100 end
    // at 0x10420, inside it. An address of 0 on either side means there is nothing to compare.
    const Case cases[] = {
        {"same buffer", 0x10000, 0x10000, 480, APOERR_BUFFERS_OVERLAP},
        {"output starts inside", 0x10000, 0x10800, 480, APOERR_BUFFERS_OVERLAP},
        {"output ends inside", 0x10000, 0xF800, 480, APOERR_BUFFERS_OVERLAP},
        {"output contains input", 0x10000, 0xF000, 1000, APOERR_BUFFERS_OVERLAP},
        {"input contains output", 0x10000, 0x10100, 100, APOERR_BUFFERS_OVERLAP},
        {"output starts where input ends", 0x10000, 0x10F00, 480, S_OK},
        {"output ends where input starts", 0x10000, 0x10000 - 0xF00, 480, S_OK},
        {"no input buffer", 0, 0x10000, 480, S_OK},
        {"no output buffer", 0x10000, 0, 480, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per row starts unlocked, so an accepted row cannot make the next one fail.
        TestApo copying(&record);
        LockCall call(stereo.get());
        call.input.pBuffer = c.inputBuffer;
        call.output.pBuffer = c.outputBuffer;
        call.output.u32MaxFrameCount = c.outputFrames;
        EXPECT_EQ(call.Run(copying), c.expected);
    }
}

TEST_F(LockForProcess, InPlaceRecordNeverTestsOverlap) {
    LockCall call(stereo.get());
    // The same addresses give APOERR_BUFFERS_OVERLAP in the table above; here the effect's own
    // record allows in-place work.
    call.input.pBuffer = 0x10000;
    call.output.pBuffer = 0x10000;
    EXPECT_EQ(call.Run(apo), S_OK);
}

TEST_F(LockForProcess, OverlapWalkStopsAtAnUnreadableFormat) {
    unreadable.readResult = E_FAIL;
    LockCall call(stereo.get());
    call.input.pBuffer = 0x10000;
    call.output.pBuffer = 0x10000;
    // Called directly, because LockForProcess refuses an unreadable or null output format before
    // the overlap test. This first call proves that the buffers overlap, so the later false
    // answers come from the format alone.
    EXPECT_TRUE(apo.BuffersOverlap(1, call.inputs.data(), 1, call.outputs.data()));
    // Without a readable format there is no frame size to turn frames into bytes, and the answer
    // is false rather than an error.
    call.output.pFormat = &unreadable;
    EXPECT_FALSE(apo.BuffersOverlap(1, call.inputs.data(), 1, call.outputs.data()));
    call.output.pFormat = nullptr;
    EXPECT_FALSE(apo.BuffersOverlap(1, call.inputs.data(), 1, call.outputs.data()));
}

TEST_F(LockForProcess, ConnectionFormatMustMatchTheCacheInEveryFlaggedField) {
    const FLOAT nan = std::numeric_limits<FLOAT>::quiet_NaN();
    struct Case {
        const char* name;
        UNCOMPRESSEDAUDIOFORMAT format;
        FLOAT cachedRate;
        HRESULT expected;
    };
    // The rate must compare equal, so NaN fails even against a cached NaN. Type and mask are left
    // out of the comparison: PCM with mask 3 passes. The container row pairs 3 bytes with 32 valid
    // bits so that container size is the only difference.
    const Case cases[] = {
        {"same", FloatUncompressed(2, 48000.0f), 48000.0f, S_OK},
        {"other channel count", FloatUncompressed(1, 48000.0f), 48000.0f, APOERR_INVALID_CONNECTION_FORMAT},
        {"other valid bits", Uncompressed(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 2, 4, 24, 48000.0f), 48000.0f,
         APOERR_INVALID_CONNECTION_FORMAT},
        {"other container", Uncompressed(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 2, 3, 32, 48000.0f), 48000.0f,
         APOERR_INVALID_CONNECTION_FORMAT},
        {"other rate", FloatUncompressed(2, 44100.0f), 48000.0f, APOERR_INVALID_CONNECTION_FORMAT},
        {"NaN rate", FloatUncompressed(2, nan), 48000.0f, APOERR_INVALID_CONNECTION_FORMAT},
        {"NaN against NaN", FloatUncompressed(2, nan), nan, APOERR_INVALID_CONNECTION_FORMAT},
        {"other type and mask", Uncompressed(KSDATAFORMAT_SUBTYPE_PCM, 2, 4, 32, 48000.0f, 3), 48000.0f, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling the cache by hand spares a lock call and allows a NaN rate in it.
        apo.u32LockedSamplesPerFrame = 2;
        apo.u32LockedBytesPerContainer = 4;
        apo.u32LockedValidBits = 32;
        apo.fLockedFramesPerSecond = c.cachedRate;
        EXPECT_EQ(apo.CheckConnectionFormat(c.format), c.expected);
    }
}

}  // namespace
