// The audio engine's APO records, interfaces and result codes, and the wave formats they carry.
// The Windows toolchain lacks most of them, so both builds declare them here.
#pragma once

#include "platform/mmdevice.h"

#ifdef _WIN32
#include <audioapotypes.h>
#include <mmreg.h>
#else

#pragma pack(push, 1)
// Fixes the record layouts, method orders and numeric values through which an audio engine and a
// processing object talk across a module boundary. The engine sets an object up with Initialize,
// settles formats by passing IAudioMediaType objects, fixes the connections with LockForProcess,
// and then hands over buffers through APOProcess until UnlockForProcess. A format has two shapes
// here: the packed wave header with its extra bytes, and the flat UNCOMPRESSEDAUDIOFORMAT. The
// size and offset assertions catch a changed layout, but not a method moved within an interface,
// which would break callers just as surely.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
// The part after Format counts as the header's extra bytes, so Format.cbSize must be at least 40 -
// 18 = 22 before it may be read. Packing puts Samples at byte 18, dwChannelMask at 20 and
// SubFormat at 24.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

typedef LONGLONG HNSTIME;

enum APO_BUFFER_FLAGS : INT32 { BUFFER_INVALID = 0, BUFFER_VALID = 1, BUFFER_SILENT = 2 };

struct APO_CONNECTION_PROPERTY {
    UINT_PTR pBuffer;
    UINT32 u32ValidFrameCount;
    // With BUFFER_SILENT the frames count as silence whatever the memory holds, so a reader must
    // not use the samples.
    APO_BUFFER_FLAGS u32BufferFlags;
    UINT32 u32Signature;
};

#endif  // _WIN32

// The first field equals the wave format tag, 1 here and 3 for float, and the rest is the same in
// both.
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The container is counted in bytes but the valid part in bits: 24-bit samples in 32-bit slots
// give 4 and 24. The rate can hold a NaN, which == does not match even against itself.
struct UNCOMPRESSEDAUDIOFORMAT {
    GUID guidFormatType;
    DWORD dwSamplesPerFrame;
    DWORD dwBytesPerSampleContainer;
    DWORD dwValidBitsPerSample;
    FLOAT fFramesPerSecond;
    DWORD dwChannelMask;
};

enum APO_FLAG : INT32 {
    APO_FLAG_NONE = 0x0,
    APO_FLAG_INPLACE = 0x1,
    APO_FLAG_SAMPLESPERFRAME_MUST_MATCH = 0x2,
    APO_FLAG_FRAMESPERSECOND_MUST_MATCH = 0x4,
    APO_FLAG_BITSPERSAMPLE_MUST_MATCH = 0x8,
    // The three match requirements together, 0x2 | 0x4 | 0x8. In-place processing is not included;
    // adding it gives 0xF.
    APO_FLAG_DEFAULT = 0xE,
};

struct APO_REG_PROPERTIES {
    CLSID clsid;
    APO_FLAG Flags;
    WCHAR szFriendlyName[256];
    WCHAR szCopyrightInfo[256];
    UINT32 u32MajorVersion;
    UINT32 u32MinorVersion;
    UINT32 u32MinInputConnections;
    UINT32 u32MaxInputConnections;
    UINT32 u32MinOutputConnections;
    UINT32 u32MaxOutputConnections;
    UINT32 u32MaxInstances;
    UINT32 u32NumAPOInterfaces;
    // Declared with one element, while u32NumAPOInterfaces gives the real count: a record with n
    // interfaces takes 1092 + (n - 1) * 16 bytes, so 1124 for three. Copying by sizeof would keep
    // just the first.
    IID iidAPOInterfaceList[1];
};

// Bits that IsEqual reports through pdwFlags. Full equality is S_OK with all three set, 0xE;
// anything less is S_FALSE with the bits that did match.
constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES = 0x2;
constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_DATA = 0x4;
constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA = 0x8;

struct IAudioMediaType : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pfCompressed) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* pIAudioType, DWORD* pdwFlags) = 0;
    // The pointer leads into the object, so it is valid only while a reference is held, and the
    // caller must not free it.
    virtual const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pUncompressedAudioFormat) = 0;
};

enum APO_CONNECTION_BUFFER_TYPE : INT32 {
    APO_CONNECTION_BUFFER_TYPE_ALLOCATED = 0,
    APO_CONNECTION_BUFFER_TYPE_EXTERNAL = 1,
    APO_CONNECTION_BUFFER_TYPE_DEPENDANT = 2,
};

struct APO_CONNECTION_DESCRIPTOR {
    APO_CONNECTION_BUFFER_TYPE Type;
    UINT_PTR pBuffer;
    // Upper bound for the frames of a later process call, and so the figure to size working memory
    // by while locking.
    UINT32 u32MaxFrameCount;
    IAudioMediaType* pFormat;
    UINT32 u32Signature;
};

constexpr UINT32 APO_CONNECTION_DESCRIPTOR_SIGNATURE = 0x41434453;

struct APOInitBaseStruct {
    // Counts the whole record that starts with this head, not the head alone: 56 for
    // APOInitSystemEffects on 64-bit.
    UINT32 cbSize;
    CLSID clsid;
};

struct APOInitSystemEffects {
    APOInitBaseStruct APOInit;
    IPropertyStore* pAPOEndpointProperties;
    IPropertyStore* pAPOSystemEffectsProperties;
    void* pReserved;
    IMMDeviceCollection* pDeviceCollection;
};

