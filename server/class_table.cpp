/*
 * Finds a class by its CLSID and hands out its class object, which is created on first request and
 * then kept in the table entry. Later requests read the cached pointer without a lock; only
 * creation goes through the class-table lock. ReleaseClassObjects empties the entries again.
 */
#include "server/class_table.h"

#include "platform/com_ref.h"
#include "platform/critical_section_guard.h"
#include "server/module_state.h"

namespace {

// The entry's class object, created under the class-table lock unless another thread was first.
IUnknown* CachedOrNewClassObject(ClassTableEntry& entry, HRESULT& hr) {
    CriticalSectionGuard guard(ClassTableLock());
    // Looks again under the lock, since another thread may have filled the entry after the caller
    // saw it empty.
    IUnknown* classObject = entry.pCachedClassObject.load(std::memory_order_acquire);
    if (classObject) return classObject;
    hr = entry.pfnCreateClassObject(entry.pfnCreateInstance, &classObject);
    if (FAILED(hr)) classObject = nullptr;
    // Published only once complete; the release order pairs with the acquire loads, so a thread
    // that sees the pointer also sees the finished object.
    if (classObject) entry.pCachedClassObject.store(classObject, std::memory_order_release);
    return classObject;
}

}  // namespace

HRESULT GetClassObject(ClassTableEntry* table, size_t count, REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ClassTableEntry* entry = nullptr;
    for (size_t i = 0; i < count && !entry; ++i)
        if (*table[i].pclsid == clsid && table[i].pfnCreateClassObject) entry = &table[i];
    if (!entry) return CLASS_E_CLASSNOTAVAILABLE;

    IUnknown* classObject = entry->pCachedClassObject.load(std::memory_order_acquire);
    if (!classObject) {
        HRESULT hr = S_OK;
        classObject = CachedOrNewClassObject(*entry, hr);
        if (!classObject) return FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
    }
    HRESULT hr = classObject->QueryInterface(riid, ppv);
    // A success without a pointer becomes a failure, so callers may use *ppv whenever the result
    // succeeds.
    if (SUCCEEDED(hr) && !*ppv) return CLASS_E_CLASSNOTAVAILABLE;
    return hr;
}

void ReleaseClassObjects(ClassTableEntry* table, size_t count) {
    // The exchange empties each slot as it takes the pointer, so a second call finds only nulls.
    for (size_t i = 0; i < count; ++i)
        ComRef<IUnknown> released(table[i].pCachedClassObject.exchange(nullptr, std::memory_order_acq_rel));
}
