#include "tools/apo-host/host_session.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/live_view.h"
#include "tools/apo-host/spectrogram_picture.h"
#include "tools/apo-host/unanalysed_audio.h"
#include "tools/audio/live_device.h"
#include "tools/common/com_apartment.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/interrupts.h"
#include "tools/common/tool_error.h"
#include "tools/display/record_text.h"
#include "tools/files/file_identity.h"
#include "tools/module/apo_module.h"

namespace {

// The outputs, opened before any work so that a folder that cannot be written fails the run
// at once; the records go to their files as they come, and the files are put in place together,
// only when the whole run succeeded.
struct Outputs {
    std::unique_ptr<AudioSink> audio;
    std::unique_ptr<PendingFile> records;
    std::unique_ptr<PendingFile> recordsText;
    std::unique_ptr<PendingFile> picture;
    SpectrogramColumns spectra;

    // A live stream's interrupt stops the stream, whose outputs are then written whole: `interrupted` null.
    Outputs(const HostOptions& options, const StreamFormat& format, uint64_t frames,
            const std::atomic<bool>* interrupted)
        : interrupted_(interrupted) {
        CheckDistinctFiles(options.input, {options.output, options.records, options.recordsText, options.picture});
        if (!options.output.empty())
            audio = std::make_unique<AudioSink>(options.output, format.rate, format.channels, frames);
        if (!options.records.empty()) records = std::make_unique<PendingFile>(options.records);
        if (!options.recordsText.empty()) recordsText = std::make_unique<PendingFile>(options.recordsText);
        if (!options.picture.empty()) {
            CheckPictureFormat(PictureFormatFor(options.picture));
            picture = std::make_unique<PendingFile>(options.picture);
        }
    }

    // Each step looks for an interrupt first: an output is put in place whole or not at all.
    void Add(const std::vector<PublishedRecord>& published) {
        for (const PublishedRecord& p : published) {
            CheckInterrupt();
            if (records) records->Write(&p.record, sizeof(p.record));
            if (recordsText) {
                std::string line = RecordLine(p.record) + "\n";
                recordsText->Write(line.data(), line.size());
            }
            if (picture && !p.atUnlock) spectra.Add(p);
        }
    }

    void Finish(const PictureHeading& heading, std::vector<std::string>& written) {
        if (picture) {
            CheckInterrupt();
            std::vector<uint8_t> bytes = DrawSpectrogram(spectra, heading, PictureFormatFor(picture->Target()));
            picture->Write(bytes.data(), bytes.size());
        }
        std::vector<PendingFile*> files;
        if (audio) {
            CheckInterrupt();
            audio->Finish();
            files.push_back(&audio->File());
        }
        for (PendingFile* file : {records.get(), recordsText.get(), picture.get()})
            if (file) files.push_back(file);
        CheckInterrupt();
        // No target is replaced before every one is known to take its file.
        CommitTogether(files);
        for (PendingFile* file : files) written.push_back(PathText(file->Target()));
    }

    void CheckInterrupt() const {
        if (interrupted_ && interrupted_->load()) throw ToolError("interrupted");
    }

private:
    const std::atomic<bool>* interrupted_;
};

// The most samples a buffer holds: the host's copies in and out and the effect's connections are
// each that big, so that a run never asks for more memory than a machine has.
constexpr uint64_t kLargestBufferSamples = 16777216;

// An open that fails once an interrupt came failed for it: a pipe's header cut short, a FIFO that no
// writer opened, a device's open that waited. The run says what any interrupted run says.
template <typename Open>
auto OpenedUninterrupted(const HostOptions& options, Open open) {
    try {
        return open();
    } catch (const ToolError&) {
        if (options.interrupted && options.interrupted->load()) throw ToolError("interrupted");
        throw;
    }
}

// ToolError when a buffer is too large to be had.
void CheckBufferSamples(UINT32 frames, UINT32 channels) {
    if (uint64_t(frames) * channels > kLargestBufferSamples)
        throw ToolError("a buffer of " + std::to_string(frames) + " frames of " + std::to_string(channels) +
                        " channels is too large: --buffer times --channels (or the input's channels) is at most " +
                        std::to_string(kLargestBufferSamples) + " samples");
}

// A file's buffer: --buffer, else 10 ms.
UINT32 BufferFrames(const HostOptions& options, const StreamFormat& format) {
    UINT32 frames = options.bufferFrames ? options.bufferFrames : std::max<UINT32>(1, format.rate / 100);
    CheckBufferSamples(frames, format.channels);
    return frames;
}

// What a run streams.
struct RunInput {
    std::unique_ptr<LiveInput> packets;  // a file's or the sweep's buffers, or a capture device's periods
    uint64_t frames;                     // the length, 0 when not known
    bool live;                           // a capture, or a file played to the options' render device
    uint64_t frameLimit;                 // live: 0 for none
};

// A file or the sweep, live when the options name a render device.
RunInput FileInput(const HostOptions& options, AudioSource& source) {
    return {FilePackets(source, BufferFrames(options, source.Format())), source.Frames(), !options.render.empty(), 0};
}

// Inside the run's COM apartment. The devices are closed before the outputs are committed, so that
// what was rendered has been played.
HostReport Run(const HostOptions& options, RunInput input) {
    const StreamFormat own = input.packets->Format();
    HostReport report;
    report.input = input.packets->Description();
    report.rate = own.rate;
    report.pace = input.live ? Pace::Realtime : options.pace;
    report.bufferFrames = input.packets->PeriodFrames();
    // A device's period is its own (on Windows, so are its channels).
    CheckBufferSamples(report.bufferFrames, own.channels);
    // Shared with the stream, which keeps it when it abandons the device.
    std::shared_ptr<LiveOutput> render = options.render.empty() ? nullptr : OpenedUninterrupted(options, [&] {
        return OpenRender(options.render, own.rate, own.channels, report.bufferFrames);
    });
    LiveStats live;

    Outputs outputs(options, own, input.frames, input.live ? nullptr : options.interrupted);

    RecordLog log;
    {
        // First, so that an endpoint another run publishes on is refused before the module is touched.
        HostEndpoint endpoint(options.endpoint, options.storeFolder, log);
        if (!endpoint.Warning().empty()) WriteLine(stderr, "apo-host: " + endpoint.Warning());
        ApoModule module(options.module);
        module.Register();
        PassClock clock(report.pace);
        if (report.pace == Pace::Offline) endpoint.AwaitNextPass();
        ComRef<IAudioProcessingObject> effect = module.CreateEffect();
        module.RequireEngine();
        APOInitSystemEffects init = endpoint.InitRecord(CLSID_CROVUVIVAZA);
        HRESULT hr = effect->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init));
        if (FAILED(hr)) throw ToolError("the effect's Initialize failed: " + HresultText(hr));

