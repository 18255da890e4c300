// Instances of the effect class, plain or inside an aggregate, each holding the module locked.
#pragma once

#include "platform/com.h"

HRESULT CreateEffectInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject);
