#include "tools/audio/capture_listener.h"

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "tools/audio/live_device.h"
#include "tools/audio/live_packet.h"
#include "tools/common/com_apartment.h"
#include "tools/common/interrupts.h"

namespace {

// What a Linux device is asked for; on Windows the engine's mix format is taken.
constexpr UINT32 kRate = 48000;
constexpr UINT32 kChannels = 2;
// How often the stop ends a blocked read again, until the thread has seen it.
constexpr std::chrono::milliseconds kStopRetry{100};

}  // namespace

CaptureListener::CaptureListener(const std::string& device) {
    thread_ = std::thread([this, device] { Listen(device); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return opened_ || ended_; });
    if (opened_) return;
    lock.unlock();
    thread_.join();
    throw failure_;
}

CaptureListener::~CaptureListener() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    while (!changed_.wait_for(lock, kStopRetry, [this] { return ended_; })) EndBlockingCall(thread_);
    lock.unlock();
    thread_.join();
}

const std::string& CaptureListener::Description() const { return description_; }

std::string CaptureListener::Lost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

// The apartment outlives the device's objects; every packet's wait is bounded, so the stop is
// seen within about 100 ms.
void CaptureListener::Listen(const std::string& device) {
    std::string lost;
    try {
        ComApartment apartment;
        std::unique_ptr<LiveInput> input = AtRealTimePace(OpenCapture(device, kRate, kChannels, 0));
        std::vector<float> samples(size_t(input->PeriodFrames()) * input->Format().channels);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            description_ = input->Description();
            opened_ = true;
        }
        changed_.notify_all();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
            }
            Packet packet = input->Next(samples.data());
            if (packet.event == PacketEvent::Lost || packet.event == PacketEvent::End) {
                lost = packet.why ? packet.why : "the device has no more samples";
                break;
            }
        }
    } catch (const ToolError& failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = failure;
    } catch (const std::exception& failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = ToolError(failure.what());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lost_ = lost;
        ended_ = true;
    }
    changed_.notify_all();
}
