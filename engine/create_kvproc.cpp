// The module's one export.
#include <new>
#include <type_traits>

#include "effect/kvproc.h"
#include "engine/engine.h"

#ifdef _WIN32
#define ENGINE_EXPORT  // named, undecorated, by the module's .def
#else
#define ENGINE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ENGINE_EXPORT KVProc* WINAPI CreateKVProc(INT32 /*reserved, always 0*/) {
    return new (std::nothrow) CEngine;
}

static_assert(std::is_same_v<decltype(&CreateKVProc), PFN_CreateKVProc>);
