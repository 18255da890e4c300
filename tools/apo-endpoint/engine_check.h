// apo-endpoint check: each thing the audio engine needs to load the effect on an endpoint, and
// whether it holds, read from the registry where the engine reads it and from the module's file:
// the endpoint active, the class registered in the engine's registry view with its APO record,
// the module there and built for the engine's machine, the engine module beside it, our class in
// the slots install writes, the enhancements on. And the module's signature, with what its
// absence means for protected content. Plain registry and file code, the same on both builds.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tools/apo-endpoint/binding.h"

// What the platform tells of the endpoint and the engine.
struct EngineFacts {
    bool active;
    // The endpoint's state in the listing's words ("active", "disabled", ...).
    std::string state;
    // The machine of the engine's process, which loads modules of that machine only: x64 on
    // 64-bit Windows whatever the tool's width.
    WORD machine;
};

struct EngineCheck {
    // In the order they are fixed in: a later one may hold only once an earlier one does.
    std::vector<Condition> conditions;
    // Whether the module carries a signature, and what that means; "" when there is no module.
    std::string signature;

    bool CanLoad() const {
        return std::all_of(conditions.begin(), conditions.end(), [](const Condition& c) { return c.holds; });
    }
};

// The InprocServer32 file of the effect class where the engine reads the classes; none when the
// class is not registered there.
std::optional<WideString> EngineClassServer();

// ToolError for a render endpoint; the endpoint's key read as it is, nothing written.
EngineCheck CheckEngineLoad(const EndpointKeyName& endpoint, const EngineFacts& facts);
// The last line: the engine can load the effect, or the first thing to fix and how.
std::string Verdict(const EndpointKeyName& endpoint, const EngineCheck& check);
