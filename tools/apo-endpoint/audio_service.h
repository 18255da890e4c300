// --restart-audio, on Windows: the audio service (Audiosrv) stopped and started again through the
// service control manager, so that the engine builds the endpoints' graphs anew and loads what
// is bound to them.
#pragma once

#include <string>

// The line for the person: restarted, or that the platform has no such service (Wine), where
// the change stands all the same. ToolError when the service cannot be stopped or started.
std::string RestartAudioService();
