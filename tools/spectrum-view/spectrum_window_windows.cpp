/*
 * Runs the spectrum window from the messages Windows sends it. CreateSpectrumWindow hands a
 * WindowData to CreateWindowExW, WM_NCCREATE stores the pointer in the window's user data, and
 * WM_NCDESTROY takes it out again. WM_CREATE either lists the endpoints, from which Choose goes on
 * to ShowSpectrum, or goes to ShowSpectrum directly. From then on a timer tick has Poll turn the
 * store's reading into the view, which ShowTitle and Paint put on screen. The list's handle
 * doubles as the mode: while it is set, polling rests and only the prompt is painted.
 */
#include "tools/spectrum-view/spectrum_window.h"

#include <cstring>
#include <memory>
#include <vector>

#include <mmdeviceapi.h>
#include <mmreg.h>

#include "platform/com_ref.h"
#include "tools/audio/capture_listener.h"
#include "tools/audio/live_device.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/common/wide_text.h"
#include "tools/endpoint/endpoint.h"
#include "tools/endpoint/endpoint_lookup.h"
#include "tools/spectrum-view/viewer_reading.h"
#include "tools/spectrum-view/viewer_store.h"
#include "tools/spectrum-view/window_layout.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr int kListId = 100;
constexpr char kChooseText[] = "choose an endpoint: double-click it, or select it and press Enter";

