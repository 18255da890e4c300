/*
 * Presents an AudioSource as a LiveInput, so that a file is read through the packet interface of a
 * device, up to one period at a time and with no latency.
 */
#include "tools/audio/live_packet.h"

namespace {

class FilePacketSource final : public LiveInput {
public:
    FilePacketSource(AudioSource& source, UINT32 periodFrames) : source_(source), periodFrames_(periodFrames) {}
    StreamFormat Format() const override { return source_.Format(); }
    UINT32 PeriodFrames() const override { return periodFrames_; }
    std::string Description() const override { return source_.Description(); }
    std::string DeviceText() const override { return {}; }
    double LatencySeconds() const override { return 0; }
    Packet Next(float* samples) override {
        size_t frames = source_.Read(samples, periodFrames_);
        // The last packet may be shorter than a period; End comes with a read that yields nothing.
        return {frames ? PacketEvent::Data : PacketEvent::End, frames, nullptr};
    }

private:
    // Borrowed, so the source must outlive this object.
    AudioSource& source_;
    UINT32 periodFrames_;
};

}  // namespace

std::unique_ptr<LiveInput> FilePackets(AudioSource& source, UINT32 periodFrames) {
    return std::make_unique<FilePacketSource>(source, periodFrames);
}
