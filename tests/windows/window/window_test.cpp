// spectrum-view's window on the platform's own endpoint store: records published here are
// read back from what the window paints.
#include "tools/spectrum-view/spectrum_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/com_ref.h"
#include "platform/module_ids.h"
#include "tests/windows/window/window_capture.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint_lookup.h"
#include "tools/spectrum-view/viewer_reading.h"
#include "tools/spectrum-view/window_layout.h"

namespace {

// A spectrum's shape: more in the low bands, with a ripple.
SpectrumRecord Loud() {
    SpectrumRecord record{};
    record.nHeader11 = 411;
    record.nHeader12 = 1200;
    for (int i = 0; i < kBandLevelCount; ++i) record.nBandLevels[i] = 128 - i + (i % 6) * 3 - (i % 11);
    for (int i = 0; i < kBinLevelCount; ++i) record.nBinLevels[i] = 60 + (i * 37) % 70;
    return record;
}

// Loud, 40 levels lower.
SpectrumRecord Quiet() {
    SpectrumRecord record = Loud();
    for (INT32& level : record.nBandLevels) level = std::max(0, level - 40);
    for (INT32& level : record.nBinLevels) level = std::max(0, level - 40);
    return record;
}

void Pump(DWORD ms) {
    DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < ms) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

std::string Title(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return NarrowText(text);
}

class SpectrumWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ComRef<IMMDeviceEnumerator> enumerator = DeviceEnumerator();
        ComRef<IMMDevice> capture = FindEndpoint(enumerator.get(), "", eCapture);  // Wine's one capture endpoint
        deviceId_ = DeviceIdText(capture.get());
        renderId_ = DeviceIdText(FindEndpoint(enumerator.get(), "", eRender).get());
        ASSERT_EQ(capture->OpenPropertyStore(STGM_READWRITE, store_.Out()), S_OK);
        guid_ = EndpointGuidText(store_.get());
        rate_ = DeviceFormatRate(store_.get()).value_or(kDefaultRate);
    }
    static void TearDownTestSuite() { store_.Reset(); }

    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }  // the window's WM_QUIT
    }

    static void Publish(const void* bytes, ULONG size) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_BLOB;
        value.blob.cbSize = size;
        value.blob.pBlobData = static_cast<BYTE*>(const_cast<void*>(bytes));
        ASSERT_EQ(store_->SetValue(PKEY_SpectrumData, value), S_OK);
    }
    // As a host's pass: its placeholder, then the record, so that the store's write time moves
    // even for a record equal to the one before (Wine's moves only when the bytes change).
    static void Publish(const SpectrumRecord& record) {
        const UINT32 placeholder = 0;
        Publish(&placeholder, sizeof(placeholder));
        Publish(&record, sizeof(record));
    }

    void Open(const std::string& endpoint, std::optional<UINT32> rate = std::nullopt, bool listen = false) {
        hwnd_ = CreateSpectrumWindow(endpoint, rate, listen);
        ASSERT_TRUE(hwnd_);
        Pump(300);
    }

    // The layout the window must have drawn for `record`, at its client size.
    WindowLayout Expected(const SpectrumRecord& record, WindowState state, UINT32 rate) const {
        RECT client;
        GetClientRect(hwnd_, &client);
        WindowView view;
        view.state = state;
        view.record = record;
        view.rate = rate;
        return LayOutWindow(view, client.right, client.bottom);
    }

    static inline ComRef<IPropertyStore> store_;
    static inline std::string deviceId_, renderId_, guid_;
    static inline UINT32 rate_ = kDefaultRate;
    HWND hwnd_ = nullptr;
};

// A bar's column in the capture holds exactly the bar's pixels of its colour.
void ExpectBars(const Capture& capture, const PanelLayout& panel) {
    const PixelRect& plot = panel.plot;
    for (size_t i = 0; i < panel.bars.size(); ++i) {
        const PixelRect& bar = panel.bars[i];
        int x = (bar.left + bar.right) / 2;
        PixelRect column{x, plot.top - 4, x + 1, plot.bottom};
        EXPECT_EQ(capture.Count(column, panel.barColour), bar.bottom - bar.top) << panel.title << " bar " << i;
    }
}

