// One run of the host, from the module file to the written outputs.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/stream_run.h"
#include "tools/audio/audio_source.h"

struct HostOptions {
    std::string input;    // empty: the generated sweep
    std::string capture;  // a live capture device instead of a file (Linux: asked for `rate` and `channels`)
    std::string render;   // a live render device the processed stream plays on
    UINT32 rate = 48000;
    UINT32 channels = 2;
    std::optional<double> seconds;  // the sweep's length (10 s when none), the input's first seconds, or a capture's
                                    // length (none: until stopped)
    std::string module;
    std::string endpoint;     // as ParseEndpoint gives it
    UINT32 bufferFrames = 0;  // 0: 10 ms of audio; of a live device, its period
    Pace pace = Pace::Offline;
    std::string output;
    std::string records;
    std::string recordsText;
    std::string picture;
    std::string storeFolder;  // empty: the store is not published for other processes
    bool liveView = false;
    // Set (from a signal handler, say) to end the run as a failure at the next buffer, or at the
    // next step of writing the outputs; a live stream stops instead, and its outputs are written.
    const std::atomic<bool>* interrupted = nullptr;
};

struct HostReport {
    std::string input;
    std::string asked;
    std::string agreedInput;
    std::string agreedOutput;
    UINT32 rate = 0;
    UINT32 bufferFrames = 0;
    Pace pace = Pace::Offline;
    StreamStats stats;
    double analysisCpuSeconds = 0;
    size_t records = 0;
    size_t spectra = 0;       // records of the running stream, before the unlock's zero record
    uint64_t spectraEnd = 0;  // the audio position of the last of them
    bool zeroRecordLast = false;
    PublishTrouble publishTrouble;  // the records other processes did not get
    std::vector<std::string> written;
    std::optional<LiveStats> live;  // of a run on a live device
};

// Each in one COM apartment of its own. ToolError on any failure, after everything begun is undone
// and no output is left behind; but a live stream that a device's failure ended writes its outputs
// and says why in `live->failure`.
HostReport RunHost(const HostOptions& options);
// The same on a source of the caller's; the options' input, rate, channels and seconds are not read.
HostReport RunHost(const HostOptions& options, AudioSource& source);
// The same live on an input of the caller's, for up to `frameLimit` frames (0: until it stops), to
// the options' render device when they name one; the input is closed before the outputs are written.
HostReport RunHost(const HostOptions& options, std::unique_ptr<LiveInput> input, uint64_t frameLimit);
