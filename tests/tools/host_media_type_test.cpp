/*
 * Checks how the host describes an audio stream to an effect. Each test builds media types with
 * CreateHostMediaType and looks at them from outside: the wave header behind GetAudioFormat, the
 * uncompressed format that ReadFormat extracts, and the flags that IsEqual returns. The header and
 * the extracted format are two views of one stream and must agree. No state is shared between the
 * tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "tools/apo-host/host_media_type.h"
#include "tools/common/tool_error.h"

namespace {

struct Case {
    StreamFormat stream;
    WORD tag;
    WORD cbSize;
    WORD blockAlign;
    GUID type;
    // Serves both as the expected DescribeFormat text and as the trace label of a failing case.
    const char* text;
};

TEST(HostMediaType, DescribesTheStreamAsThePlatformRecordsIt) {
    // Two things lead to the extensible tag here: more than two channels, and 24-bit samples even
    // in stereo. Its 22 extra bytes are the 40 of WAVEFORMATEXTENSIBLE less the 18 of
    // WAVEFORMATEX.
    const Case cases[] = {
        {{2, 48000, 16, false}, WAVE_FORMAT_PCM, 0, 4, KSDATAFORMAT_SUBTYPE_PCM, "48000 Hz, 2 ch, 16-bit PCM"},
        {{1, 8000, 8, false}, WAVE_FORMAT_PCM, 0, 1, KSDATAFORMAT_SUBTYPE_PCM, "8000 Hz, 1 ch, 8-bit PCM"},
        {{2, 44100, 32, true},
         WAVE_FORMAT_IEEE_FLOAT,
         0,
         8,
         KSDATAFORMAT_SUBTYPE_IEEE_FLOAT,
         "44100 Hz, 2 ch, 32-bit float"},
        {{2, 96000, 24, false}, WAVE_FORMAT_EXTENSIBLE, 22, 6, KSDATAFORMAT_SUBTYPE_PCM, "96000 Hz, 2 ch, 24-bit PCM"},
        {{6, 48000, 32, true},
         WAVE_FORMAT_EXTENSIBLE,
         22,
         24,
         KSDATAFORMAT_SUBTYPE_IEEE_FLOAT,
         "48000 Hz, 6 ch, 32-bit float"},
        {{1, 48000, 64, true},
         WAVE_FORMAT_IEEE_FLOAT,
         0,
         8,
         KSDATAFORMAT_SUBTYPE_IEEE_FLOAT,
         "48000 Hz, 1 ch, 64-bit float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ComRef<IAudioMediaType> type = CreateHostMediaType(c.stream);
        const WAVEFORMATEX* wave = type->GetAudioFormat();
        EXPECT_EQ(wave->wFormatTag, c.tag);
        EXPECT_EQ(wave->cbSize, c.cbSize);
        EXPECT_EQ(wave->nBlockAlign, c.blockAlign);
        EXPECT_EQ(wave->nAvgBytesPerSec, c.blockAlign * c.stream.rate);
        UNCOMPRESSEDAUDIOFORMAT format = ReadFormat(type.get());
        EXPECT_TRUE(format.guidFormatType == c.type);
        EXPECT_EQ(format.dwSamplesPerFrame, c.stream.channels);
        // Samples are packed, with no padding: 24 bits take 3 bytes, so a stereo frame is 6.
        EXPECT_EQ(format.dwBytesPerSampleContainer, c.stream.bitsPerSample / 8u);
        EXPECT_EQ(format.dwValidBitsPerSample, c.stream.bitsPerSample);
        EXPECT_EQ(format.fFramesPerSecond, float(c.stream.rate));
        EXPECT_EQ(DescribeFormat(format), c.text);
        // Starts as TRUE so that the check below fails if the call leaves it unwritten.
        BOOL compressed = TRUE;
        EXPECT_EQ(type->IsCompressedFormat(&compressed), S_OK);
        EXPECT_FALSE(compressed);
    }
}

TEST(HostMediaType, OnlyThirtyTwoBitFloatAtTheStreamsRateAndChannelsIsAFloatStream) {
    UNCOMPRESSEDAUDIOFORMAT format = ReadFormat(CreateHostMediaType(FloatFormat(2, 48000)).get());
    EXPECT_TRUE(IsFloatStream(format, 2, 48000));
    EXPECT_FALSE(IsFloatStream(format, 1, 48000));
    EXPECT_FALSE(IsFloatStream(format, 2, 44100));
    EXPECT_FALSE(IsFloatStream(ReadFormat(CreateHostMediaType({2, 48000, 32, false}).get()), 2, 48000));
    EXPECT_FALSE(IsFloatStream(ReadFormat(CreateHostMediaType({2, 48000, 64, true}).get()), 2, 48000));
}

TEST(HostMediaType, ComparesLikeThePlatform) {
    ComRef<IAudioMediaType> a = CreateHostMediaType(FloatFormat(2, 48000));
    ComRef<IAudioMediaType> same = CreateHostMediaType(FloatFormat(2, 48000));
    ComRef<IAudioMediaType> otherRate = CreateHostMediaType(FloatFormat(2, 44100));
    ComRef<IAudioMediaType> pcm = CreateHostMediaType({2, 48000, 16, false});
    DWORD flags = 0;
    EXPECT_EQ(a->IsEqual(same.get(), &flags), S_OK);
    // The format type, format data and user data bits (2 + 4 + 8) are all set.
    EXPECT_EQ(flags, 0xEu);
    EXPECT_EQ(a->IsEqual(otherRate.get(), &flags), S_FALSE);
    EXPECT_EQ(flags, DWORD(AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES));
    EXPECT_EQ(a->IsEqual(pcm.get(), &flags), S_FALSE);
    // The previous call left a nonzero value here, so zero shows that the flags are rewritten when
    // even the subtype differs.
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(a->IsEqual(nullptr, &flags), E_INVALIDARG);
    void* unknown = nullptr;
    EXPECT_EQ(a->QueryInterface(IID_IPropertyStore, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
}

TEST(HostMediaType, RefusesStreamsNoWaveFormatCanHold) {
    // The frame size is a 16-bit field, so at 4 bytes a sample 16383 channels (65532 bytes) still
    // fit and one more does not.
    EXPECT_THROW(CreateHostMediaType(FloatFormat(16384, 48000)), ToolError);     // a frame of 65536 bytes
    EXPECT_THROW(CreateHostMediaType(FloatFormat(4096, 400000000)), ToolError);  // bytes per second overflow
    EXPECT_THROW(CreateHostMediaType(FloatFormat(0, 48000)), ToolError);
}

}  // namespace
