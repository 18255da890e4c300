/*
 * Wraps an AudioSource so that it ends after a given time. The seconds become a limit in frames
 * when the wrapper is built, and Read then asks the source for no more than what is left of it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/audio/audio_source.h"

namespace {

class FirstSecondsSource final : public AudioSource {
public:
    // `source_` is declared before `limit_` and so is set before its rate is read. Half a second
    // at 48000 Hz gives 24000 frames, and a time that rounds to none still gives one.
    FirstSecondsSource(std::unique_ptr<AudioSource> source, double seconds)
        : source_(std::move(source)),
          seconds_(seconds),
          limit_(std::max<uint64_t>(1, uint64_t(std::llround(seconds * source_->Format().rate)))) {}

    StreamFormat Format() const override { return source_->Format(); }
    // A source of unknown length stays so: it may end before the cut.
    uint64_t Frames() const override { return source_->Frames() ? std::min(source_->Frames(), limit_) : 0; }
    std::string Description() const override {
        char cut[48];
        std::snprintf(cut, sizeof(cut), ", its first %.3f s", seconds_);
        return source_->Description() + cut;
    }
    size_t Read(float* samples, size_t frames) override {
        // At the limit the request is for 0 frames, which ends the stream.
        size_t count = source_->Read(samples, size_t(std::min<uint64_t>(frames, limit_ - next_)));
        next_ += count;
        return count;
    }

private:
    std::unique_ptr<AudioSource> source_;
    double seconds_;
    uint64_t limit_;
    uint64_t next_ = 0;
};

}  // namespace

std::unique_ptr<AudioSource> FirstSeconds(std::unique_ptr<AudioSource> source, double seconds) {
    return std::make_unique<FirstSecondsSource>(std::move(source), seconds);
}
