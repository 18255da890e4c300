// The audio engine's registry record of an APO class: one key per class below
// HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects, named by the class ID, whose values repeat
// the class's APO_REG_PROPERTIES. Neither operation keeps state or a key open.
#pragma once

#include "platform/apo.h"

// Writes the record afresh: an earlier record of the class is deleted first. The first failure
// ends the operation and what was written before it stays.
HRESULT RegisterApoRecord(const APO_REG_PROPERTIES* pProperties);

// Deletes the record; a missing record gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
HRESULT UnregisterApoRecord(REFCLSID clsid);
