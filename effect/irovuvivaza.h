// The effect's own COM interface, IID_IROVUVIVAZA. It has only IUnknown's methods; its pointer
// is the object's identity.
#pragma once

#include "platform/com.h"
#include "platform/module_ids.h"

struct IROVUVIVAZA : public IUnknown {};
