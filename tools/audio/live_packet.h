// The two ends of a live stream, used from the stream's own thread: where its packets come from
// (a capture device, or a file played to a render device) and the render device they go to.
// Neither allocates, locks or throws once open: a fault is a packet's event.
#pragma once

#include <memory>
#include <string>

#include "tools/audio/audio_source.h"

enum class PacketEvent {
    Data,     // `frames` frames of samples
    Timeout,  // nothing came within the wait; look for a stop and ask again
    Xrun,     // an overrun or underrun, recovered: the stream goes on after a gap
    Suspend,  // the device was suspended and has resumed: a gap as well
    End,      // the input has no more
    Lost,     // the device is gone; `why` says how
};

struct Packet {
    PacketEvent event;
    size_t frames;
    const char* why;  // Lost: the platform's words, static text
};

class LiveInput {
public:
    virtual ~LiveInput() = default;
    // The samples' own format, as the host offers it to the effect; packets come as 32-bit float.
    virtual StreamFormat Format() const = 0;
    virtual UINT32 PeriodFrames() const = 0;
    virtual std::string Description() const = 0;
    // The device's own format and buffer, for the summary; empty for a file.
    virtual std::string DeviceText() const = 0;
    // The stream's latency through the device: Linux its buffer, Windows the client's stream
    // latency. 0 for a file.
    virtual double LatencySeconds() const = 0;
    // Up to a period of interleaved float samples; waits at most about 100 ms, or until an
    // interrupt ends the wait (EndBlockingCall), when the packet's samples may be cut short.
    virtual Packet Next(float* samples) = 0;
};

class LiveOutput {
public:
    virtual ~LiveOutput() = default;
    virtual std::string DeviceText() const = 0;
    virtual double LatencySeconds() const = 0;
    // Waits while the device's buffer is full, at most about 100 ms or until an interrupt ends the
    // wait (EndBlockingCall): Data when all was written, Timeout with the `frames` written when
    // the wait ended first.
    virtual Packet Write(const float* samples, size_t frames) = 0;
    // Plays what the device holds, so that all of it is heard (or written) before it closes.
    virtual void Drain() = 0;
};

// A file or the sweep, in packets of `periodFrames`, for playing to a render device.
std::unique_ptr<LiveInput> FilePackets(AudioSource& source, UINT32 periodFrames);

// `input` read no faster than real time: for a capture device that keeps no clock (ALSA's file
// plugin reading a plain file).
std::unique_ptr<LiveInput> AtRealTimePace(std::unique_ptr<LiveInput> input);
