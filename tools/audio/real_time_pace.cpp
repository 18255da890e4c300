#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "tools/audio/live_packet.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longest the stream's thread sleeps in one call, so that it looks for a stop as often as a
// device's wait lets it.
constexpr std::chrono::milliseconds kLongestWait{100};

// Each packet handed on no sooner than its last frame would have come from a device with a clock,
// counted from the first packet.
class RealTimePace final : public LiveInput {
public:
    explicit RealTimePace(std::unique_ptr<LiveInput> input) : input_(std::move(input)) {}

    StreamFormat Format() const override { return input_->Format(); }
    UINT32 PeriodFrames() const override { return input_->PeriodFrames(); }
    std::string Description() const override { return input_->Description(); }
    std::string DeviceText() const override { return input_->DeviceText(); }
    double LatencySeconds() const override { return input_->LatencySeconds(); }
    // The held packet's samples stay in `samples`, which the caller hands in again.
    Packet Next(float* samples) override {
        if (!held_) {
            Packet packet = input_->Next(samples);
            if (packet.event != PacketEvent::Data) return packet;
            if (delivered_ == 0) start_ = Clock::now();
            held_ = packet;
        }
        const Clock::time_point due =
            start_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(double(delivered_ + held_->frames) / input_->Format().rate));
        if (due - Clock::now() > kLongestWait) {
            std::this_thread::sleep_for(kLongestWait);
            return {PacketEvent::Timeout, 0, nullptr};
        }
        std::this_thread::sleep_until(due);
        delivered_ += held_->frames;
        return *std::exchange(held_, std::nullopt);
    }

private:
    std::unique_ptr<LiveInput> input_;
    std::optional<Packet> held_;
    Clock::time_point start_;
    uint64_t delivered_ = 0;
};

}  // namespace

std::unique_ptr<LiveInput> AtRealTimePace(std::unique_ptr<LiveInput> input) {
    return std::make_unique<RealTimePace>(std::move(input));
}
