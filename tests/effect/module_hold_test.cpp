// The built module, loaded by path: its analysis thread holds the module while it runs and lets
// go of it as it ends, so that the module stays mapped even after that thread dropped the object's
// last reference.
#include <gtest/gtest.h>

#include <string>

#include "effect/irovuvivaza.h"
#include "platform/apo.h"
#include "platform/controls.h"
#include "tests/module_effect.h"

namespace {

// An array and not a pointer, because the path member below takes its length from sizeof.
const char kModulePath[] = VEDUDUZO_PATH;
// The effect builds the device ID from a fixed prefix and the GUID property, so this text must end
// in exactly the text of kGuid.
const WCHAR* const kEndpointId = WSTR("{0.0.1.00000000}.{51D0C9E2-3A4B-4C5D-8E6F-7A8B9C0D1E2F}");
const WCHAR* const kGuid = WSTR("{51D0C9E2-3A4B-4C5D-8E6F-7A8B9C0D1E2F}");

// Stereo float at 48000 Hz, on the stack; the count is not watched.
class StereoFloat final : public IAudioMediaType {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers, as the object is a member of the fixture and must not delete itself when the
    // last reference is released.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pf) override {
        *pf = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType*, DWORD*) override { return E_NOTIMPL; }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override { return &wave; }
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* p) override {
        *p = {KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 2, 4, 32, 48000.0f, 0};
        return S_OK;
    }

private:
    // The derived fields must agree: 2 channels of 4 bytes make 8 bytes per frame, and 8 * 48000 =
    // 384000 bytes per second.
    WAVEFORMATEX wave{WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 384000, 8, 32, 0};
};

class ModuleHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        layer::AddDevice(kEndpointId);
        systemEffects = layer::CreateMemoryStore();
        PROPVARIANT guid{};
        guid.vt = VT_LPWSTR;
        // The property type wants a non-const pointer. The text is a literal, so this value must
        // not be passed to PropVariantClear, which would try to free it.
        guid.pwszVal = const_cast<LPWSTR>(kGuid);
        systemEffects->SetValue(PKEY_AudioEndpoint_GUID, guid);
        module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        systemEffects->Release();
        layer::Reset();
    }

    // A new effect object of the module, initialized and locked.
    void CreateLockedEffect(IAudioProcessingObjectConfiguration** ppConfig) {
        IAudioProcessingObject* apo = CreateInitializedEffect(module, systemEffects);
        // A failed assertion only leaves this helper, not the test. The caller therefore checks
        // that it received a configuration interface.
        ASSERT_NE(apo, nullptr);
        ASSERT_EQ(apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(ppConfig)),
                  S_OK);
        apo->Release();
        APO_CONNECTION_DESCRIPTOR input{APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, 480, &format,
                                        APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR output = input;
        APO_CONNECTION_DESCRIPTOR* inputs[] = {&input};
        APO_CONNECTION_DESCRIPTOR* outputs[] = {&output};
        EXPECT_EQ((*ppConfig)->LockForProcess(1, inputs, 1, outputs), S_OK);
    }

    int Loads() const { return layer::ModuleLoadCount(path.c_str()); }

    // Widens the path one char at a time and leaves out the terminator, which sizeof counts.
    const std::u16string path{kModulePath, kModulePath + sizeof kModulePath - 1};
    HMODULE module = nullptr;
    IPropertyStore* systemEffects = nullptr;
    StereoFloat format;
};

TEST_F(ModuleHoldTest, AnalysisThreadHoldsTheModuleWhileItRuns) {
    // Taken after SetUp loaded the module, so the one extra load seen below belongs to the
    // analysis thread.
    const int loads = Loads();
    IAudioProcessingObjectConfiguration* config = nullptr;
    CreateLockedEffect(&config);
    ASSERT_NE(config, nullptr);
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000)) << "no analysis thread";
    EXPECT_EQ(Loads(), loads + 1);
    EXPECT_EQ(config->UnlockForProcess(), S_OK);
    // Checked straight after the call, so the thread's hold must be gone by the time
    // UnlockForProcess returns.
    EXPECT_EQ(Loads(), loads);
    // The object's code lies in the module, so the last reference has to go before the module is
    // freed.
    config->Release();
    EXPECT_TRUE(FreeLibrary(module));
    // Zero shows that no hold was left behind: SetUp's load was the last one, and the line above
    // gave it back.
    EXPECT_EQ(Loads(), 0);
}

}  // namespace
