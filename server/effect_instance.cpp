/*
 * Chooses how an effect object is built: inside an aggregate when an outer unknown is given, as a
 * plain object otherwise.
 */
#include "server/effect_instance.h"

#include "apo/com_objects.h"
#include "effect/crovuvivaza.h"
#include "server/module_state.h"

HRESULT CreateEffectInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (pUnkOuter) return CAggregatedObject<CROVUVIVAZA, ServerModuleLock>::CreateInstance(pUnkOuter, riid, ppvObject);
    return CPlainObject<CROVUVIVAZA, ServerModuleLock>::CreateInstance(riid, ppvObject);
}