void ExpectStatus(const Capture& capture, const WindowLayout& layout) {
    EXPECT_GT(capture.Count(layout.status, layout.statusColour), 20) << layout.statusText;
    for (uint32_t other : {window_colour::kLive, window_colour::kStopped, window_colour::kFault})
        if (other != layout.statusColour) {
            EXPECT_EQ(capture.Count(layout.status, other), 0) << layout.statusText;
        }
}

void ExpectFrequencyTicks(const Capture& capture, const PanelLayout& panel) {
    for (const AxisTick& tick : panel.frequencyTicks)
        EXPECT_EQ(capture.At(tick.at, panel.plot.bottom + 2), window_colour::kAxis) << panel.title << " " << tick.label;
}

// Live records: bars as tall as the latest record's levels, markers above them where the
// earlier, louder record's peaks fall back, the header and status drawn, the title saying live.
// Then the zero record: no bars and the status stopped.
TEST_F(SpectrumWindow, DrawsTheLiveRecordWithPeaksThenStopsAtTheZeroRecord) {
    Publish(Loud());
    Open(guid_);
    Pump(300);
    Publish(Quiet());
    Pump(400);
    Capture capture = CaptureClient(hwnd_);
    if (const char* path = std::getenv("SPECTRUM_WINDOW_BMP")) {
        std::wstring wide(path, path + std::strlen(path));
        EXPECT_TRUE(WriteBmp(capture, wide));
    }
    WindowLayout layout = Expected(Quiet(), WindowState::Live, rate_);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - live");
    ExpectBars(capture, layout.bands);
    ExpectBars(capture, layout.bins);
    ExpectStatus(capture, layout);
    EXPECT_GT(capture.Count(layout.header, window_colour::kText), 50);
    ExpectFrequencyTicks(capture, layout.bands);
    ExpectFrequencyTicks(capture, layout.bins);

    // Each marker: two rows, between the loud level and 20 levels below it, above the quiet bar.
    WindowLayout loud = Expected(Loud(), WindowState::Live, rate_);
    for (const auto& [panel, loudPanel] : {std::pair{&layout.bands, &loud.bands}, {&layout.bins, &loud.bins}}) {
        const PixelRect& plot = panel->plot;
        int plotHeight = plot.bottom - plot.top;
        for (size_t i = 0; i < panel->bars.size(); ++i) {
            int x = (panel->bars[i].left + panel->bars[i].right) / 2;
            int top = plot.top - 4;
            while (top < plot.bottom && capture.At(x, top) != window_colour::kPeak) ++top;
            ASSERT_LT(top, plot.bottom) << panel->title << " bar " << i << ": no marker";
            EXPECT_EQ(capture.Count({x, plot.top - 4, x + 1, plot.bottom}, window_colour::kPeak), 2) << i;
            int loudTop = loudPanel->bars[i].top;
            EXPECT_GE(top + 2, loudTop) << panel->title << " bar " << i;
            EXPECT_LE(top + 2, loudTop + 20 * plotHeight / kTopLevel + 1) << panel->title << " bar " << i;
            EXPECT_LT(top + 2, panel->bars[i].top) << panel->title << " bar " << i;
        }
    }

    SpectrumRecord zero{};
    Publish(zero);
    Pump(400);
    capture = CaptureClient(hwnd_);
    layout = Expected(zero, WindowState::Stopped, rate_);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - all zero: stopped or silent");
    ExpectBars(capture, layout.bands);
    ExpectBars(capture, layout.bins);
    EXPECT_EQ(capture.Count(layout.bands.plot, window_colour::kBandBar), 0);
    ExpectStatus(capture, layout);
}

