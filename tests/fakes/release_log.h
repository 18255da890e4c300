// One log, in order, across the fakes, of what an object gives back to them: the releases of
// their interfaces, the end of the engine object, the unload of the engine module. It shows the
// order of a destruction that no single fake sees whole.
#pragma once

#include <string>
#include <vector>

namespace fake {

// Thread-safe; not for the real-time path.
void NoteRelease(std::string what);
std::vector<std::string> Releases();
void ResetReleases();

}  // namespace fake
