/*
 * Checks the media type objects made by CreateApoMediaType from wave format bytes and by
 * CreateApoMediaTypeFromUncompressed from an uncompressed description. Most tests run a table of
 * named cases: each entry builds its input, makes an object, calls one method and compares both
 * the result code and what was written through the out pointers. Out variables are filled
 * beforehand with values that no case expects, so a missing write shows up. Creation takes its
 * memory from the platform layer, whose count of live task allocations, reset for each test, shows
 * whether a refusal or a last release left something behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "apo/apo_media_type.h"
#include "platform/controls.h"
#include "tests/apo/test_formats.h"

namespace {

// Equals nothing, itself included, so checks on a rate that may be NaN need std::isnan beside the
// plain comparison.
constexpr FLOAT kNaN = std::numeric_limits<FLOAT>::quiet_NaN();
constexpr GUID kUnknownGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// Takes the format by value, so one base record can serve many table entries without being
// altered. BytesOf runs after the change because it sizes its result from cbSize: raising cbSize
// from 0 to 4 on a plain header gives 22 bytes with four zeros at the end, and lowering it from 22
// to 10 on an extensible one cuts 40 bytes to 28.
template <typename Format, typename Change>
std::vector<BYTE> Changed(Format format, Change change) {
    change(format);
    return BytesOf(format);
}

// Google Test builds a new fixture for each test, so the layer is reset each time and allocation
// counts can be compared with absolute numbers such as 0 and 1.
class MediaType : public FreshLayer, public ::testing::Test {};

TEST_F(MediaType, CreatedWithOneReferenceAndFreedByTheLastRelease) {
    // A raw pointer, because the test gives up the last reference itself; a MediaTypeRef would
    // release it once more at the end of the scope.
    IAudioMediaType* pMediaType = nullptr;
    const WAVEFORMATEX format = FloatFormat(2, 48000);
    ASSERT_EQ(CreateApoMediaType(&format, sizeof(format), 0.0f, &pMediaType), S_OK);
    EXPECT_EQ(pMediaType->AddRef(), 2u);
    EXPECT_EQ(pMediaType->Release(), 1u);
    // One reference is left here, so the object must still be alive; a single live allocation is
    // expected for the object and its format together.
    EXPECT_EQ(layer::LiveTaskAllocs(), 1);
    EXPECT_EQ(pMediaType->Release(), 0u);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

TEST_F(MediaType, QueryInterface) {
    MediaTypeRef mediaType = MakeMediaType(BytesOf(FloatFormat(2, 48000)));
    struct Case {
        const char* name;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"media type", IID_IAudioMediaType, S_OK},
        {"unknown", IID_IUnknown, S_OK},
        {"other", IID_IClassFactory, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* pv = reinterpret_cast<void*>(0x10);
        EXPECT_EQ(mediaType->QueryInterface(c.iid, &pv), c.expected);
        // Both accepted interfaces must yield the very pointer the object is held by, and a
        // refused one must overwrite the 0x10 marker with null.
        EXPECT_EQ(pv, c.expected == S_OK ? static_cast<void*>(mediaType.get()) : nullptr);
        if (pv != nullptr) {
            // A successful query adds a reference. Giving it back must leave 1, the one that
            // mediaType owns and releases itself.
            EXPECT_EQ(mediaType->Release(), 1u);
        }
    }
    EXPECT_EQ(mediaType->QueryInterface(IID_IAudioMediaType, nullptr), E_INVALIDARG);
}

// The expected codes are not uniform: a null argument gives E_INVALIDARG in most calls, but
// E_POINTER in GetUncompressedAudioFormat and for a null source in
// CreateApoMediaTypeFromUncompressed. With a null source the out pointer is still valid and has to
// be cleared.
TEST_F(MediaType, NullOutPointers) {
    MediaTypeRef mediaType = MakeMediaType(BytesOf(FloatFormat(2, 48000)));
    DWORD dwFlags = 0;
    EXPECT_EQ(mediaType->IsCompressedFormat(nullptr), E_INVALIDARG);
    EXPECT_EQ(mediaType->IsEqual(nullptr, &dwFlags), E_INVALIDARG);
    EXPECT_EQ(mediaType->IsEqual(mediaType.get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(mediaType->GetUncompressedAudioFormat(nullptr), E_POINTER);
    const WAVEFORMATEX format = FloatFormat(2, 48000);
    EXPECT_EQ(CreateApoMediaType(&format, sizeof(format), 0.0f, nullptr), E_INVALIDARG);
    IAudioMediaType* pMediaType = reinterpret_cast<IAudioMediaType*>(0x10);
    EXPECT_EQ(CreateApoMediaTypeFromUncompressed(nullptr, &pMediaType), E_POINTER);
    EXPECT_EQ(pMediaType, nullptr);
}

TEST_F(MediaType, CreationFailuresLeaveNothingBehind) {
    const WAVEFORMATEX format = FloatFormat(2, 48000);
    IAudioMediaType* pMediaType = reinterpret_cast<IAudioMediaType*>(0x10);
    // Armed directly before the creation under test, so that the one failure hits that call and
    // not an earlier allocation.
    layer::FailNextTaskAllocs(1);
    EXPECT_EQ(CreateApoMediaType(&format, sizeof(format), 0.0f, &pMediaType), E_OUTOFMEMORY);
    EXPECT_EQ(pMediaType, nullptr);

    // The marker is set again because the first failure has already cleared the pointer; without
    // this the next null check would pass even if nothing were written.
    pMediaType = reinterpret_cast<IAudioMediaType*>(0x10);
    EXPECT_EQ(CreateApoMediaType(nullptr, 18, 0.0f, &pMediaType), E_INVALIDARG);
    EXPECT_EQ(pMediaType, nullptr);
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

// Every size is what the caller says lies behind the pointer; the bytes are handed over in a
// heap block of exactly that size, so that a read beyond it is caught.
TEST_F(MediaType, SetWaveFormatAcceptsOrRefusesWithinTheGivenSize) {
    // The band reaches five percent to either side of the exact rate of 4 * 44100 = 176400: 176400
    // * 0.95 = 167580 and 176400 * 1.05 = 185220. Both edges are accepted, and one byte beyond
    // either is refused.
    const WAVEFORMATEX pcm = PcmFormat(2, 16, 44100);  // 176400 bytes/s, band 167580 to 185220
    // Six 32-bit containers make a block of 24 bytes. The 24 valid bits fit the container, while
    // the 33 set in a later case do not.
    const WAVEFORMATEXTENSIBLE extensibleFloat = ExtensibleFormat(6, 32, 24, 48000, 0x3F,
                                                                  KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        size_t size;
        HRESULT expected;
    };
    // The two cases near 2^32 have byte rates that fit 32 bits but an upper band edge that does
    // not. Float: 2900 * 4 * 352800 = 4092480000, and five percent more is 4297104000, above
    // 4294967296. Extensible PCM: 2700 * 4 * 384000 = 4147200000, and five percent more is
    // 4354560000. Computing the edge in 32 bits would wrap it and refuse valid formats.
    const Case cases[] = {
        {"PCM", BytesOf(pcm), 18, S_OK},
        {"PCM announcing more bytes than given", Changed(pcm, [](WAVEFORMATEX& f) { f.cbSize = 4; }), 18, E_INVALIDARG},
        {"PCM with its announced bytes", Changed(pcm, [](WAVEFORMATEX& f) { f.cbSize = 4; }), 22, S_OK},
        {"shorter than a header", BytesOf(pcm), 17, E_INVALIDARG},
        {"empty", BytesOf(pcm), 0, E_INVALIDARG},
        {"PCM without channels", Changed(pcm, [](WAVEFORMATEX& f) { f.nChannels = 0; }), 18, E_INVALIDARG},
        {"PCM of 12 bits", Changed(pcm, [](WAVEFORMATEX& f) { f.wBitsPerSample = 12; }), 18, E_INVALIDARG},
        {"PCM with a wrong block", Changed(pcm, [](WAVEFORMATEX& f) { f.nBlockAlign = 3; }), 18, E_INVALIDARG},
        {"PCM at the band's low edge", Changed(pcm, [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 167580; }), 18, S_OK},
        {"PCM below the band", Changed(pcm, [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 167579; }), 18, E_INVALIDARG},
        {"PCM at the band's high edge", Changed(pcm, [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 185220; }), 18, S_OK},
        {"PCM above the band", Changed(pcm, [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 185221; }), 18, E_INVALIDARG},
        {"8-bit mono PCM", BytesOf(PcmFormat(1, 8, 8000)), 18, S_OK},
        {"float", BytesOf(FloatFormat(2, 48000)), 18, S_OK},
        {"64-bit float",
         Changed(FloatFormat(2, 48000),
                 [](WAVEFORMATEX& f) {
                     // All three fields move together, since the block must be 2 * 8 = 16 bytes
                     // and the byte rate 16 * 48000 = 768000 for the format to agree with itself.
                     f.wBitsPerSample = 64;
                     f.nBlockAlign = 16;
                     f.nAvgBytesPerSec = 768000;
                 }),
         18, S_OK},
        {"16-bit float", Changed(FloatFormat(2, 48000), [](WAVEFORMATEX& f) { f.wBitsPerSample = 16; }), 18,
         E_INVALIDARG},
        {"float near 2^32 bytes a second", BytesOf(FloatFormat(2900, 352800)), 18, S_OK},
        {"extensible float", BytesOf(extensibleFloat), 40, S_OK},
        {"extensible with more valid bits than the container",
         Changed(extensibleFloat, [](WAVEFORMATEXTENSIBLE& f) { f.Samples.wValidBitsPerSample = 33; }), 40,
         E_INVALIDARG},
        {"extensible float with a wrong block",
         Changed(extensibleFloat, [](WAVEFORMATEXTENSIBLE& f) { f.Format.nBlockAlign = 4; }), 40, E_INVALIDARG},
        {"extensible PCM near 2^32 bytes a second",
         BytesOf(ExtensibleFormat(2700, 32, 32, 384000, 0, KSDATAFORMAT_SUBTYPE_PCM)), 40, S_OK},
        {"extensible of an unknown kind with any fields",
         Changed(ExtensibleFormat(0, 0, 0, 1, 0, kUnknownGuid),
                 [](WAVEFORMATEXTENSIBLE& f) { f.Format.nAvgBytesPerSec = 5; }),
         40, S_OK},
        {"extensible announcing more bytes than given", BytesOf(extensibleFloat), 30, E_INVALIDARG},
        {"extensible too short for its SubFormat",
         Changed(extensibleFloat, [](WAVEFORMATEXTENSIBLE& f) { f.Format.cbSize = 10; }), 28, E_INVALIDARG},
        {"another tag with its extra bytes",
         Changed(FloatFormat(1, 8000),
                 [](WAVEFORMATEX& f) {
                     // A block of 1 contradicts mono 32-bit samples, which need 4 bytes, yet
                     // success is expected: the block check made for PCM and float does not apply
                     // to this tag.
                     f.wFormatTag = 0x55;
                     f.nBlockAlign = 1;
                 }),
         18, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the record to the claimed size, for instance 40 bytes to 30, so the header can
        // announce more than the block holds.
        std::vector<BYTE> given(c.size);
        std::copy_n(c.bytes.begin(), std::min(c.size, c.bytes.size()), given.begin());
        IAudioMediaType* pMediaType = reinterpret_cast<IAudioMediaType*>(0x10);
        EXPECT_EQ(
            CreateApoMediaType(reinterpret_cast<const WAVEFORMATEX*>(given.data()), UINT32(c.size), 0.0f, &pMediaType),
            c.expected);
        if (c.expected != S_OK) {
            EXPECT_EQ(pMediaType, nullptr);
        }
        // Accepted objects are released here, so the count after the loop covers the whole table,
        // refusals and successes alike.
        if (pMediaType != nullptr) pMediaType->Release();
    }
    EXPECT_EQ(layer::LiveTaskAllocs(), 0);
}

// Extra bytes behind a PCM header are accepted on input but not kept: 22 bytes go in, and the
// stored cbSize is 0.
TEST_F(MediaType, PcmIsStoredAsItsBareHeader) {
    WAVEFORMATEX pcm = PcmFormat(2, 16, 44100);
    pcm.cbSize = 4;
    std::vector<BYTE> bytes = BytesOf(pcm);
    MediaTypeRef mediaType = MakeMediaType(bytes);
    const WAVEFORMATEX* pStored = mediaType->GetAudioFormat();
    EXPECT_EQ(pStored->cbSize, 0);
    // Compares the 16 bytes before cbSize, the one header field that is meant to differ from the
    // input.
    EXPECT_EQ(std::memcmp(pStored, bytes.data(), offsetof(WAVEFORMATEX, cbSize)), 0);
    // A second call must return the same address, so a caller can keep the pointer while it holds
    // the object.
    EXPECT_EQ(mediaType->GetAudioFormat(), pStored);
}

TEST_F(MediaType, CompressedUnlessAKnownUncompressedKind) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        BOOL compressed;
    };
    // Tag 0 counts as uncompressed. Tag 0x55 counts as compressed in both of its forms, as a plain
    // tag and as a SubFormat whose first field is 0x55.
    const Case cases[] = {
        {"PCM", BytesOf(PcmFormat(2, 16, 44100)), FALSE},
        {"float", BytesOf(FloatFormat(2, 48000)), FALSE},
        {"tag 0", Changed(FloatFormat(2, 48000), [](WAVEFORMATEX& f) { f.wFormatTag = 0; }), FALSE},
        {"extensible PCM", BytesOf(ExtensibleFormat(2, 16, 16, 44100, 3, KSDATAFORMAT_SUBTYPE_PCM)), FALSE},
        {"extensible float", BytesOf(ExtensibleFormat(2, 32, 32, 44100, 3, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)), FALSE},
        {"extensible of another tag", BytesOf(ExtensibleFormat(2, 16, 16, 44100, 3, kFormatGuid55)), TRUE},
        {"another tag", Changed(FloatFormat(2, 48000), [](WAVEFORMATEX& f) { f.wFormatTag = 0x55; }), TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTypeRef mediaType = MakeMediaType(c.bytes);
        // Neither TRUE nor FALSE, so the comparison fails if the method returns S_OK without
        // writing.
        BOOL bCompressed = 7;
        EXPECT_EQ(mediaType->IsCompressedFormat(&bCompressed), S_OK);
        EXPECT_EQ(bCompressed, c.compressed);
    }
}

TEST_F(MediaType, UncompressedFormatFromTheStoredFormatAndOverride) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        FLOAT fOverride;
        UNCOMPRESSEDAUDIOFORMAT expected;
    };
    // A plain tag is reported as a GUID with the tag in its first field, and the container size
    // follows from the bits, 16 / 8 = 2 bytes. An extensible format supplies its own valid bits
    // and mask. An override replaces the stored rate unless it compares equal to zero: NaN does
    // not and is reported, while -0.0 does and leaves 48000. The rate 0x80000000 must come out as
    // 2147483648, not as a negative number.
    const Case cases[] = {
        {"PCM", BytesOf(PcmFormat(2, 16, 44100)), 0.0f, Uncompressed(KSDATAFORMAT_SUBTYPE_PCM, 2, 2, 16, 44100.0f)},
        {"another tag", Changed(FloatFormat(1, 8000), [](WAVEFORMATEX& f) { f.wFormatTag = 0x55; }), 0.0f,
         Uncompressed(kFormatGuid55, 1, 4, 32, 8000.0f)},
        {"extensible", BytesOf(ExtensibleFormat(6, 32, 24, 48000, 0x3F, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)), 0.0f,
         Uncompressed(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 6, 4, 24, 48000.0f, 0x3F)},
        {"rate as an unsigned number", BytesOf(FloatFormat(2, 0x80000000u)), 0.0f, FloatUncompressed(2, 2147483648.0f)},
        {"fractional override", BytesOf(FloatFormat(2, 10)), 10.5f, FloatUncompressed(2, 10.5f)},
        {"NaN override", BytesOf(FloatFormat(2, 48000)), kNaN, FloatUncompressed(2, kNaN)},
        {"negative zero is no override", BytesOf(FloatFormat(2, 48000)), -0.0f, FloatUncompressed(2, 48000.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTypeRef mediaType = MakeMediaType(c.bytes, c.fOverride);
        UNCOMPRESSEDAUDIOFORMAT reported;
        // Filled with a pattern because every field is compared afterwards; one left unwritten
        // would then differ from the expected value.
        std::memset(&reported, 0xCC, sizeof(reported));
        EXPECT_EQ(mediaType->GetUncompressedAudioFormat(&reported), S_OK);
        EXPECT_TRUE(SameUncompressed(reported, c.expected));
    }
}

TEST_F(MediaType, IsEqualOfAnObjectWithItself) {
    MediaTypeRef mediaType = MakeMediaType(BytesOf(FloatFormat(2, 48000)));
    DWORD dwFlags = 0;
    EXPECT_EQ(mediaType->IsEqual(mediaType.get(), &dwFlags), S_OK);
    // The sum of the three equality flags: 0x2 for the format type, 0x4 for the format data and
    // 0x8 for the user data.
    EXPECT_EQ(dwFlags, 0xEu);
}

TEST_F(MediaType, IsEqualComparesTypeDataAndUserData) {
    const WAVEFORMATEX stereo = FloatFormat(2, 48000);
    const WAVEFORMATEXTENSIBLE six = ExtensibleFormat(6, 32, 32, 48000, 0x3F, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    WAVEFORMATEX taggedTwo = FloatFormat(1, 8000);
    taggedTwo.wFormatTag = 0x55;
    taggedTwo.cbSize = 2;
    struct Case {
        const char* name;
        std::vector<BYTE> ours;   // a CApoMediaType
        std::vector<BYTE> other;  // what the other object's GetAudioFormat returns; empty for null
        HRESULT expected;
        DWORD flags;
    };
    // The flags build up in order and stop at the first difference: another rate leaves 0x2
    // although the extra bytes match, another mask leaves 0x6, and another SubFormat or extra byte
    // count leaves 0. A zero field on either side matches anything only if the fields derived from
    // it are zero too. Rate 0 with byte rate 0 equals 48000, but rate 0 beside the byte rate
    // 384000 does not.
    const Case cases[] = {
        {"same format", BytesOf(stereo), BytesOf(stereo), S_OK, 0xE},
        {"other rate", BytesOf(stereo), BytesOf(FloatFormat(2, 44100)), S_FALSE, 0x2},
        {"other has no rate", BytesOf(stereo),
         Changed(stereo,
                 [](WAVEFORMATEX& f) {
                     f.nSamplesPerSec = 0;
                     f.nAvgBytesPerSec = 0;
                 }),
         S_OK, 0xE},
        {"other has no rate but a byte rate", BytesOf(stereo),
         Changed(stereo, [](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; }), S_FALSE, 0x2},
        {"ours has no rate",
         Changed(stereo,
                 [](WAVEFORMATEX& f) {
                     f.nSamplesPerSec = 0;
                     f.nAvgBytesPerSec = 0;
                 }),
         BytesOf(stereo), S_OK, 0xE},
        {"other has no channels", BytesOf(stereo),
         Changed(stereo,
                 [](WAVEFORMATEX& f) {
                     f.nChannels = 0;
                     f.nBlockAlign = 0;
                     f.nAvgBytesPerSec = 0;
                 }),
         S_OK, 0xE},
        {"other has no sample size but a block", BytesOf(stereo),
         Changed(stereo, [](WAVEFORMATEX& f) { f.wBitsPerSample = 0; }), S_FALSE, 0x2},
        {"other has no tag", BytesOf(stereo), Changed(stereo, [](WAVEFORMATEX& f) { f.wFormatTag = 0; }), S_OK, 0xE},
        {"PCM against float", BytesOf(PcmFormat(2, 16, 48000)), BytesOf(stereo), S_FALSE, 0},
        {"PCM ignores the other's extra bytes", BytesOf(PcmFormat(2, 16, 48000)),
         Changed(PcmFormat(2, 16, 48000), [](WAVEFORMATEX& f) { f.cbSize = 4; }), S_OK, 0xE},
        {"other extra byte count", BytesOf(taggedTwo), Changed(taggedTwo, [](WAVEFORMATEX& f) { f.cbSize = 4; }),
         S_FALSE, 0},
        {"other SubFormat", BytesOf(six),
         Changed(six, [](WAVEFORMATEXTENSIBLE& f) { f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM; }), S_FALSE, 0},
        {"other channel mask", BytesOf(six), Changed(six, [](WAVEFORMATEXTENSIBLE& f) { f.dwChannelMask = 0x3; }),
         S_FALSE, 0x6},
        {"same extensible", BytesOf(six), BytesOf(six), S_OK, 0xE},
        {"no format", BytesOf(stereo), {}, S_FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTypeRef ours = MakeMediaType(c.ours);
        // The fake's uncompressed description is the same in every case, so differing results can
        // come only from the wave bytes.
        FakeMediaType other(FloatUncompressed(2, 48000.0f), c.other);
        DWORD dwFlags = 0xFF;
        EXPECT_EQ(ours->IsEqual(&other, &dwFlags), c.expected);
        EXPECT_EQ(dwFlags, c.flags);
        // Any reference taken during the comparison must have been given back; the fake lives on
        // the stack and is not kept alive by its count.
        EXPECT_EQ(other.refs, 1);
    }
}

TEST_F(MediaType, FromUncompressedChoosesPlainOrExtensible) {
    struct Case {
        const char* name;
        UNCOMPRESSEDAUDIOFORMAT format;
        std::vector<BYTE> expectedBytes;
        FLOAT reportedRate;
    };
    // The plain header is expected only for PCM or float with at most two channels and valid bits
    // that fill the container, and it loses the mask. The channel test uses the full count:
    // 0x10002 selects the extensible form although only 2 is stored. Rates are stored truncated,
    // 10.99 as 10, with the exact value reported through the override. 1e10 and NaN are stored as
    // 0x80000000.
    const Case cases[] = {
        {"stereo PCM", Uncompressed(KSDATAFORMAT_SUBTYPE_PCM, 2, 2, 16, 44100.0f, 0x3),
         BytesOf(PcmFormat(2, 16, 44100)), 44100.0f},
        {"stereo float drops its mask", FloatUncompressed(2, 48000.0f, 0x3), BytesOf(FloatFormat(2, 48000)), 48000.0f},
        {"three channels", FloatUncompressed(3, 48000.0f, 0x7),
         BytesOf(ExtensibleFormat(3, 32, 32, 48000, 0x7, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)), 48000.0f},
        {"fewer valid bits", Uncompressed(KSDATAFORMAT_SUBTYPE_PCM, 1, 4, 24, 44100.0f, 0x4),
         BytesOf(ExtensibleFormat(1, 32, 24, 44100, 0x4, KSDATAFORMAT_SUBTYPE_PCM)), 44100.0f},
        {"another type", Uncompressed(kFormatGuid55, 2, 2, 16, 44100.0f),
         BytesOf(ExtensibleFormat(2, 16, 16, 44100, 0, kFormatGuid55)), 44100.0f},
        {"channel count keeps its low 16 bits", FloatUncompressed(0x10002, 48000.0f),
         BytesOf(ExtensibleFormat(2, 32, 32, 48000, 0, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)), 48000.0f},
        {"fraction truncated, kept in the override", FloatUncompressed(2, 10.99f), BytesOf(FloatFormat(2, 10)), 10.99f},
        {"rate beyond 32 bits truncates as x86 does", FloatUncompressed(2, 1e10f), BytesOf(FloatFormat(2, 0x80000000u)),
         1e10f},
        {"NaN rate truncates as x86 does", FloatUncompressed(2, kNaN), BytesOf(FloatFormat(2, 0x80000000u)), kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case, because out() hands over the bare pointer slot without
        // releasing what it already holds.
        MediaTypeRef mediaType;
        ASSERT_EQ(CreateApoMediaTypeFromUncompressed(&c.format, mediaType.out()), S_OK);
        const auto* pStored = reinterpret_cast<const BYTE*>(mediaType->GetAudioFormat());
        EXPECT_EQ(std::vector<BYTE>(pStored, pStored + c.expectedBytes.size()), c.expectedBytes);
        // The comparison above looks only at the expected length, so this catches a stored format
        // that announces more: 18 bytes for a plain one, 18 + 22 = 40 for an extensible one.
        EXPECT_EQ(sizeof(WAVEFORMATEX) + mediaType->GetAudioFormat()->cbSize, c.expectedBytes.size());
        UNCOMPRESSEDAUDIOFORMAT reported;
        ASSERT_EQ(mediaType->GetUncompressedAudioFormat(&reported), S_OK);
        EXPECT_TRUE(reported.fFramesPerSecond == c.reportedRate ||
                    (std::isnan(reported.fFramesPerSecond) && std::isnan(c.reportedRate)));
    }
}

}  // namespace
