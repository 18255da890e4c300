// A capture stream kept open and read while the object lives, its samples discarded: the audio
// engine runs a capture endpoint's effects, and the effect publishes, only while some client
// captures from the endpoint. The stream is opened and read on a thread of its own, in a COM
// apartment of its own, so that a window's thread neither waits on the device nor shares its
// apartment with the device's objects.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tools/common/tool_error.h"

class CaptureListener {
public:
    // Opens `device` as OpenCapture takes it (on Linux asked for 48000 Hz and 2 channels, which
    // nothing reads), and reads it no faster than real time, so that a device that keeps no clock
    // (ALSA's file plugin) costs no more than one that does. OpenCapture's ToolError when the
    // device cannot be opened.
    explicit CaptureListener(const std::string& device);
    CaptureListener(const CaptureListener&) = delete;
    CaptureListener& operator=(const CaptureListener&) = delete;
    // Stops reading and closes the stream; in a process with an InterruptCatcher also a read that
    // a stalled device blocks.
    ~CaptureListener();

    // What is listened to, as the device names itself: "capture endpoint ID", "capture device ...".
    const std::string& Description() const;
    // Empty while the stream is read; once the device is lost, the platform's words for it.
    std::string Lost() const;

private:
    void Listen(const std::string& device);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;
    bool ended_ = false;
    bool stop_ = false;
    ToolError failure_{""};  // why it could not be opened
    std::string lost_;
    std::string description_;
    std::thread thread_;
};
