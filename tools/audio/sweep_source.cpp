#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tools/audio/audio_source.h"

namespace {

constexpr double kStartHz = 20.0;
constexpr double kEndHz = 20000.0;
constexpr double kAmplitude = 0.5;

class SweepSource final : public AudioSource {
public:
    SweepSource(UINT32 rate, UINT32 channels, double seconds)
        : rate_(rate), channels_(channels), frames_(uint64_t(std::llround(seconds * rate))), seconds_(seconds) {
        double logRatio = std::log(kEndHz / kStartHz);
        // Phase at frame n: scale * (growth^n - 1), so the frequency rises by a constant ratio.
        scale_ = 2.0 * std::numbers::pi * kStartHz * seconds / logRatio;
        growth_ = std::exp(logRatio / (seconds * rate));
    }

    StreamFormat Format() const override { return FloatFormat(channels_, rate_); }
    uint64_t Frames() const override { return frames_; }
    std::string Description() const override {
        char text[64];
        std::snprintf(text, sizeof(text), "sweep 20 Hz to 20 kHz, %.3f s", seconds_);
        return text;
    }
    size_t Read(float* samples, size_t frames) override {
        size_t count = size_t(std::min<uint64_t>(frames, frames_ - next_));
        constexpr double kTwoPi = 2.0 * std::numbers::pi;
        for (size_t i = 0; i < count; ++i) {
            double phase = scale_ * (power_ - 1.0);
            // Reduced in double, the sine in float: a test signal needs no more, and it is 3x faster.
            float turn = float(phase - kTwoPi * std::floor(phase * (1.0 / kTwoPi)));
            float value = float(kAmplitude) * std::sin(turn);
            for (UINT32 c = 0; c < channels_; ++c) *samples++ = value;
            power_ *= growth_;
        }
        next_ += count;
        return count;
    }

private:
    UINT32 rate_;
    UINT32 channels_;
    uint64_t frames_;
    double seconds_;
    double scale_;
    double growth_;
    double power_ = 1.0;
    uint64_t next_ = 0;
};

}  // namespace

std::unique_ptr<AudioSource> MakeSweep(UINT32 rate, UINT32 channels, double seconds) {
    return std::make_unique<SweepSource>(rate, channels, seconds);
}
