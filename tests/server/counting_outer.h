// An outer unknown for aggregation tests: counts what reaches it and answers no interface.
#pragma once

#include "platform/com.h"

struct CountingOuter final : IUnknown {
    int addRefs = 0, releases = 0, queries = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        ++queries;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++addRefs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(++releases); }
};
