/*
 * Opens ALSA PCMs for capture and playback and moves interleaved samples through them. Pcm settles
 * the format, period and buffer with the device, owns the handle and a raw buffer of one period,
 * and turns ALSA's errors into packet events; AlsaCapture and AlsaRender are built on it. Captured
 * integers are read into the raw buffer and converted from there, and rendered samples are
 * converted into it before they are written. A failure to open is thrown as a ToolError, while a
 * later one is returned as a packet.
 */
#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "tools/audio/device_samples.h"
#include "tools/audio/live_device.h"
#include "tools/common/console_text.h"
#include "tools/common/tool_error.h"

namespace {

// The longest one wait in AlsaCapture::Next lasts before control goes back to the caller.
constexpr int kWaitMs = 100;
constexpr unsigned kPeriodsPerBuffer = 4;

// ALSA prints its own errors on standard error; the host says each failure once, in its line.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// Pairs ALSA's name for a format with the one the conversions take, so that the two are chosen
// together.
struct SampleChoice {
    snd_pcm_format_t alsa;
    DeviceSamples samples;
};
// Float first: the effect's own samples pass unconverted.
constexpr SampleChoice kChoices[] = {{SND_PCM_FORMAT_FLOAT, DeviceSamples::Float32},
                                     {SND_PCM_FORMAT_S32, DeviceSamples::Int32},
                                     {SND_PCM_FORMAT_S16, DeviceSamples::Int16}};

// An open PCM set to the stream's parameters.
class Pcm {
public:
    // A capture is opened non-blocking (see AlsaCapture::Next); a render device blocks while full.
    Pcm(const std::string& name, snd_pcm_stream_t stream, UINT32 rate, UINT32 channels, UINT32 periodFrames)
        : name_(name), kind_(stream == SND_PCM_STREAM_CAPTURE ? "capture" : "render"), rate_(rate) {
        // The handler is global to the library, and is set before the open so that a failure there
        // prints nothing either.
        snd_lib_error_set_handler(Quiet);
        snd_pcm_t* pcm = nullptr;
        int err = snd_pcm_open(&pcm, name.c_str(), stream, stream == SND_PCM_STREAM_CAPTURE ? SND_PCM_NONBLOCK : 0);
        if (err < 0) throw Refused("cannot be opened", err);
        pcm_.reset(pcm);
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        // Starts from all the device can do. Each call below narrows what is left in `hw`, so a
        // setting can be refused because of an earlier one; the device itself is set up only by
        // snd_pcm_hw_params.
        snd_pcm_hw_params_any(pcm_.get(), hw);
        if ((err = snd_pcm_hw_params_set_access(pcm_.get(), hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            throw Refused("refuses interleaved access", err);
        // Keeps ALSA from resampling, so that a rate the hardware lacks is refused below instead
        // of being converted unnoticed.
        if ((err = snd_pcm_hw_params_set_rate_resample(pcm_.get(), hw, 0)) < 0)
            throw Refused("refuses its own rate", err);
        if ((err = snd_pcm_hw_params_set_channels(pcm_.get(), hw, channels)) < 0)
            throw Refused("refuses " + std::to_string(channels) + " channels", err);
        if ((err = snd_pcm_hw_params_set_rate(pcm_.get(), hw, rate, 0)) < 0)
            throw Refused("refuses " + std::to_string(rate) + " Hz", err);
        const SampleChoice* choice = nullptr;
        // The test returns 0 for a format still possible, and the first such in the order of
        // kChoices is kept.
        for (const SampleChoice& c : kChoices)
            if (!choice && snd_pcm_hw_params_test_format(pcm_.get(), hw, c.alsa) == 0) choice = &c;
        if (!choice) throw Refused("offers none of 32-bit float, 32- or 16-bit integer samples", -EINVAL);
        snd_pcm_hw_params_set_format(pcm_.get(), hw, choice->alsa);
        samples_ = choice->samples;
        // With no period given, 44100 Hz asks for 441 frames; the lower bound keeps a rate under
        // 100 Hz from asking for 0.
        snd_pcm_uframes_t period = periodFrames ? periodFrames : std::max<UINT32>(1, rate / 100);
        err = periodFrames ? snd_pcm_hw_params_set_period_size(pcm_.get(), hw, period, 0)
                           : snd_pcm_hw_params_set_period_size_near(pcm_.get(), hw, &period, nullptr);
        if (err < 0) throw Refused("refuses a period of " + std::to_string(period) + " frames", err);
        // A wish, not a demand: the device may settle on another count, so the buffer's size is
        // read back below rather than computed.
        unsigned periods = kPeriodsPerBuffer;
        snd_pcm_hw_params_set_periods_near(pcm_.get(), hw, &periods, nullptr);
        if ((err = snd_pcm_hw_params(pcm_.get(), hw)) < 0) throw Refused("refuses the stream's parameters", err);
        // The period granted may differ from the one asked for, and the raw buffer and each
        // capture packet are sized by it.
        snd_pcm_hw_params_get_period_size(hw, &period_, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer_);
        // 480 frames of 2 channels in 16 bits take 1920 bytes.
        raw_.resize(period_ * channels * BytesPerSample(samples_));
    }

    snd_pcm_t* get() const { return pcm_.get(); }
    DeviceSamples Samples() const { return samples_; }
    UINT32 PeriodFrames() const { return UINT32(period_); }
    void* Raw() { return raw_.data(); }
    // The time a full buffer lasts: 1920 frames at 48000 Hz give 0.04 s.
    double LatencySeconds() const { return double(buffer_) / rate_; }
    std::string Text(UINT32 channels) const {
        char text[160];
        std::snprintf(text, sizeof(text), "%s, %u Hz, %u ch; period %lu frames, buffer %lu frames (%.1f ms)",
                      DeviceSamplesText(samples_), rate_, channels, period_, buffer_, 1000.0 * double(buffer_) / rate_);
        // The name is joined as a string, outside the fixed buffer, so that a long one is not cut.
        return kind_ + " " + PathText(name_) + ": " + text;
    }

    // After a failed read or write: an xrun or a suspend recovered, or the device lost.
    Packet Recover(int err) {
        // Interrupted, or nothing ready: the stream itself is intact and needs no preparing.
        if (err == -EINTR || err == -EAGAIN) return {PacketEvent::Timeout, 0, nullptr};
        if (err == -ESTRPIPE) {
            // -EAGAIN means that the suspend is not over yet, so this waits for as long as it
            // lasts.
            while ((err = snd_pcm_resume(pcm_.get())) == -EAGAIN)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // A device that cannot resume where it stopped is prepared afresh, and is lost only if
            // that fails too.
            if (err < 0 && (err = snd_pcm_prepare(pcm_.get())) < 0) return {PacketEvent::Lost, 0, snd_strerror(err)};
            return {PacketEvent::Suspend, 0, nullptr};
        }
        // A failed prepare leaves its own error in `err`, so the Lost below then gives that cause
        // rather than the xrun; other errors reach it unchanged.
        if (err == -EPIPE && (err = snd_pcm_prepare(pcm_.get())) == 0) return {PacketEvent::Xrun, 0, nullptr};
        return {PacketEvent::Lost, 0, snd_strerror(err)};
    }

private:
    ToolError Refused(const std::string& what, int err) const {
        return ToolError("the " + kind_ + " device " + PathText(name_) + " " + what + ": " + snd_strerror(err));
    }

    std::string name_;
    std::string kind_;
    UINT32 rate_;
    // Closed also when a parameter is refused.
    std::unique_ptr<snd_pcm_t, int (*)(snd_pcm_t*)> pcm_{nullptr, snd_pcm_close};
    DeviceSamples samples_ = DeviceSamples::Float32;
    snd_pcm_uframes_t period_ = 0;
    snd_pcm_uframes_t buffer_ = 0;
    std::vector<unsigned char> raw_;
};

class AlsaCapture final : public LiveInput {
public:
    AlsaCapture(const std::string& name, UINT32 rate, UINT32 channels, UINT32 periodFrames)
        : pcm_(name, SND_PCM_STREAM_CAPTURE, rate, channels, periodFrames),
          name_(name),
          rate_(rate),
          channels_(channels) {}

    StreamFormat Format() const override { return DeviceStreamFormat(pcm_.Samples(), channels_, rate_); }
    UINT32 PeriodFrames() const override { return pcm_.PeriodFrames(); }
    std::string Description() const override { return "capture device " + PathText(name_); }
    std::string DeviceText() const override { return pcm_.Text(channels_); }
    double LatencySeconds() const override { return pcm_.LatencySeconds(); }
    // Non-blocking, so that a period already there costs one read, as a plain blocking read does;
    // otherwise the wait is bounded, so that a stop is seen while the device stalls. A packet cut
    // short by a stall or a fault is handed on, and the fault comes with the next read.
    Packet Next(float* samples) override {
        const bool isFloat = pcm_.Samples() == DeviceSamples::Float32;
        // Float samples go straight into the caller's buffer, which must hold a whole period;
        // integers go through the raw buffer first.
        unsigned char* target = static_cast<unsigned char*>(isFloat ? static_cast<void*>(samples) : pcm_.Raw());
        const size_t frameBytes = channels_ * BytesPerSample(pcm_.Samples());
        const snd_pcm_uframes_t period = pcm_.PeriodFrames();
        snd_pcm_uframes_t done = 0;
        while (done < period) {
            snd_pcm_sframes_t frames = snd_pcm_readi(pcm_.get(), target + done * frameBytes, period - done);
            if (frames > 0) {
                done += snd_pcm_uframes_t(frames);
                continue;
            }
            // No frames or -EAGAIN means that nothing has arrived yet, so wait for it; another
            // negative value is a fault. Afterwards `err` is positive when there may be data to
            // read, 0 when the wait ran out and negative on an error.
            int err = frames == 0 || frames == -EAGAIN ? snd_pcm_wait(pcm_.get(), kWaitMs) : int(frames);
            if (err > 0) continue;
            if (done > 0) break;
            if (err == 0) return {PacketEvent::Timeout, 0, nullptr};
            return pcm_.Recover(err);
        }
        // Converts only the frames that arrived; `done` counts frames, hence the factor of the
        // channels.
        if (!isFloat) ToFloat(pcm_.Samples(), pcm_.Raw(), samples, size_t(done) * channels_);
        return {PacketEvent::Data, size_t(done), nullptr};
    }

private:
    Pcm pcm_;
    std::string name_;
    UINT32 rate_;
    UINT32 channels_;
};

class AlsaRender final : public LiveOutput {
public:
    AlsaRender(const std::string& name, UINT32 rate, UINT32 channels, UINT32 periodFrames)
        : pcm_(name, SND_PCM_STREAM_PLAYBACK, rate, channels, periodFrames), channels_(channels) {
        // Playing starts with a full buffer, so that the first packets do not underrun it.
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        // Software parameters can be set only after the hardware ones are installed, which the Pcm
        // constructor has done by now.
        snd_pcm_sw_params_current(pcm_.get(), sw);
        snd_pcm_uframes_t buffer = 0, period = 0;
        snd_pcm_get_params(pcm_.get(), &buffer, &period);
        // The device starts by itself once this many frames are queued, so no explicit start is
        // needed.
        snd_pcm_sw_params_set_start_threshold(pcm_.get(), sw, buffer);
        snd_pcm_sw_params(pcm_.get(), sw);
    }

    std::string DeviceText() const override { return pcm_.Text(channels_); }
    double LatencySeconds() const override { return pcm_.LatencySeconds(); }
    Packet Write(const float* samples, size_t frames) override {
        // The raw buffer holds one period, so `frames` must not exceed that.
        FromFloat(pcm_.Samples(), samples, pcm_.Raw(), frames * channels_);
        const size_t frameBytes = channels_ * BytesPerSample(pcm_.Samples());
        size_t done = 0;
        bool xrun = false;
        while (done < frames) {
            snd_pcm_sframes_t written = snd_pcm_writei(
                pcm_.get(), static_cast<const unsigned char*>(pcm_.Raw()) + done * frameBytes, frames - done);
            if (written >= 0) {
                done += size_t(written);
                continue;
            }
            // After an xrun or a suspend the loop goes on from `done`, so frames already accepted
            // are not written twice.
            Packet recovered = pcm_.Recover(int(written));
            if (recovered.event == PacketEvent::Lost) return recovered;
            // An interrupted write ends the packet early, and the count returned tells the caller
            // how much was taken.
            if (recovered.event == PacketEvent::Timeout) break;
            // A suspend that was recovered is reported as an xrun too.
            xrun = true;
        }
        return {xrun ? PacketEvent::Xrun : PacketEvent::Data, done, nullptr};
    }
    // Waits until the frames still queued have been played.
    void Drain() override { snd_pcm_drain(pcm_.get()); }

private:
    Pcm pcm_;
    UINT32 channels_;
};

}  // namespace

std::unique_ptr<LiveInput> OpenCapture(const std::string& name, UINT32 rate, UINT32 channels, UINT32 periodFrames) {
    return std::make_unique<AlsaCapture>(name, rate, channels, periodFrames);
}

std::unique_ptr<LiveOutput> OpenRender(const std::string& name, UINT32 rate, UINT32 channels, UINT32 periodFrames) {
    return std::make_unique<AlsaRender>(name, rate, channels, periodFrames);
}

std::string PublishingEndpoint(const std::string&, const std::string& endpoint) { return endpoint; }

std::string ListenedCapture(const std::string&) { return "default"; }