// What a window keeps between its messages.
struct WindowData {
    std::string endpoint;  // "" while the list offers the endpoints
    // The caller's rate, which wins over the device format's; Poll settles the rate shown once the
    // store is open.
    std::optional<UINT32> rate;
    // Null until a poll manages to open it, then kept for the life of the window.
    std::unique_ptr<ViewerStore> store;
    RecordWatch watch;
    WindowView view;
    // The title last set, which lets ShowTitle skip a poll that changes nothing.
    std::string title;
    HWND list = nullptr;
    // One ID per row of the list, in row order, so that the selected row's index finds its ID.
    std::vector<std::string> listedIds;
    bool listen = false;  // Listen ticked
    std::unique_ptr<CaptureListener> listener;
    HWND listenBox = nullptr;
    HBRUSH background = nullptr;  // behind the check box, as behind everything else
    bool created = false;         // the window owns the data once CreateWindowExW has returned it
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
WindowData* DataOf(HWND hwnd) { return reinterpret_cast<WindowData*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The layout's colours hold red in the high byte, a COLORREF holds it in the low one: 0x123456
// becomes 0x563412.
COLORREF Colour(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

RECT Win32Rect(const PixelRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

void Fill(HDC dc, const PixelRect& rect, uint32_t rgb) {
    // An empty or inverted rectangle draws nothing, so callers need not check a bar of no height.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    HBRUSH brush = CreateSolidBrush(Colour(rgb));
    RECT r = Win32Rect(rect);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Draws one line, centred vertically in `rect`. DT_NOPREFIX keeps an ampersand in the text from
// turning into an underline.
void Text(HDC dc, const std::string& text, PixelRect rect, uint32_t rgb, UINT format) {
    WideString wide = WideText(text);
    RECT r = Win32Rect(rect);
    SetTextColor(dc, Colour(rgb));
    DrawTextW(dc, wide.c_str(), int(wide.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

void DrawPanel(HDC dc, const PanelLayout& panel) {
    const PixelRect& plot = panel.plot;
    // The title's line ends half a line above the plot, which leaves a gap between the two.
    Text(dc, panel.title, {plot.left, plot.top - kLineHeight - kLineHeight / 2, plot.right, plot.top - kLineHeight / 2},
         window_colour::kText, DT_LEFT);
    for (const PixelRect& bar : panel.bars) Fill(dc, bar, panel.barColour);
    for (const PixelRect& marker : panel.markers) Fill(dc, marker, window_colour::kPeak);
    // FillRect leaves out the right and bottom edges, so this is a column one pixel wide just
    // outside the plot. Its extra pixel at the bottom joins it to the horizontal axis.
    Fill(dc, {plot.left - 1, plot.top, plot.left, plot.bottom + 1}, window_colour::kAxis);
    Fill(dc, {plot.left - 1, plot.bottom, plot.right, plot.bottom + 1}, window_colour::kAxis);
    for (const AxisTick& tick : panel.levelTicks) {
        Fill(dc, {plot.left - 5, tick.at, plot.left - 1, tick.at + 1}, window_colour::kAxis);
        Text(dc, tick.label, {0, tick.at - kLineHeight / 2, plot.left - 8, tick.at + kLineHeight / 2},
             window_colour::kText, DT_RIGHT);
    }
    for (const AxisTick& tick : panel.frequencyTicks) {
        Fill(dc, {tick.at, plot.bottom + 1, tick.at + 1, plot.bottom + 5}, window_colour::kAxis);
        // The label gets 60 pixels centred on its tick: a tick at 200 has its text between 170 and
        // 230.
        Text(dc, tick.label, {tick.at - 30, plot.bottom + 4, tick.at + 30, plot.bottom + 4 + kLineHeight},
             window_colour::kText, DT_CENTER);
    }
}

void Draw(HDC dc, const WindowData& data, int width, int height) {
    Fill(dc, {0, 0, width, height}, window_colour::kBackground);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // The layout is worked out anew at each paint from the view and the size, so a resize needs no
    // stored positions brought up to date.
    WindowLayout layout = LayOutWindow(data.view, width, height);
    if (data.list) {
        Text(dc, kChooseText, layout.header, window_colour::kText, DT_LEFT);
        return;
    }
    Text(dc, layout.headerText, layout.header, window_colour::kText, DT_LEFT);
    DrawPanel(dc, layout.bands);
    DrawPanel(dc, layout.bins);
    Text(dc, layout.statusText, layout.status, layout.statusColour, DT_LEFT);
}

// Both WM_PAINT and WM_PRINTCLIENT paint here: drawn whole into a bitmap, then copied at once,
// so that nothing half-drawn is ever seen.
void Paint(HWND hwnd, HDC target) {
    const WindowData* data = DataOf(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    int width = client.right, height = client.bottom;
    if (!data || width <= 0 || height <= 0) return;
    HDC buffer = CreateCompatibleDC(target);
    // Made compatible with the target, not with the buffer: a new memory DC holds a monochrome
    // bitmap, and one made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ previous = SelectObject(buffer, bitmap);
    Draw(buffer, *data, width, height);
    BitBlt(target, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
    // The bitmap has to be out of the DC before it is deleted, since GDI does not delete a bitmap
    // that is still selected.
    SelectObject(buffer, previous);
    DeleteObject(bitmap);
    DeleteDC(buffer);
}

void ShowTitle(HWND hwnd, WindowData& data) {
    std::string title = data.list ? std::string("spectrum-view - choose an endpoint")
                                  : TitleText(data.endpoint, data.view);
    // Polls come ten times a second; setting an unchanged title each time would redraw the caption
    // for nothing.
    if (title == data.title) return;
    data.title = title;
    SetWindowTextW(hwnd, WideText(title).c_str());
}

// The capture stream opened or closed as Listen says; one that cannot be opened clears Listen,
// the status saying why.
void FollowListen(WindowData& data) {
    // Brings the stream, the view and the check box into line with data.listen. Calling it again
    // with nothing changed neither opens nor closes a stream. listenBox must exist by then, as its
    // tick is set here too.
    if (!data.listen) data.listener.reset();
    if (data.listen && !data.listener) {
        try {
            data.listener = std::make_unique<CaptureListener>(ListenedCapture(data.endpoint));
            data.view.notListening.clear();
        } catch (const ToolError& failure) {
            data.view.notListening = failure.what();
            data.listen = false;
        }
    }
    data.view.listening = data.listener != nullptr;
    // Needed when a failure has cleared Listen behind the user's back. BM_SETCHECK sends no
    // BN_CLICKED, so this does not come back through WM_COMMAND.
    SendMessageW(data.listenBox, BM_SETCHECK, data.listen ? BST_CHECKED : BST_UNCHECKED, 0);
}

// One poll: the store opened while it cannot be, then the record read; a lost capture stream
// clears Listen.
void Poll(WindowData& data) {
    if (data.listener && !data.listener->Lost().empty()) {
        // The reason is taken first, because FollowListen destroys the listener that gives it.
        // With Listen off, FollowListen leaves notListening alone, so the reason stays in view.
        data.view.notListening = data.listener->Lost();
        data.listen = false;
        FollowListen(data);
    }
    WindowView& view = data.view;
    if (!data.store) {
        try {
            // A failure leaves data.store null, so the next poll tries again; an endpoint that
            // turns up later is picked up without a restart.
            data.store = std::make_unique<ViewerStore>(data.endpoint, "");
            // With a rate of 44100 given, 44100 is used whatever the device says; with none given
            // and a device format of 96000, 96000 is used; with neither, kDefaultRate.
            view.rate = data.rate.value_or(DeviceFormatRate(data.store->Properties()).value_or(kDefaultRate));
        } catch (const ToolError& failure) {
            view.state = WindowState::NotFound;
            view.detail = failure.what();
            view.record = {};
        }
    }
    if (data.store) {
        // Milliseconds since the system started, as seconds: 12500 becomes 12.5. This clock does
        // not jump when the wall time is set, which RecordWatch relies on to measure ages.
        double now = double(GetTickCount64()) * 1e-3;
        Reading reading = data.watch.Next(data.store->Properties(), data.store->SecondsSinceWritten(), now);
        view.longWithoutRecords = data.watch.LongWithoutRecords(now);
        bool shown = reading.seen == Seen::Live || reading.seen == Seen::Stale;
        // A stale record is still drawn, with its state saying so; in the other states an empty
        // record replaces it, so no old bars linger.
        view.record = shown ? reading.record : SpectrumRecord{};
        view.detail = reading.seen == Seen::Unreadable ? HresultText(reading.hr) : "";
        switch (reading.seen) {
        case Seen::Live:
            view.state = WindowState::Live;
            break;
        case Seen::Stale:
            view.state = WindowState::Stale;
            break;
        case Seen::Zero:
            view.state = WindowState::Stopped;
            break;
        case Seen::Nothing:
            view.state = WindowState::NoRecord;
            break;
        case Seen::Unreadable:
            view.state = WindowState::Unreadable;
            break;
        }
    }
    // Runs at every poll, also with an empty record, so the peaks are carried on from the previous
    // poll's whatever the state.
    view.peaks = NextPeaks(view.peaks, view.record);
}

void PlaceList(HWND hwnd, const WindowData& data) {
    RECT client;
    GetClientRect(hwnd, &client);
    // Leaves the header line free for the prompt, with margins of 8 pixels: a client 800 wide
    // gives a list 784 wide.
    int top = 8 + kLineHeight + 8;
    MoveWindow(data.list, 8, top, client.right - 16, client.bottom - top - 8, TRUE);
}

void PlaceListenBox(HWND hwnd, const WindowData& data) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The box's place comes from the same layout that Draw uses, which keeps it beside the status
    // text at any size.
    PixelRect box = LayOutWindow(data.view, client.right, client.bottom).listen;
    MoveWindow(data.listenBox, box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
}

// The spectrum of the endpoint now known, the Listen box beside its status line.
void ShowSpectrum(HWND hwnd, WindowData& data) {
    // Created with no size, then placed at once: after Choose no WM_SIZE follows that would do it.
    data.listenBox = CreateWindowExW(0, L"BUTTON", L"Listen", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 0, 0, hwnd,
                                     reinterpret_cast<HMENU>(kListenId), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(data.listenBox, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    PlaceListenBox(hwnd, data);
    FollowListen(data);
    // Polls now, so that the first paint has a state to show without waiting for the timer.
    Poll(data);
}

// The default capture endpoint's line, else the first capture endpoint's, else the first: a host
// publishes on capture endpoints only.
size_t PreselectedLine(const std::vector<std::string>& lines, const std::vector<std::string>& ids) {
    // Stays empty when no default capture endpoint is found, and the search then falls through to
    // the listing lines.
    std::string preferred;
    try {
        preferred = DeviceIdText(FindEndpoint(DeviceEnumerator().get(), "", eCapture).get());
    } catch (const ToolError&) {
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (!preferred.empty() && ids[i] == preferred) return i;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("  capture  ") != std::string::npos) return i;
    return 0;
}

// The endpoints to choose from, by their listing lines, each of which starts with the ID.
void OfferEndpoints(HWND hwnd, WindowData& data) {
    std::vector<std::string> lines;
    try {
        lines = ListEndpoints();
    } catch (const ToolError& failure) {
        data.view.state = WindowState::NotFound;
        data.view.detail = failure.what();
        return;
    }
    // The style has no LBS_SORT, so rows stay in the order added and match listedIds. LBS_NOTIFY
    // brings the double-click, LBS_WANTKEYBOARDINPUT the Enter key as WM_VKEYTOITEM.
    data.list = CreateWindowExW(0, L"LISTBOX", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 0,
                                0, 0, 0, hwnd, reinterpret_cast<HMENU>(kListId), GetModuleHandleW(nullptr), nullptr);
    if (!data.list) return;
    SendMessageW(data.list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    for (const std::string& line : lines) {
        // The ID is the text up to the first space; a line without a space is taken whole.
        data.listedIds.push_back(line.substr(0, line.find(' ')));
        SendMessageW(data.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(line).c_str()));
    }
    SendMessageW(data.list, LB_SETCURSEL, WPARAM(PreselectedLine(lines, data.listedIds)), 0);
    PlaceList(hwnd, data);
    SetFocus(data.list);
}

void Choose(HWND hwnd, WindowData& data) {
    LRESULT index = SendMessageW(data.list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected; the choice then stays open.
    if (index < 0 || size_t(index) >= data.listedIds.size()) return;
    data.endpoint = data.listedIds[size_t(index)];
    DestroyWindow(data.list);
    // Cleared before ShowTitle, which would otherwise still ask for an endpoint; it also lets the
    // timer begin polling.
    data.list = nullptr;
    ShowSpectrum(hwnd, data);
    ShowTitle(hwnd, data);
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowData* data = DataOf(hwnd);
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_CREATE:
        data->background = CreateSolidBrush(Colour(window_colour::kBackground));
        if (data->endpoint.empty())
            OfferEndpoints(hwnd, *data);
        else
            ShowSpectrum(hwnd, *data);
        ShowTitle(hwnd, *data);
        SetTimer(hwnd, kPollTimer, kWindowPollMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kPollTimer && !data->list) {
            Poll(*data);
            ShowTitle(hwnd, *data);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK) Choose(hwnd, *data);
        if (LOWORD(wParam) == kListenId && HIWORD(wParam) == BN_CLICKED) {
            // BS_AUTOCHECKBOX has already flipped the tick when BN_CLICKED arrives, so this reads
            // the new state.
            data->listen = SendMessageW(data->listenBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
            data->view.notListening.clear();
            FollowListen(*data);
            ShowTitle(hwnd, *data);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    // A check box asks for its colours with this message, not with WM_CTLCOLORBTN. The brush
    // returned stays the window's own, so it is kept until WM_DESTROY.
    case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wParam), Colour(window_colour::kText));
        SetBkColor(reinterpret_cast<HDC>(wParam), Colour(window_colour::kBackground));
        return reinterpret_cast<LRESULT>(data->background);
    case WM_VKEYTOITEM:
        // -1 leaves the key to the list box, so the arrows still move the selection; -2 tells it
        // that the key has been dealt with.
        if (LOWORD(wParam) != VK_RETURN) return -1;
        Choose(hwnd, *data);
        return -2;
    case WM_SIZE:
        if (data->list) PlaceList(hwnd, *data);
        if (data->listenBox) PlaceListenBox(hwnd, *data);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // This can arrive before WM_NCCREATE, while `data` is still null, so it must not use `data`.
    case WM_GETMINMAXINFO: {
        RECT frame{0, 0, kMinClientWidth, kMinClientHeight};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // The limit is for the whole window: AdjustWindowRectEx moves left and top below zero for
        // the border and caption, and the differences give the outer size.
        limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kPollTimer);
        DeleteObject(data->background);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        // If creation fails after WM_NCCREATE, `created` is still false and the unique_ptr in
        // CreateSpectrumWindow frees the data; deleting it here as well would free it twice.
        if (data && data->created) delete data;  // the store and the capture stream released with it
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterClassOnce() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Registering a class name twice fails, so a second window in the same process uses the class
    // already there.
    if (GetClassInfoExW(instance, kSpectrumWindowClass, &existing)) return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kSpectrumWindowClass;
    return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

std::optional<UINT32> DeviceFormatRate(IPropertyStore* store) {
    PROPVARIANT value;
    PropVariantInit(&value);
    std::optional<UINT32> rate;
    // A longer blob is accepted, since the extended wave formats begin with a WAVEFORMATEX; a
    // shorter one or a rate of zero gives no rate.
    if (SUCCEEDED(store->GetValue(PKEY_AudioEngine_DeviceFormat, &value)) && value.vt == VT_BLOB &&
        value.blob.cbSize >= sizeof(WAVEFORMATEX)) {
        WAVEFORMATEX format;
        std::memcpy(&format, value.blob.pBlobData, sizeof(format));
        if (format.nSamplesPerSec > 0) rate = format.nSamplesPerSec;
    }
    PropVariantClear(&value);
    return rate;
}

HWND CreateSpectrumWindow(const std::string& endpoint, std::optional<UINT32> rate, bool listen) {
    if (!RegisterClassOnce()) return nullptr;
    auto data = std::make_unique<WindowData>();
    data->endpoint = endpoint;
    data->rate = rate;
    data->listen = listen;
    HWND hwnd = CreateWindowExW(0, kSpectrumWindowClass, L"spectrum-view", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 900, 600, nullptr, nullptr, GetModuleHandleW(nullptr), data.get());
    if (!hwnd) return nullptr;
    // From here WM_NCDESTROY deletes the data. The fields were filled before CreateWindowExW
    // because WM_CREATE runs inside that call and reads them.
    data.release()->created = true;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    return hwnd;
}
