// The tests' owning COM reference, and its slot in the void** form that queries take.
#pragma once

#include "platform/com_ref.h"

template <class T>
void** VoidSlot(ComRef<T>& ref) {
    return reinterpret_cast<void**>(ref.Out());
}
