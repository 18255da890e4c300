// The platform's live devices for a stream. Linux: ALSA PCMs by name ("default" for ALSA's
// default), read and written as interleaved 32-bit float at `rate` and `channels`, or in the
// device's own integer samples converted when it refuses float, with a period of `periodFrames`
// (0: 10 ms, the device's nearest; otherwise that period exactly) and a buffer of about four
// periods. Windows: endpoints by GUID or device ID ("default" for the default one of the flow),
// through IMMDevice::Activate(IAudioClient), shared and event-driven, in the engine's mix format
// (`rate` and `channels` are its own; `periodFrames` asks for that buffer), in packets of the
// device period. COM must be initialized on the calling thread.
#pragma once

#include <memory>
#include <string>

#include "tools/audio/live_packet.h"

// ToolError naming the device and the platform's cause when it cannot be opened or refuses the
// rate, the channels, every sample format the host converts, or the period.
std::unique_ptr<LiveInput> OpenCapture(const std::string& name, UINT32 rate, UINT32 channels, UINT32 periodFrames);
std::unique_ptr<LiveOutput> OpenRender(const std::string& name, UINT32 rate, UINT32 channels, UINT32 periodFrames);

// The endpoint the effect publishes on for a capture of `capture`: on Windows the capture
// endpoint's own ("" for the default one), on Linux the host's `endpoint`, as the engine's
// stand-in has it.
std::string PublishingEndpoint(const std::string& capture, const std::string& endpoint);

// The capture device whose stream has the engine run the effect that publishes on `endpoint` (as
// ParseEndpoint kept it): on Windows that endpoint itself ("default" for the default one), on
// Linux ALSA's default capture, on which the stand-in runs no effect: there only apo-host does.
std::string ListenedCapture(const std::string& endpoint);