struct IAudioProcessingObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* pTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) = 0;
    // S_OK hands back the requested format itself, S_FALSE a suggestion, a failure null. A
    // returned object carries a reference the caller must release, even when it is the one passed
    // in.
    virtual HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                             IAudioMediaType* pRequestedInputFormat,
                                                             IAudioMediaType** ppSupportedInputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                              IAudioMediaType* pRequestedOutputFormat,
                                                              IAudioMediaType** ppSupportedOutputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* pu32ChannelCount) = 0;
};

struct IAudioProcessingObjectRT : IUnknown {
    // Runs on the real-time thread, so an implementation must not block or allocate, and without a
    // result it has no way to report a failure.
    virtual void STDMETHODCALLTYPE APOProcess(UINT32 u32NumInputConnections,
                                              APO_CONNECTION_PROPERTY** ppInputConnections,
                                              UINT32 u32NumOutputConnections,
                                              APO_CONNECTION_PROPERTY** ppOutputConnections) = 0;
    virtual UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 u32OutputFrameCount) = 0;
    virtual UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 u32InputFrameCount) = 0;
};

struct IAudioProcessingObjectConfiguration : IUnknown {
    // Must alternate with UnlockForProcess: a second lock gets APOERR_APO_LOCKED, an unlock
    // without a lock APOERR_ALREADY_UNLOCKED. A refused lock leaves nothing to unlock.
    virtual HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                                     APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                     UINT32 u32NumOutputConnections,
                                                     APO_CONNECTION_DESCRIPTOR** ppOutputConnections) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockForProcess() = 0;
};

// Adds no methods: answering QueryInterface for its IID is the whole statement.
struct IAudioSystemEffects : IUnknown {};

inline constexpr IID IID_IAudioMediaType = {
    0x4E997F73, 0xB71F, 0x4798, {0x87, 0x3B, 0xED, 0x7D, 0xFC, 0xF1, 0x5B, 0x4D}};
inline constexpr IID IID_IAudioProcessingObject = {
    0xFD7F2B29, 0x24D0, 0x4B5C, {0xB1, 0x77, 0x59, 0x2C, 0x39, 0xF9, 0xCA, 0x10}};
inline constexpr IID IID_IAudioProcessingObjectRT = {
    0x9E1D6A6D, 0xDDBC, 0x4E95, {0xA4, 0xC7, 0xAD, 0x64, 0xBA, 0x37, 0x84, 0x6C}};
inline constexpr IID IID_IAudioProcessingObjectConfiguration = {
    0x0E5ED805, 0xABA6, 0x49C3, {0x8F, 0x9A, 0x2B, 0x8C, 0x88, 0x9C, 0x4F, 0xA8}};
inline constexpr IID IID_IAudioSystemEffects = {
    0x5FA00F27, 0xADD6, 0x499A, {0x8A, 0x9D, 0x6B, 0x98, 0x52, 0x1F, 0xA7, 0x5B}};

// The top bit marks failure; the cast to the signed HRESULT makes the value negative, which is
// what FAILED tests.
constexpr HRESULT APOERR_NOT_INITIALIZED = HRESULT(0x887D0002u);
constexpr HRESULT APOERR_FORMAT_NOT_SUPPORTED = HRESULT(0x887D0003u);
constexpr HRESULT APOERR_BUFFERS_OVERLAP = HRESULT(0x887D0005u);
constexpr HRESULT APOERR_ALREADY_UNLOCKED = HRESULT(0x887D0006u);
constexpr HRESULT APOERR_NUM_CONNECTIONS_INVALID = HRESULT(0x887D0007u);
constexpr HRESULT APOERR_INVALID_OUTPUT_MAXFRAMECOUNT = HRESULT(0x887D0008u);
constexpr HRESULT APOERR_INVALID_CONNECTION_FORMAT = HRESULT(0x887D0009u);
constexpr HRESULT APOERR_APO_LOCKED = HRESULT(0x887D000Au);

// Holds only with byte packing; natural alignment would round the size up to 20.
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);
static_assert(sizeof(UNCOMPRESSEDAUDIOFORMAT) == 36);
static_assert(sizeof(APO_REG_PROPERTIES) == 1092);
static_assert(offsetof(APO_REG_PROPERTIES, szCopyrightInfo) == 532);
static_assert(offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList) == 1076);
static_assert(sizeof(APOInitBaseStruct) == 20);
#if defined(_WIN64) || (!defined(_WIN32) && UINTPTR_MAX > 0xFFFFFFFFu)
// Three gaps of 4 bytes, after Type, u32MaxFrameCount and u32Signature, keep the 8-byte fields
// aligned. With 4-byte pointers the five fields fill 20 bytes without gaps.
static_assert(sizeof(APO_CONNECTION_DESCRIPTOR) == 40);
static_assert(sizeof(APO_CONNECTION_PROPERTY) == 24);
static_assert(sizeof(APOInitSystemEffects) == 56);
static_assert(offsetof(APOInitSystemEffects, pAPOEndpointProperties) == 24);
#else
static_assert(sizeof(APO_CONNECTION_DESCRIPTOR) == 20);
static_assert(sizeof(APO_CONNECTION_PROPERTY) == 16);
static_assert(sizeof(APOInitSystemEffects) == 36);
static_assert(offsetof(APOInitSystemEffects, pAPOEndpointProperties) == 20);
#endif
