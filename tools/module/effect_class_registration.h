// The effect class's registration as the tools find it on Windows: the file COM loads for it,
// and the mark apo-host leaves under the class key while a run of it has registered the class
// for that run alone (the value "apo-host run": the run's process ID and creation time, so that a
// later process given the same ID is not taken for it). Registering the class anew (regsvr32)
// recreates the key without the mark.
#pragma once

#include <optional>

#include "tools/common/wide_text.h"

// The InprocServer32 file of the effect class; none when the class is not registered.
std::optional<WideString> RegisteredEffectServer();

enum class HostRunMark { None, LiveRun, EndedRun };
// Whether the class key carries the mark, and whether that run's process still runs.
HostRunMark EffectClassHostRunMark();

// Marks the registration as this process's run; ToolError when the mark cannot be written.
void MarkEffectClassForThisRun();
// Deletes the mark; a missing one is fine.
void RemoveHostRunMark();
