// An effect object of a loaded module, made through the module's own class object, as COM would.
#pragma once

#include "platform/apo.h"
#include "platform/module.h"

// Initialized with a record that carries the store (null: none). Null, with the failure recorded
// in the test, when the module gives no object.
IAudioProcessingObject* CreateInitializedEffect(HMODULE module, IPropertyStore* systemEffects);
