// The layer's property store: device stores and layer::CreateMemoryStore.
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/controls.h"
#include "platform/linux/com_object.h"
#include "platform/linux/propvariant.h"

using platform_linux::CountSystemCall;

namespace {

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) { return a.fmtid == b.fmtid && a.pid == b.pid; }

// A stored copy owns its text and bytes; View lends them out as a variant.
struct Property {
    PROPERTYKEY key;
    PROPVARIANT value;
    std::optional<std::u16string> text;
    std::vector<BYTE> bytes;

    PROPVARIANT View() {
        PROPVARIANT view = value;
        if (view.vt == VT_LPWSTR) view.pwszVal = text ? text->data() : nullptr;
        if (view.vt == VT_BLOB) view.blob.pBlobData = bytes.empty() ? nullptr : bytes.data();
        return view;
    }
};

class MemoryStore final : public platform_linux::ComObject<IPropertyStore, IID_IPropertyStore> {
public:
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* cProps) override {
        CountSystemCall();
        if (!cProps) return E_POINTER;
        std::lock_guard guard(lock_);
        *cProps = DWORD(properties_.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetAt(DWORD iProp, PROPERTYKEY* pkey) override {
        CountSystemCall();
        if (!pkey) return E_POINTER;
        std::lock_guard guard(lock_);
        if (iProp >= properties_.size()) return E_INVALIDARG;
        *pkey = properties_[iProp].key;
        return S_OK;
    }

    // A key that was never set reads as VT_EMPTY, with S_OK, as on the platform.
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* pv) override {
        CountSystemCall();
        if (!pv) return E_POINTER;
        std::lock_guard guard(lock_);
        Property* property = Find(key);
        if (!property) {
            std::memset(pv, 0, sizeof(*pv));
            return S_OK;
        }
        return platform_linux::CopyToTaskMemory(property->View(), pv);
    }

    // Keeps its own copy: the caller's variant may live on its stack.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT propvar) override {
        CountSystemCall();
        if (!platform_linux::IsStorableType(propvar.vt)) return platform_linux::kBadVarType;
        if (propvar.vt == VT_BLOB && propvar.blob.cbSize > 0 && !propvar.blob.pBlobData) return E_INVALIDARG;

        Property copy;
        copy.key = key;
        copy.value = propvar;
        if (propvar.vt == VT_LPWSTR && propvar.pwszVal) copy.text = std::u16string(propvar.pwszVal);
        if (propvar.vt == VT_BLOB)
            copy.bytes.assign(propvar.blob.pBlobData, propvar.blob.pBlobData + propvar.blob.cbSize);

        // The observer runs under the lock, so that it sees the values in the order they were set.
        std::lock_guard guard(lock_);
        Property* stored = Find(key);
        if (stored)
            *stored = std::move(copy);
        else
            stored = &properties_.emplace_back(std::move(copy));
        if (observer_) observer_(stored->key, stored->View());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Commit() override {
        CountSystemCall();
        return S_OK;
    }

    void Observe(layer::StoreObserver observer) {
        std::lock_guard guard(lock_);
        observer_ = std::move(observer);
    }

private:
    Property* Find(const PROPERTYKEY& key) {
        for (Property& property : properties_)
            if (SameKey(property.key, key)) return &property;
        return nullptr;
    }

    std::recursive_mutex lock_;  // an observer may read the store
    std::vector<Property> properties_;
    layer::StoreObserver observer_;
};

}  // namespace

namespace layer {

IPropertyStore* CreateMemoryStore() { return new MemoryStore; }

// Stores that are not the layer's have nothing to observe.
void ObserveStore(IPropertyStore* store, StoreObserver observer) {
    if (auto* memoryStore = dynamic_cast<MemoryStore*>(store)) memoryStore->Observe(std::move(observer));
}

}  // namespace layer