// The window follows its size; the frequency axis is at --rate when given, else at the device
// format's rate.
TEST_F(SpectrumWindow, FollowsItsSizeAndTheRate) {
    for (std::optional<UINT32> rate : {std::optional<UINT32>{}, std::optional<UINT32>{44100}}) {
        Publish(Loud());
        Open(guid_, rate);
        for (auto [width, height] : {std::pair{700, 450}, {1100, 800}}) {
            Publish(Loud());
            SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
            Pump(300);
            Capture capture = CaptureClient(hwnd_);
            WindowLayout layout = Expected(Loud(), WindowState::Live, rate.value_or(rate_));
            ASSERT_LT(capture.width, width);
            ASSERT_GT(capture.width, width - 40);
            ExpectBars(capture, layout.bands);
            ExpectBars(capture, layout.bins);
            ExpectFrequencyTicks(capture, layout.bands);
            ExpectFrequencyTicks(capture, layout.bins);
        }
        DestroyWindow(hwnd_);
    }
}

// A record not renewed for a second is stale: its bars stay, the status and the title say so.
TEST_F(SpectrumWindow, SaysWhenTheRecordIsNoLongerRenewed) {
    Publish(Loud());
    Open(guid_);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - live");
    Pump(1200);
    WindowLayout layout = Expected(Loud(), WindowState::Stale, rate_);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - " + layout.statusText);
    Capture capture = CaptureClient(hwnd_);
    ExpectBars(capture, layout.bands);
    ExpectStatus(capture, layout);

    Publish(Loud());
    Pump(300);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - live");
}

// What the store holds, or that there is no such endpoint, in the status line and the title.
TEST_F(SpectrumWindow, SaysWhenThereIsNoRecordOrNoEndpoint) {
    const UINT32 placeholder = 0;  // a value that is not a record, as the host leaves between passes
    Publish(&placeholder, sizeof(placeholder));
    Open(deviceId_);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + deviceId_ + " - no record yet");
    ExpectStatus(CaptureClient(hwnd_), Expected({}, WindowState::NoRecord, rate_));
    DestroyWindow(hwnd_);

    const std::string missing = "{00000000-0000-0000-0000-000000000001}";
    Open(missing);
    EXPECT_EQ(Title(hwnd_),
              "spectrum-view - " + missing + " - endpoint not found: no endpoint has the GUID " + missing);
    WindowView view;
    view.state = WindowState::NotFound;
    RECT client;
    GetClientRect(hwnd_, &client);
    ExpectStatus(CaptureClient(hwnd_), LayOutWindow(view, client.right, client.bottom));
}

// Without an endpoint the window lists them, the default capture endpoint selected; the one chosen
// is then shown.
TEST_F(SpectrumWindow, OffersTheEndpointsToChooseFrom) {
    Publish(Loud());
    Open("");
    EXPECT_EQ(Title(hwnd_), "spectrum-view - choose an endpoint");
    HWND list = FindWindowExW(hwnd_, nullptr, L"LISTBOX", nullptr);
    ASSERT_TRUE(list);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    ASSERT_GE(count, 2);  // Wine's render and capture endpoints
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t line[512] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
        if (NarrowText(line).rfind(deviceId_ + "  capture", 0) == 0) chosen = i;
    }
    ASSERT_GE(chosen, 0) << "the capture endpoint is not listed";
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), chosen);
    SendMessageW(hwnd_, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 0), reinterpret_cast<LPARAM>(list));
    Pump(300);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + deviceId_ + " - live");
    Capture capture = CaptureClient(hwnd_);
    WindowLayout layout = Expected(Loud(), WindowState::Live, rate_);
    ExpectBars(capture, layout.bands);
    ExpectStatus(capture, layout);
}