        NegotiatedFormats formats = NegotiateFormats(effect.get(), own);
        report.asked = formats.asked;
        report.agreedInput = formats.agreedInput;
        report.agreedOutput = formats.agreedOutput;

        std::optional<LiveView> view;
        if (options.liveView) view.emplace("apo-host  " + report.input + "  →  " + formats.agreedInput);
        auto show = [&](const StreamStats& stats, bool last) {
            std::optional<PublishedRecord> latest = log.Latest();
            LiveProgress progress{stats.frames, input.frames, own.rate,
                                  LoadPercent(stats, log.AnalysisCpuSeconds(), own.rate), log.Count()};
            view->Show(latest ? latest->record : SpectrumRecord{}, progress, last);
        };
        auto onBuffer = [&](const StreamStats& stats) {
            outputs.CheckInterrupt();
            outputs.Add(log.Take());
            if (view) show(stats, false);
        };
        report.stats =
            RunStream({effect.get(), formats, *input.packets, report.pace, input.live ? &live : nullptr, render,
                       input.frameLimit, options.interrupted, outputs.audio.get(), clock, endpoint, log, onBuffer});
        render.reset();
        input.packets.reset();
        if (live.stop == LiveStop::Interrupt) live.interruption = InterruptCatcher::Cause();
        if (view) show(report.stats, true);
        report.publishTrouble = endpoint.Trouble();
    }
    outputs.CheckInterrupt();

    outputs.Add(log.Take());
    std::optional<PublishedRecord> last = log.Latest();
    report.records = log.Count();
    report.spectra = log.Spectra();
    report.spectraEnd = log.SpectraEnd();
    report.zeroRecordLast = last && last->atUnlock && IsZeroRecord(last->record);
    report.analysisCpuSeconds = log.AnalysisCpuSeconds();
    outputs.Finish({report.input, own.rate, own.channels,
                    UnanalysedAudioText(report.spectra, report.spectraEnd, report.stats.frames, own.rate)},
                   report.written);
    if (input.live) report.live = std::move(live);
    return report;
}

}  // namespace

// One apartment for the whole run: the devices, the endpoint and the effect are COM objects on Windows.
HostReport RunHost(const HostOptions& options) {
    ComApartment apartment;
    if (!options.capture.empty()) {
        // Before the device allocates its period (on Windows the channels asked for are not the device's,
        // which the run checks once it is open).
        CheckBufferSamples(options.bufferFrames, options.channels);
        std::unique_ptr<LiveInput> capture = OpenedUninterrupted(options, [&] {
            return OpenCapture(options.capture, options.rate, options.channels, options.bufferFrames);
        });
        if (options.pace == Pace::Realtime) capture = AtRealTimePace(std::move(capture));
        // In the device's frames: on Windows its rate is the engine's, not --rate.
        const uint64_t frameLimit = options.seconds ? uint64_t(std::llround(*options.seconds * capture->Format().rate))
                                                    : 0;
        return Run(options, {std::move(capture), frameLimit, true, frameLimit});
    }
    if (options.input.empty()) {
        std::unique_ptr<AudioSource> sweep = MakeSweep(options.rate, options.channels, options.seconds.value_or(10));
        return Run(options, FileInput(options, *sweep));
    }
    std::unique_ptr<AudioSource> source = OpenedUninterrupted(options, [&] { return OpenAudioFile(options.input); });
    if (options.seconds) source = FirstSeconds(std::move(source), *options.seconds);
    return Run(options, FileInput(options, *source));
}

HostReport RunHost(const HostOptions& options, AudioSource& source) {
    ComApartment apartment;
    return Run(options, FileInput(options, source));
}

HostReport RunHost(const HostOptions& options, std::unique_ptr<LiveInput> input, uint64_t frameLimit) {
    ComApartment apartment;
    return Run(options, {std::move(input), frameLimit, true, frameLimit});
}
