#include "tools/apo-host/host_session.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "tools/apo-host/apo_module.h"
#include "tools/apo-host/file_identity.h"
#include "tools/apo-host/host_endpoint.h"
#include "tools/apo-host/live_view.h"
#include "tools/apo-host/spectrogram_picture.h"
#include "tools/common/com_apartment.h"
#include "tools/common/hresult_text.h"
#include "tools/common/path_text.h"
#include "tools/common/record_text.h"
#include "tools/common/tool_error.h"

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

    Outputs(const HostOptions& options, const StreamFormat& format, uint64_t frames)
        : interrupted_(options.interrupted) {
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
// writer opened. The run says what any interrupted run says.
std::unique_ptr<AudioSource> OpenInput(const HostOptions& options) {
    try {
        return OpenAudioFile(options.input);
    } catch (const ToolError&) {
        if (options.interrupted && options.interrupted->load()) throw ToolError("interrupted");
        throw;
    }
}

}  // namespace

HostReport RunHost(const HostOptions& options) {
    if (options.input.empty())
        return RunHost(options, *MakeSweep(options.rate, options.channels, options.seconds.value_or(10)));
    std::unique_ptr<AudioSource> source = OpenInput(options);
    if (options.seconds) source = FirstSeconds(std::move(source), *options.seconds);
    return RunHost(options, *source);
}

HostReport RunHost(const HostOptions& options, AudioSource& source) {
    const StreamFormat own = source.Format();
    HostReport report;
    report.input = source.Description();
    report.rate = own.rate;
    report.pace = options.pace;
    report.bufferFrames = options.bufferFrames ? options.bufferFrames : std::max<UINT32>(1, own.rate / 100);
    if (uint64_t(report.bufferFrames) * own.channels > kLargestBufferSamples)
        throw ToolError("a buffer of " + std::to_string(report.bufferFrames) + " frames of " +
                        std::to_string(own.channels) + " channels is too large: --buffer times --channels (or the " +
                        "input's channels) is at most " + std::to_string(kLargestBufferSamples) + " samples");

    Outputs outputs(options, own, source.Frames());

    RecordLog log;
    {
        ComApartment apartment;  // left after every COM object of the run is gone
        // First, so that an endpoint another run publishes on is refused before the module is touched.
        HostEndpoint endpoint(options.endpoint, options.storeFolder, log);
        if (!endpoint.Warning().empty()) std::fprintf(stderr, "apo-host: %s\n", endpoint.Warning().c_str());
        ApoModule module(options.module);
        module.Register();
        PassClock clock(options.pace, endpoint, log);
        ComRef<IAudioProcessingObject> effect = module.CreateEffect();
        module.RequireEngine();
        APOInitSystemEffects init = endpoint.InitRecord(CLSID_CROVUVIVAZA);
        HRESULT hr = effect->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init));
        if (FAILED(hr)) throw ToolError("the effect's Initialize failed: " + HresultText(hr));

        NegotiatedFormats formats = NegotiateFormats(effect.get(), own);
        report.asked = formats.asked;
        report.agreedInput = formats.agreedInput;
        report.agreedOutput = formats.agreedOutput;

        std::optional<LiveView> live;
        if (options.liveView) live.emplace("apo-host  " + report.input + "  →  " + formats.agreedInput);
        auto show = [&](const StreamStats& stats, bool last) {
            std::optional<PublishedRecord> latest = log.Latest();
            LiveProgress progress{stats.frames, source.Frames(), own.rate,
                                  LoadPercent(stats, log.AnalysisCpuSeconds(), own.rate), log.Count()};
            live->Show(latest ? latest->record : SpectrumRecord{}, progress, last);
        };
        auto onBuffer = [&](const StreamStats& stats) {
            outputs.CheckInterrupt();
            outputs.Add(log.Take());
            if (live) show(stats, false);
        };
        report.stats = RunStream(effect.get(), formats, source, outputs.audio.get(), report.bufferFrames, options.pace,
                                 clock, log, onBuffer);
        if (live) show(report.stats, true);
        report.publishTrouble = endpoint.Trouble();
    }
    outputs.CheckInterrupt();

    outputs.Add(log.Take());
    std::optional<PublishedRecord> last = log.Latest();
    report.records = log.Count();
    report.spectra = log.Spectra();
    report.zeroRecordLast = last && last->atUnlock && IsZeroRecord(last->record);
    report.analysisCpuSeconds = log.AnalysisCpuSeconds();
    outputs.Finish({report.input, own.rate, own.channels}, report.written);
    return report;
}
