// apo-host: plays the audio engine's part for the effect module, through its exports and COM
// interfaces only, on a file, a generated sweep or a live device.
#include <cstdio>
#include <map>

#include <CLI/CLI.hpp>

#include "tools/apo-host/host_session.h"
#include "tools/apo-host/spectrogram_picture.h"
#include "tools/apo-host/summary.h"
#include "tools/audio/audio_sink.h"
#include "tools/audio/audio_source.h"
#include "tools/audio/live_device.h"
#include "tools/common/command_line.h"
#include "tools/common/console_text.h"
#include "tools/common/interrupts.h"
#include "tools/common/tool_error.h"
#include "tools/display/terminal_frame.h"
#include "tools/endpoint/endpoint.h"
#include "tools/module/executable_folder.h"

namespace {

// Fills HostOptions from the command line, settles the endpoint, runs the host and prints its
// summary. A combination of options the parser cannot rule out itself is refused before anything
// runs.
int HostMain(int argc, char** argv) {
    CLI::App app{
        "Runs the effect module as the audio engine does: loads and registers it, creates the effect, "
        "initializes it for an endpoint, negotiates the format, locks it and hands it every buffer "
        "of a file (or of a generated 20 Hz to 20 kHz sweep, or of a live capture device), then unlocks, releases and "
        "unregisters."};
    HostOptions options;
    // The defaults are set before the options are declared, because capture_default_str takes the
    // default shown in the help from the variable's value at that moment.
    options.module = ModuleBesideExecutable();
    options.endpoint = DefaultEndpoint();
    std::optional<std::string> storeFolder = DefaultStoreFolder();
    options.storeFolder = storeFolder.value_or("");
    bool listEndpoints = false;

    // The handle is kept so that --capture, --rate and --channels can exclude a file: a file comes
    // with its own rate and channels.
    auto* input = app.add_option("INPUT", options.input,
                                 std::string(kAudioFileForms) + "; without one, the generated sweep");
    app.add_option("--module", options.module, "the module file")->capture_default_str();
    app.add_option("--endpoint", options.endpoint, std::string("the endpoint: ") + kEndpointForms)
        ->default_str(DefaultEndpointText());
    app.add_flag("--list-endpoints", listEndpoints, "print the endpoints and exit");
    app.add_option("--capture", options.capture,
                   "a live input instead of a file: an ALSA PCM, on Windows an endpoint (\"default\")")
        ->excludes(input);
    // Not exclusive with INPUT or --capture, so a file, the sweep or a live input can each be
    // named together with it; --pace is what rules it out.
    app.add_option("--render", options.render,
                   "plays the processed stream live: an ALSA PCM, on Windows an endpoint (\"default\")");
    app.add_option("--rate", options.rate, "sweep or capture: frames per second")
        ->capture_default_str()
        ->excludes(input)
        ->check(NumberInRange(1, 100000000));
    app.add_option("--channels", options.channels, "sweep or capture: channels")
        ->capture_default_str()
        ->excludes(input)
        ->check(NumberInRange(1, 16383));
    app.add_option("--seconds", options.seconds,
                   "the sweep's length [default: 10]; with INPUT, its first seconds; a capture's length [default: "
                   "until stopped]")
        ->check(NumberInRange(0.001, 86400));
    app.add_option("--buffer", options.bufferFrames, "frames per buffer, a live device's period [default: 10 ms]")
        ->check(NumberInRange(1, 16777216));
    std::map<std::string, Pace> paces{{"offline", Pace::Offline}, {"realtime", Pace::Realtime}};
    // default_str sets the help's text alone; without the option, options.pace keeps the value
    // HostOptions gave it. The handle is kept because the check after parsing must tell a pace
    // that was typed from that default.
    auto* pace = app.add_option("--pace", options.pace,
                                "offline: as fast as it goes, the spectrum a pure function of the input; realtime: a "
                                "buffer every buffer period, and a capture read no faster (for a device that keeps "
                                "no clock)")
                     ->transform(CLI::CheckedTransformer(paces))
                     ->default_str("offline")
                     ->excludes("--render");
    app.add_option("--output", options.output, std::string("processed audio: ") + kAudioSinkForms);
    app.add_option("--records", options.records, "every published record, 472 bytes each, back to back");
    app.add_option("--records-text", options.recordsText, "every published record as a line of 118 integers");
    app.add_option("--picture", options.picture,
                   "spectrogram of the band and bin levels with its axes and colour key: " + PictureFormatsText());
    // Without a default folder the option is not offered, and options.storeFolder stays the empty
    // string set above.
    if (storeFolder)
        app.add_option("--store-folder", options.storeFolder, "where the endpoint store is published for spectrum-view")
            ->capture_default_str();
    // False means that there is nothing left to run, which counts as success.
    if (!ParseCommandLine(app, argc, argv)) return kExitSuccess;
    // An exclusion between the two options would also forbid --pace realtime, which a capture
    // allows. So --capture alone passes, since the count is 0, --capture with --pace realtime
    // passes, and --capture with --pace offline is a usage error.
    if (!options.capture.empty() && pace->count() && options.pace == Pace::Offline)
        throw ToolError(
            "--capture excludes --pace offline: a capture runs at the device's pace, or at most in real "
            "time (--pace realtime)",
            kExitUsage);

    // Comes before ParseEndpoint, so the list can be printed whatever --endpoint holds.
    if (listEndpoints) return PrintEndpoints();
    options.endpoint = ParseEndpoint(options.endpoint);
    // Works on the endpoint as parsed, so it has to follow the line above; a run without a capture
    // keeps that endpoint as it is.
    if (!options.capture.empty()) options.endpoint = PublishingEndpoint(options.capture, options.endpoint);
    options.liveView = StdoutIsTerminal();
    // An interrupted run still unlocks, unregisters and removes its unfinished outputs.
    InterruptCatcher interrupts(RefusedWrites::FailTheWrite);
    // Points into `interrupts`, which must therefore outlive RunHost; as a local of this function
    // it does.
    options.interrupted = &interrupts.Interrupted();

    HostReport report = RunHost(options);
    // Printed before the failure is raised, so a run cut short by a device still shows what it
    // measured, and then ends with the error.
    for (const std::string& line : SummaryLines(report)) WriteLine(stdout, line);
    // A device that failed mid-stream: the outputs hold what came before it.
    if (report.live && !report.live->failure.empty()) throw ToolError(report.live->failure);
    return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) { return ToolMain("apo-host", argc, argv, HostMain); }