// The Listen box at the status line's end: ticked, the window keeps a capture stream open and its
// title says so; cleared, it closes it. A box ticked at the start (--listen) listens at once.
TEST_F(SpectrumWindow, ListenKeepsACaptureStreamOpenWhileTicked) {
    Publish(Loud());
    Open(guid_);
    HWND box = FindWindowExW(hwnd_, nullptr, L"BUTTON", nullptr);
    ASSERT_TRUE(box);
    EXPECT_EQ(GetDlgCtrlID(box), kListenId);
    RECT placed;
    GetWindowRect(box, &placed);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ((PixelRect{placed.left, placed.top, placed.right, placed.bottom}),
              Expected(Loud(), WindowState::Live, rate_).listen);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - live");

    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        SendMessageW(box, BM_CLICK, 0, 0);
        Publish(Loud());
        Pump(300);
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), ticked ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - live" + (ticked ? " - listening" : ""));
    }
    DestroyWindow(hwnd_);

    Publish(Loud());
    Open(guid_, std::nullopt, true);
    EXPECT_EQ(SendMessageW(FindWindowExW(hwnd_, nullptr, L"BUTTON", nullptr), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + guid_ + " - live - listening");
}

// With no live record for a few seconds (the zero record an ended stream left) and Listen clear,
// the status says where records come from and how to listen; ticking Listen ends the hint. An endpoint that gives no
// capture stream (a render endpoint) clears Listen again, the status saying why.
TEST_F(SpectrumWindow, SaysWhereRecordsComeFromAndWhyItCannotListen) {
    Publish(SpectrumRecord{});
    Open(deviceId_);
    const std::string zero = " - all zero: stopped or silent";
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + deviceId_ + zero);
    Pump(DWORD(kHintSeconds * 1000) + 300);
    const std::string hint = "records come only while something captures from the endpoint: tick Listen (--listen)";
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + deviceId_ + zero + "; " + hint);
    WindowView view;
    view.state = WindowState::Stopped;
    view.longWithoutRecords = true;
    RECT client;
    GetClientRect(hwnd_, &client);
    ExpectStatus(CaptureClient(hwnd_), LayOutWindow(view, client.right, client.bottom));
    HWND box = FindWindowExW(hwnd_, nullptr, L"BUTTON", nullptr);
    SendMessageW(box, BM_CLICK, 0, 0);
    Pump(300);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + deviceId_ + zero + " - listening");
    DestroyWindow(hwnd_);

    Open(renderId_);
    box = FindWindowExW(hwnd_, nullptr, L"BUTTON", nullptr);
    SendMessageW(box, BM_CLICK, 0, 0);
    Pump(300);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Title(hwnd_), "spectrum-view - " + renderId_ + " - no record yet; not listening: endpoint " + renderId_ +
                                " is a render endpoint, not a capture one");
}

// Closing destroys the window and ends its message loop.
TEST_F(SpectrumWindow, ClosesCleanly) {
    Open(guid_);
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd_));
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

// The program itself: spectrum-view.exe --window shows the live record, listening with --listen,
// and exits with 0 when its window is closed.
TEST_F(SpectrumWindow, TheProgramOpensTheWindowAndEndsWhenItCloses) {
    struct Case {
        const wchar_t* options;
        std::string titleEnd;
    };
    for (const Case& c : {Case{L"--window ", " - live"}, Case{L"--window --listen ", " - live - listening"}}) {
        SCOPED_TRACE(c.titleEnd);
        Publish(Loud());
        std::wstring command = L"\"" SPECTRUM_VIEW_EXE L"\" " + std::wstring(c.options) + WideText(guid_);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
        HWND window = nullptr;
        for (int i = 0; i < 200 && !window; ++i) {
            Sleep(50);
            for (HWND found = nullptr; (found = FindWindowExW(nullptr, found, kSpectrumWindowClass, nullptr));) {
                DWORD owner = 0;
                GetWindowThreadProcessId(found, &owner);
                if (owner == process.dwProcessId) window = found;
            }
        }
        ASSERT_TRUE(window) << "no window of spectrum-view.exe";
        Sleep(500);
        EXPECT_EQ(Title(window), "spectrum-view - " + guid_ + c.titleEnd);
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
        DWORD status = 1;
        GetExitCodeProcess(process.hProcess, &status);
        EXPECT_EQ(status, 0u);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace
