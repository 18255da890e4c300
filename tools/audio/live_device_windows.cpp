#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/audio/device_samples.h"
#include "tools/audio/live_device.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"
#include "tools/endpoint/endpoint.h"
#include "tools/endpoint/endpoint_lookup.h"

namespace {

constexpr DWORD kWaitMs = 100;
constexpr double kHundredNanoseconds = 1e7;

// The device's samples as the host converts them; none for a format it does not take.
bool SamplesOf(const WAVEFORMATEX& format, DeviceSamples& samples) {
    GUID type = KSDATAFORMAT_SUBTYPE_PCM;
    if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) type = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        type = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
    else if (format.wFormatTag != WAVE_FORMAT_PCM && format.wFormatTag != WAVE_FORMAT_IEEE_FLOAT)
        return false;
    if (type == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT && format.wBitsPerSample == 32)
        samples = DeviceSamples::Float32;
    else if (type == KSDATAFORMAT_SUBTYPE_PCM && format.wBitsPerSample == 32)
        samples = DeviceSamples::Int32;
    else if (type == KSDATAFORMAT_SUBTYPE_PCM && format.wBitsPerSample == 16)
        samples = DeviceSamples::Int16;
    else
        return false;
    return true;
}

// The endpoint a live device's name gives: "default", as the command line takes it, is the flow's
// default endpoint.
std::string EndpointOf(const std::string& name) { return name == "default" ? "" : ParseEndpoint(name); }

// An endpoint's audio client in shared mode, event-driven, in the engine's mix format.
class Client {
public:
    Client(const std::string& name, EDataFlow flow, UINT32 periodFrames) : kind_(FlowText(flow)) {
        ComRef<IMMDevice> device = FindEndpoint(DeviceEnumerator().get(), EndpointOf(name), flow);
        id_ = DeviceIdText(device.get());
        ComRef<IMMEndpoint> endpoint;
        EDataFlow found = flow;
        if (SUCCEEDED(device->QueryInterface(__uuidof(IMMEndpoint), reinterpret_cast<void**>(endpoint.Out()))))
            endpoint->GetDataFlow(&found);
        if (found != flow)
            throw ToolError("endpoint " + id_ + " is a " + FlowText(found) + " endpoint, not a " + kind_ + " one");
        HRESULT hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                      reinterpret_cast<void**>(client_.Out()));
        if (FAILED(hr)) throw Refused("gives no audio client", hr);
        if (FAILED(hr = client_->GetMixFormat(&mix_))) throw Refused("gives no mix format", hr);
        if (!SamplesOf(*mix_, samples_))
            throw Refused("mixes in a format the host does not convert (" + std::to_string(mix_->wBitsPerSample) +
                              "-bit samples of tag " + std::to_string(mix_->wFormatTag) + ")",
                          E_INVALIDARG);
        REFERENCE_TIME period = 0, minimum = 0;
        client_->GetDevicePeriod(&period, &minimum);
        REFERENCE_TIME buffer =
            periodFrames ? REFERENCE_TIME(double(periodFrames) * kHundredNanoseconds / mix_->nSamplesPerSec + 0.5) : 0;
        hr = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, buffer, 0, mix_, nullptr);
        if (FAILED(hr))
            throw Refused(periodFrames ? "refuses a buffer of " + std::to_string(periodFrames) + " frames"
                                       : std::string("refuses a stream in its mix format"),
                          hr);
        client_->GetBufferSize(&bufferFrames_);
        REFERENCE_TIME latency = 0;
        client_->GetStreamLatency(&latency);
        latencySeconds_ = double(latency) / kHundredNanoseconds;
        periodFrames_ = UINT32(double(period) * mix_->nSamplesPerSec / kHundredNanoseconds + 0.5);
        if (periodFrames_ == 0 || periodFrames_ > bufferFrames_) periodFrames_ = bufferFrames_;
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!event_ || FAILED(hr = client_->SetEventHandle(event_))) throw Refused("takes no event", hr);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() {
        if (started_) client_->Stop();
        if (event_) CloseHandle(event_);
        CoTaskMemFree(mix_);
    }

    template <typename T>
    ComRef<T> Service() {
        ComRef<T> service;
        HRESULT hr = client_->GetService(__uuidof(T), reinterpret_cast<void**>(service.Out()));
        if (FAILED(hr)) throw Refused("gives no " + kind_ + " client", hr);
        return service;
    }
    IAudioClient* get() const { return client_.get(); }
    HANDLE Event() const { return event_; }
    DeviceSamples Samples() const { return samples_; }
    UINT32 Rate() const { return mix_->nSamplesPerSec; }
    UINT32 Channels() const { return mix_->nChannels; }
    UINT32 PeriodFrames() const { return periodFrames_; }
    UINT32 BufferFrames() const { return bufferFrames_; }
    double LatencySeconds() const { return latencySeconds_; }
    const std::string& Id() const { return id_; }
    std::string Text() const {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "%s, %u Hz, %u ch; period %u frames, buffer %u frames (%.1f ms), stream latency %.1f ms",
                      DeviceSamplesText(samples_), Rate(), Channels(), periodFrames_, bufferFrames_,
                      1000.0 * bufferFrames_ / Rate(), 1000.0 * latencySeconds_);
        return kind_ + " " + id_ + ": " + text;
    }

    // Started on first use, from the stream's thread; a failure is the device's loss.
    Packet Start() {
        if (started_) return {PacketEvent::Data, 0, nullptr};
        started_ = true;
        HRESULT hr = client_->Start();
        return FAILED(hr) ? Lost(hr) : Packet{PacketEvent::Data, 0, nullptr};
    }
    bool Started() const { return started_; }

    Packet Lost(HRESULT hr) {
        lostWhy_ = HresultText(hr);
        return {PacketEvent::Lost, 0, lostWhy_.c_str()};
    }

private:
    ToolError Refused(const std::string& what, HRESULT hr) const {
        return ToolError("the " + kind_ + " endpoint " + id_ + " " + what + ": " + HresultText(hr));
    }

    std::string kind_;
    std::string id_;
    ComRef<IAudioClient> client_;
    WAVEFORMATEX* mix_ = nullptr;
    DeviceSamples samples_ = DeviceSamples::Float32;
    UINT32 periodFrames_ = 0;
    UINT32 bufferFrames_ = 0;
    double latencySeconds_ = 0;
    HANDLE event_ = nullptr;
    bool started_ = false;
    std::string lostWhy_;
};

// Packets of the capture client, handed on in periods: a packet larger than one is kept and
// handed on over several calls.
class ClientCapture final : public LiveInput {
public:
    ClientCapture(const std::string& name, UINT32 periodFrames)
        : client_(name, eCapture, periodFrames),
          capture_(client_.Service<IAudioCaptureClient>()),
          staging_(size_t(client_.BufferFrames()) * client_.Channels()) {}

    StreamFormat Format() const override {
        return DeviceStreamFormat(client_.Samples(), client_.Channels(), client_.Rate());
    }
    UINT32 PeriodFrames() const override { return client_.PeriodFrames(); }
    std::string Description() const override { return "capture endpoint " + client_.Id(); }
    std::string DeviceText() const override { return client_.Text(); }
    double LatencySeconds() const override { return client_.LatencySeconds(); }
    Packet Next(float* samples) override {
        if (staged_ == taken_) {
            Packet started = client_.Start();
            if (started.event != PacketEvent::Data) return started;
            Packet read = Read();
            if (read.event != PacketEvent::Data) return read;
        }
        const size_t frames = std::min<size_t>(staged_ - taken_, client_.PeriodFrames());
        const size_t channels = client_.Channels();
        std::memcpy(samples, staging_.data() + taken_ * channels, frames * channels * sizeof(float));
        taken_ += frames;
        return {PacketEvent::Data, frames, nullptr};
    }

private:
    // The next packet into the staging buffer; a discontinuity is said first, its packet kept.
    Packet Read() {
        UINT32 waiting = 0;
        HRESULT hr = capture_->GetNextPacketSize(&waiting);
        if (FAILED(hr)) return client_.Lost(hr);
        if (waiting == 0) {
            WaitForSingleObject(client_.Event(), kWaitMs);
            return {PacketEvent::Timeout, 0, nullptr};
        }
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        hr = capture_->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
        if (hr == AUDCLNT_S_BUFFER_EMPTY) return {PacketEvent::Timeout, 0, nullptr};
        if (FAILED(hr)) return client_.Lost(hr);
        if (frames == 0) {
            capture_->ReleaseBuffer(0);
            return {PacketEvent::Timeout, 0, nullptr};
        }
        const size_t count = size_t(frames) * client_.Channels();
        if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
            std::fill_n(staging_.begin(), count, 0.0f);
        else
            ToFloat(client_.Samples(), data, staging_.data(), count);
        capture_->ReleaseBuffer(frames);
        staged_ = frames;
        taken_ = 0;
        if (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) return {PacketEvent::Xrun, 0, nullptr};
        return {PacketEvent::Data, frames, nullptr};
    }

    Client client_;
    ComRef<IAudioCaptureClient> capture_;
    std::vector<float> staging_;
    size_t staged_ = 0;
    size_t taken_ = 0;
};

// Render starts once its buffer is full, so that the first packets do not fall behind.
class ClientRender final : public LiveOutput {
public:
    ClientRender(const std::string& name, UINT32 rate, UINT32 channels)
        : client_(name, eRender, 0), render_(client_.Service<IAudioRenderClient>()) {
        if (client_.Rate() != rate || client_.Channels() != channels)
            throw ToolError("the render endpoint " + client_.Id() + " mixes " + std::to_string(client_.Channels()) +
                            " ch at " + std::to_string(client_.Rate()) + " Hz, the stream is " +
                            std::to_string(channels) + " ch at " + std::to_string(rate) +
                            " Hz: the host does not resample or remix");
    }

    std::string DeviceText() const override { return client_.Text(); }
    double LatencySeconds() const override { return client_.LatencySeconds(); }
    Packet Write(const float* samples, size_t frames) override {
        const size_t channels = client_.Channels();
        size_t done = 0;
        while (done < frames) {
            UINT32 padding = 0;
            HRESULT hr = client_.get()->GetCurrentPadding(&padding);
            if (FAILED(hr)) return client_.Lost(hr);
            const UINT32 room = client_.BufferFrames() - padding;
            if (room == 0) {
                Packet started = client_.Start();
                if (started.event != PacketEvent::Data) return started;
                if (WaitForSingleObject(client_.Event(), kWaitMs) == WAIT_TIMEOUT) break;
                continue;
            }
            const UINT32 now = UINT32(std::min<size_t>(room, frames - done));
            BYTE* data = nullptr;
            if (FAILED(hr = render_->GetBuffer(now, &data))) return client_.Lost(hr);
            FromFloat(client_.Samples(), samples + done * channels, data, now * channels);
            render_->ReleaseBuffer(now, 0);
            done += now;
        }
        return {PacketEvent::Data, done, nullptr};
    }
    // Until the buffer has played; the client's release flushes what the platform still holds.
    void Drain() override {
        client_.Start();
        for (int waited = 0; waited < 50; ++waited) {
            UINT32 padding = 0;
            if (FAILED(client_.get()->GetCurrentPadding(&padding)) || padding == 0) return;
            WaitForSingleObject(client_.Event(), kWaitMs);
        }
    }

private:
    Client client_;
    ComRef<IAudioRenderClient> render_;
};

}  // namespace

std::unique_ptr<LiveInput> OpenCapture(const std::string& name, UINT32, UINT32, UINT32 periodFrames) {
    return std::make_unique<ClientCapture>(name, periodFrames);
}

std::unique_ptr<LiveOutput> OpenRender(const std::string& name, UINT32 rate, UINT32 channels, UINT32) {
    return std::make_unique<ClientRender>(name, rate, channels);
}

std::string PublishingEndpoint(const std::string& capture, const std::string&) { return EndpointOf(capture); }

std::string ListenedCapture(const std::string& endpoint) { return endpoint.empty() ? "default" : endpoint; }
