// spectrum-view: the user-interface side. Reads the spectrum record that a host publishes on an
// endpoint's property store, from another process, and shows it; with --listen it keeps a capture
// stream open meanwhile, so that the engine runs the endpoint's effects.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/audio/capture_listener.h"
#include "tools/audio/live_device.h"
#include "tools/common/com_apartment.h"
#include "tools/common/command_line.h"
#include "tools/common/console_text.h"
#include "tools/common/hresult_text.h"
#include "tools/common/interrupts.h"
#include "tools/common/tool_error.h"
#include "tools/display/record_text.h"
#include "tools/display/spectrum_bars.h"
#include "tools/display/terminal_frame.h"
#include "tools/endpoint/endpoint.h"
#include "tools/spectrum-view/viewer_reading.h"
#include "tools/spectrum-view/viewer_store.h"
#include "tools/spectrum-view/viewer_window.h"

namespace {

constexpr long kPollMs = 100;
constexpr char kListenHow[] = "try --listen";

// One line for scripts: a status word, then the record's integers.
std::string PlainLine(const Reading& reading) {
    switch (reading.seen) {
    case Seen::Nothing:
        return "none";
    case Seen::Unreadable:
        return "unreadable " + HresultText(reading.hr);
    case Seen::Zero:
        return "zero " + RecordLine(reading.record);
    case Seen::Stale:
        return "stale " + RecordLine(reading.record);
    case Seen::Live:
        break;
    }
    return "live " + RecordLine(reading.record);
}

// What the record's state means for someone watching.
std::string StateLine(const Reading& reading) {
    switch (reading.seen) {
    case Seen::Nothing:
        return NoRecordText();
    case Seen::Unreadable:
        return UnreadableStoreText(HresultText(reading.hr));
    case Seen::Zero:
        return ZeroRecordText();
    case Seen::Stale:
        return StaleRecordText();
    case Seen::Live:
        break;
    }
    return LiveRecordText();
}

// What the view says beside the record: that it listens, or why not; or, not listening, the hint
// once no live record came for a while.
struct Listening {
    const CaptureListener* listener;
    bool longWithoutRecords;
};

// The title (saying whether the view listens), the state, the hint and the bars as tall as fit;
// none when the bars do not fit.
std::vector<std::string> Screen(const std::string& endpoint, const Reading& reading, const Listening& listening,
                                UINT32 rate, TerminalSize size) {
    std::string title = "spectrum-view  " + (endpoint.empty() ? DefaultEndpointText() : "endpoint " + endpoint);
    if (listening.listener) {
        std::string lost = listening.listener->Lost();
        title += lost.empty() ? ", listening" : ", " + NotListeningText(lost);
    }
    std::vector<std::string> lines{title, StateLine(reading)};
    if (!listening.listener && listening.longWithoutRecords) lines.push_back(CaptureHintText(kListenHow));
    std::vector<std::string> bars = BarsToFit(reading.record, TerminalSize{size.columns, size.rows - int(lines.size())},
                                              rate);
    if (bars.empty()) return {};
    for (std::string& line : bars) lines.push_back(std::move(line));
    return lines;
}

// "spectrum-view: LINE" on standard error the first time `when` holds.
void SayOnce(bool& said, bool when, const std::string& line) {
    if (when && !said) WriteLine(stderr, "spectrum-view: " + line);
    said = said || when;
}

void SleepPoll() {
    timespec pause{0, kPollMs * 1000000L};
    nanosleep(&pause, nullptr);
}

int ViewerMain(int argc, char** argv) {
    CLI::App app{"Shows the live spectrum that apo-host publishes on an endpoint, from another process."};
    std::string endpoint = DefaultEndpoint();
    CLI::Option* endpointOption =
        app.add_option("ENDPOINT", endpoint,
                       std::string("the endpoint, as apo-host --endpoint takes it: ") + kEndpointForms)
            ->default_str(DefaultEndpointText());
    bool listEndpoints = false;
    app.add_flag("--list-endpoints", listEndpoints, "print the endpoints and exit");
    std::optional<std::string> defaultFolder = DefaultStoreFolder();
    std::string folder = defaultFolder.value_or("");
    if (defaultFolder)
        app.add_option("--store-folder", folder, "folder of the published endpoint stores")->capture_default_str();
    // The record carries no rate: the frequency labels take it from here (the window also from the
    // endpoint's device format), else 48000.
    std::optional<UINT32> rate;
    app.add_option("--rate", rate,
                   "frames per second of the stream the record is analysed from, for the frequency labels " +
                       std::string(kRateDefaultText))
        ->check(NumberInRange(1, 100000000));
    bool once = false;
    CLI::Option* onceOption = app.add_flag("--once", once, "print the current record as one line and exit");
    bool listen = false;
    app.add_flag("--listen", listen,
                 "keep a capture stream open on the endpoint while the view runs, its samples discarded, so that "
                 "the engine runs the endpoint's effects (Linux: on ALSA's default capture)")
        ->excludes(onceOption);
    bool window = false;
    AddWindowOption(app, window, onceOption);
    if (!ParseCommandLine(app, argc, argv)) return kExitSuccess;
    if (listEndpoints) return PrintEndpoints();
    // Without ENDPOINT the window offers the endpoints to choose from.
    if (window) return ShowViewerWindow(endpointOption->count() == 0 ? "" : ParseEndpoint(endpoint), rate, listen);

    endpoint = ParseEndpoint(endpoint);
    ComApartment apartment;
    ViewerStore store(endpoint, folder);
    RecordWatch watch;

    // An interrupt cuts short the poll's sleep or a write to a full pipe, and the loop sees it at
    // once. The store's reads never block.
    InterruptCatcher interrupts(RefusedWrites::EndTheProcess);
    bool terminal = !once && StdoutIsTerminal();
    // After the catcher, which lets the listener end a read that a stalled device blocks.
    std::unique_ptr<CaptureListener> listener = listen ? std::make_unique<CaptureListener>(ListenedCapture(endpoint))
                                                       : nullptr;
    // Off a terminal standard output stays the records' lines: the rest goes to standard error, once.
    if (listener && !terminal) WriteLine(stderr, "spectrum-view: listening on the " + listener->Description());
    bool hinted = false, lostSaid = false;
    TerminalFrame frame(stdout);
    Reading shown;
    bool first = true;
    while (!interrupts.Interrupted()) {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        Reading reading = watch.Next(store.Properties(), store.SecondsSinceWritten(), now);
        Listening listening{listener.get(), watch.LongWithoutRecords(now)};
        if (terminal) {
            // Every poll, so that a resized terminal is followed; the frame skips what did not change.
            frame.Draw(
                [&](TerminalSize size) { return Screen(endpoint, reading, listening, rate.value_or(48000), size); },
                "spectrum-view  " + StateLine(reading));
        } else {
            if (first || reading != shown) {
                WriteLine(stdout, PlainLine(reading));
                std::fflush(stdout);
            }
            SayOnce(hinted, !listener && listening.longWithoutRecords,
                    StateLine(reading) + "; " + CaptureHintText(kListenHow));
            std::string lost = listener ? listener->Lost() : "";
            SayOnce(lostSaid, !lost.empty(), NotListeningText(lost));
        }
        shown = reading;
        first = false;
        if (once) break;
        SleepPoll();
    }
    return shown.seen == Seen::Unreadable ? kExitFailure : kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) { return ToolMain("spectrum-view", argc, argv, ViewerMain); }
