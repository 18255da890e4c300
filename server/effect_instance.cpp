#include "server/effect_instance.h"

#include "effect/com_object.h"
#include "effect/crovuvivaza.h"
#include "server/aggregated_object.h"
#include "server/module_state.h"

HRESULT CreateEffectInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (pUnkOuter) return CAggregatedObject<CROVUVIVAZA, ServerModuleLock>::CreateInstance(pUnkOuter, riid, ppvObject);
    return CPlainObject<CROVUVIVAZA, ServerModuleLock>::CreateInstance(riid, ppvObject);
}
