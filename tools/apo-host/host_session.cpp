#include "tools/apo-host/host_session.h"

#include <memory>
#include <optional>

#include "platform/controls.h"
#include "tools/apo-host/apo_module.h"
#include "tools/apo-host/host_error.h"
#include "tools/apo-host/live_view.h"
#include "tools/apo-host/spectrogram.h"
#include "tools/apo-host/stand_in_endpoint.h"
#include "tools/common/hresult_text.h"
#include "tools/common/record_text.h"

namespace {

// The outputs, opened before any work so that a folder that cannot be written fails the run
// at once; each is put in place only when the whole run succeeded.
struct Outputs {
    std::unique_ptr<AudioSink> audio;
    std::unique_ptr<PendingFile> records;
    std::unique_ptr<PendingFile> recordsText;
    std::unique_ptr<PendingFile> picture;

    Outputs(const HostOptions& options, const StreamFormat& format) {
        if (!options.output.empty()) audio = std::make_unique<AudioSink>(options.output, format.rate, format.channels);
        if (!options.records.empty()) records = std::make_unique<PendingFile>(options.records);
        if (!options.recordsText.empty()) recordsText = std::make_unique<PendingFile>(options.recordsText);
        if (!options.picture.empty()) picture = std::make_unique<PendingFile>(options.picture);
    }

    void Finish(const std::vector<PublishedRecord>& published, UINT32 rate, std::vector<std::string>& written) {
        if (records)
            for (const PublishedRecord& p : published) records->Write(&p.record, sizeof(p.record));
        if (recordsText)
            for (const PublishedRecord& p : published) {
                std::string line = RecordLine(p.record) + "\n";
                recordsText->Write(line.data(), line.size());
            }
        if (picture) {
            std::vector<PublishedRecord> spectra;
            for (const PublishedRecord& p : published)
                if (!p.atUnlock) spectra.push_back(p);
            std::vector<uint8_t> png = EncodePng(RenderSpectrogram(spectra, rate));
            picture->Write(png.data(), png.size());
        }
        if (audio) {
            audio->Finish();
            written.push_back(audio->Target());
        }
        for (PendingFile* file : {records.get(), recordsText.get(), picture.get()})
            if (file) {
                file->Commit();
                written.push_back(file->Target());
            }
    }
};

// The layer's clock follows audio time for an offline run, and goes back to real time after.
class ClockMode {
public:
    explicit ClockMode(Pace pace) : manual_(pace == Pace::Offline) {
        if (manual_) layer::UseManualClock();
    }
    ~ClockMode() {
        if (manual_) layer::UseRealClock();
    }

private:
    bool manual_;
};

}  // namespace

HostReport RunHost(const HostOptions& options) {
    std::unique_ptr<AudioSource> source =
        options.input.empty() ? MakeSweep(options.rate, options.channels, options.seconds) : OpenAudioFile(options.input);
    return RunHost(options, *source);
}

HostReport RunHost(const HostOptions& options, AudioSource& source) {
    const StreamFormat own = source.Format();
    HostReport report;
    report.input = source.Description();
    report.rate = own.rate;
    report.pace = options.pace;
    report.bufferFrames = options.bufferFrames ? options.bufferFrames : std::max<UINT32>(1, own.rate / 100);

    Outputs outputs(options, own);

    CoInitializeEx(nullptr, 0);  // 0: the multithreaded apartment, as the audio engine's threads
    RecordLog log;
    {
        ApoModule module(options.module);
        module.Register();
        StandInEndpoint endpoint(options.endpoint, options.storeFolder, log);
        ClockMode clock(options.pace);
        ComRef<IAudioProcessingObject> effect = module.CreateEffect();
        APOInitSystemEffects init = endpoint.InitRecord(CLSID_Effect);
        HRESULT hr = effect->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init));
        if (FAILED(hr)) throw HostError("the effect's Initialize failed: " + HresultText(hr));

        NegotiatedFormats formats = NegotiateFormats(effect.get(), own);
        report.asked = formats.asked;
        report.agreedInput = formats.agreedInput;
        report.agreedOutput = formats.agreedOutput;

        std::optional<LiveView> live;
        if (options.liveView) live.emplace("apo-host  " + report.input + "  →  " + formats.agreedInput, source.Frames(), own.rate);
        auto onBuffer = [&](const StreamStats& stats) {
            if (options.interrupted && options.interrupted->load()) throw HostError("interrupted");
            if (live)
                live->Show(log.Latest(), stats.frames, LoadPercent(stats, log.AnalysisCpuSeconds(), own.rate),
                           log.Count(), false);
        };
        report.stats = RunStream(effect.get(), formats, source, outputs.audio.get(), report.bufferFrames,
                                 options.pace, log, onBuffer);
        if (live)
            live->Show(log.Latest(), report.stats.frames, LoadPercent(report.stats, log.AnalysisCpuSeconds(), own.rate),
                       log.Count(), true);
    }
    CoUninitialize();

    std::vector<PublishedRecord> published = log.Records();
    report.records = published.size();
    for (const PublishedRecord& p : published) report.spectra += p.atUnlock ? 0 : 1;
    report.zeroRecordLast = !published.empty() && published.back().atUnlock && IsZeroRecord(published.back().record);
    report.analysisCpuSeconds = log.AnalysisCpuSeconds();
    outputs.Finish(published, own.rate, report.written);
    return report;
}
