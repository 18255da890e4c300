// Engine objects in tests end through Destroy, as the effect ends them.
#pragma once

#include <memory>

#include "engine/engine.h"

struct DestroyEngine {
    void operator()(KVProc* engine) const { engine->Destroy(); }
};
using EnginePtr = std::unique_ptr<CEngine, DestroyEngine>;

inline EnginePtr NewEngine() { return EnginePtr(new CEngine); }
