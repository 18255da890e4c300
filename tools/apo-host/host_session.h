// One run of the host, from the module file to the written outputs.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/stream_run.h"

struct HostOptions {
    std::string input;  // empty: the generated sweep
    UINT32 rate = 48000;
    UINT32 channels = 2;
    std::optional<double> seconds;  // the sweep's length (10 s when none), or the input's first seconds
    std::string module;
    std::string endpoint;     // as ParseEndpoint gives it
    UINT32 bufferFrames = 0;  // 0: 10 ms of audio
    Pace pace = Pace::Offline;
    std::string output;
    std::string records;
    std::string recordsText;
    std::string picture;
    std::string storeFolder;  // empty: the store is not published for other processes
    bool liveView = false;
    // Set (from a signal handler, say) to end the run as a failure at the next buffer, or at the
    // next step of writing the outputs.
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
    size_t spectra = 0;  // records of the running stream, before the unlock's zero record
    bool zeroRecordLast = false;
    PublishTrouble publishTrouble;  // the records other processes did not get
    std::vector<std::string> written;
};

// ToolError on any failure, after everything begun is undone and no output is left behind.
HostReport RunHost(const HostOptions& options);
// The same on a source of the caller's; the options' input, rate, channels and seconds are not read.
HostReport RunHost(const HostOptions& options, AudioSource& source);
