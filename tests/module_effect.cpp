/*
 * Goes from the module's DllGetClassObject to a class factory, an effect object and its Initialize
 * call, recording a test failure where a step does not answer S_OK.
 */
#include "tests/module_effect.h"

#include <gtest/gtest.h>

#include "platform/module_ids.h"

namespace {

typedef HRESULT(STDMETHODCALLTYPE* GetClassObjectProc)(REFCLSID, REFIID, LPVOID*);

}  // namespace

IAudioProcessingObject* CreateInitializedEffect(HMODULE module, IPropertyStore* systemEffects) {
    auto getClassObject = ExportAs<GetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (!getClassObject ||
        getClassObject(CLSID_CROVUVIVAZA, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) {
        ADD_FAILURE() << "no class object for the effect";
        return nullptr;
    }
    IAudioProcessingObject* apo = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo));
    // Released before hr is checked, so that both outcomes give the factory back.
    factory->Release();
    if (hr != S_OK) {
        ADD_FAILURE() << "CreateInstance failed: " << hr;
        return nullptr;
    }
    APOInitSystemEffects record{};
    record.APOInit.cbSize = sizeof(record);
    record.pAPOSystemEffectsProperties = systemEffects;
    // Only an expectation: an effect whose Initialize failed is still returned, and the caller
    // holds its reference either way.
    EXPECT_EQ(apo->Initialize(sizeof(record), reinterpret_cast<BYTE*>(&record)), S_OK);
    return apo;
}
