// The format queries: the inner APO first, then the base rule.
#include "apo/apo_media_type.h"
#include "tests/effect/effect_fixture.h"

namespace {

// A format object that only counts its references; it lives on the stack.
class CountedFormat final : public IAudioMediaType {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    // Reaching zero deletes nothing, because the object is on the stack; a surplus release merely
    // shows in the count.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType*, DWORD*) override { return E_NOTIMPL; }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT*) override { return E_NOTIMPL; }

    // Starts with the test's own reference. After a query, 1 means balanced, 2 a reference that
    // was kept and 0 one release too many.
    int refs = 1;
};

// Always stereo at 48000; only the sample type and its widths vary. The caller owns the one
// reference returned.
IAudioMediaType* NewFormat(const GUID& type, DWORD bytesPerContainer, DWORD validBits) {
    UNCOMPRESSEDAUDIOFORMAT format{type, 2, bytesPerContainer, validBits, 48000.0f, 0};
    IAudioMediaType* p = nullptr;
    EXPECT_EQ(CreateApoMediaTypeFromUncompressed(&format, &p), S_OK);
    return p;
}

class FormatTest : public EffectTest {
protected:
    // Both queries, with no opposite format.
    static HRESULT Ask(Effect& effect, bool input, IAudioMediaType* requested, IAudioMediaType** supported) {
        return input ? effect.apo->IsInputFormatSupported(nullptr, requested, supported)
                     : effect.apo->IsOutputFormatSupported(nullptr, requested, supported);
    }
};

// Runs four inner answers through both directions, eight rounds in all, each with its own script
// and effect. A failure from the inner APO is returned unchanged, with no format handed back.
// After S_OK or S_FALSE the base rule decides, and it accepts the float format, which is why even
// an inner suggestion ends in S_OK with the requested object.
TEST_F(FormatTest, InnerApoIsAskedFirst) {
    IAudioMediaType* floatFormat = NewFormat(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 4, 32);
    struct Case {
        const char* name;
        HRESULT inner;
        HRESULT expected;
        bool handsBackRequest;  // the base's S_OK: the requested object itself
    };
    const Case cases[] = {
        {"inner refuses", APOERR_FORMAT_NOT_SUPPORTED, APOERR_FORMAT_NOT_SUPPORTED, false},
        {"inner fails otherwise", E_OUTOFMEMORY, E_OUTOFMEMORY, false},
        {"inner suggests", S_FALSE, S_OK, true},
        {"inner accepts", S_OK, S_OK, true},
    };
    for (bool input : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(input ? "input: " : "output: ") + c.name);
            CountedFormat suggestion;
            fake::InnerApoScript script;
            script.formatQuery = c.inner;
            script.suggestion = &suggestion;
            // Replaces the inner APO installed by SetUp, and has to come before the effect is
            // initialized so that this round's effect works with this round's script.
            fake::InstallInnerApo(script);
            Effect effect;
            ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
            // Measured after Initialize and just before the query, so the later comparison covers
            // the query alone.
            const ULONG requestRefs = RefCountOf(floatFormat);

            // Preset to a non-null pointer, so a nullptr found after a refusal must have been
            // written by the call.
            IAudioMediaType* supported = &suggestion;
            EXPECT_EQ(Ask(effect, input, floatFormat, &supported), c.expected);
            // A suggestion of the inner APO is given back; a stale pointer it left is not touched.
            EXPECT_EQ(suggestion.refs, 1);
            EXPECT_EQ(supported, c.handsBackRequest ? floatFormat : nullptr);
            // An accepted format comes back with a reference added for the caller. If the count
            // was 1, it is 2 after the query and 1 again here; the next check fails if the query
            // added none or too many.
            if (supported != nullptr) supported->Release();
            EXPECT_EQ(RefCountOf(floatFormat), requestRefs);
        }
    }
    floatFormat->Release();
}

// Without the inner APO the base rule answers alone: 16-bit PCM gets a float suggestion.
TEST_F(FormatTest, WithoutInnerApoTheBaseRuleAnswers) {
    // SetUp has already installed the inner APO, so it is removed before the effect is created and
    // initialized.
    fake::UninstallInnerApo();
    IAudioMediaType* pcm = NewFormat(KSDATAFORMAT_SUBTYPE_PCM, 2, 16);
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        IAudioMediaType* supported = nullptr;
        // Both assertions stop the test before the pointer is used, since only a suggestion leaves
        // a format object to read.
        ASSERT_EQ(Ask(effect, input, pcm, &supported), S_FALSE);
        ASSERT_NE(supported, nullptr);
        UNCOMPRESSEDAUDIOFORMAT format{};
        ASSERT_EQ(supported->GetUncompressedAudioFormat(&format), S_OK);
        EXPECT_EQ(format.guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
        EXPECT_EQ(format.dwValidBitsPerSample, 32u);
        // The suggestion is a reference of the caller's own, separate from `pcm`, and is given
        // back in each round.
        supported->Release();
    }
    pcm->Release();
}

}  // namespace
