// Many objects at once, each driven as the audio engine drives it, through many cycles, with the
// reference engine: no record after the zero record, never two analysis threads, every object
// destroyed.
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "tests/effect/effect_fixture.h"

namespace {

constexpr int kObjects = 8;
constexpr int kCycles = 25;
constexpr int kBuffersPerCycle = 64;

// What one endpoint's store saw, checked as the records arrive.
struct Endpoint {
    std::u16string guid;
    IPropertyStore* systemEffects = nullptr;
    IPropertyStore* store = nullptr;
    // The configuration thread publishes only the unlock's zero record; the analysis thread the rest.
    std::thread::id configurationThread;
    // Set by the configuration thread: between a cycle's unlock and the next lock nothing may come.
    std::atomic<bool> closed{true};
    std::atomic<bool> zeroSeen{false};
    std::atomic<int> passRecords{0};
    std::mutex mutex;
    std::set<std::thread::id> publishers;  // threads that published this cycle's pass records
    std::atomic<int> violations{0};

    void OnRecord(const PROPVARIANT& value) {
        if (closed || zeroSeen) ++violations;
        if (std::this_thread::get_id() == configurationThread) {
            if (!IsZeroRecord(std::vector<BYTE>(value.blob.pBlobData, value.blob.pBlobData + value.blob.cbSize)))
                ++violations;
            zeroSeen = true;
            return;
        }
        ++passRecords;
        std::lock_guard<std::mutex> guard(mutex);
        publishers.insert(std::this_thread::get_id());
        if (publishers.size() > 1) ++violations;
    }

    void Open() {
        zeroSeen = false;
        passRecords = 0;
        {
            std::lock_guard<std::mutex> guard(mutex);
            publishers.clear();
        }
        closed = false;
    }
};

class StressTest : public EffectTest {};

// The audio engine's real-time thread: valid buffers only between a lock and its unlock.
void RunRealTimeThread(Effect& effect) {
    Connections connections(480, BUFFER_VALID);
    for (int i = 0; i < kBuffersPerCycle; ++i) {
        connections.Process(effect);
        std::this_thread::yield();
    }
}

// The configuration thread of one endpoint: create, initialize, lock, process, unlock, release.
void RunConfigurationThread(Endpoint& endpoint) {
    endpoint.configurationThread = std::this_thread::get_id();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        Effect effect;
        EXPECT_EQ(effect.Initialize(endpoint.systemEffects), S_OK);
        endpoint.Open();
        EXPECT_EQ(effect.Lock(), S_OK);
        std::thread realTime(RunRealTimeThread, std::ref(effect));
        realTime.join();
        // At least one pass, so that the unlock meets a running thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (endpoint.passRecords == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_EQ(effect.Unlock(), S_OK);
        endpoint.closed = true;
        if (endpoint.passRecords == 0 || !endpoint.zeroSeen) {
            ADD_FAILURE() << "cycle " << cycle << ": no pass, or no zero record";
            return;
        }
    }
}

TEST_F(StressTest, ManyObjectsKeepTheInvariants) {
    fake::ResetEngine();  // the reference engine module, from its file
    layer::UseManualClock();
    std::vector<Endpoint> endpoints(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        Endpoint& endpoint = endpoints[i];
        std::string digits = std::to_string(100000 + i);
        endpoint.guid = u"{00000000-0000-0000-0000-000000" + std::u16string(digits.begin(), digits.end()) + u"}";
        const std::u16string id = u"{0.0.1.00000000}." + endpoint.guid;
        layer::AddDevice(id.c_str());
        endpoint.store = layer::DeviceStore(id.c_str());
        layer::ObserveStore(endpoint.store,
                            [&endpoint](const PROPERTYKEY&, const PROPVARIANT& value) { endpoint.OnRecord(value); });
        endpoint.systemEffects = layer::CreateMemoryStore();
        PROPVARIANT guid = StringValue(endpoint.guid.c_str());
        endpoint.systemEffects->SetValue(PKEY_AudioEndpoint_GUID, guid);
        PropVariantClear(&guid);
    }

    std::atomic<bool> done{false};
    std::thread clock([&] {
        while (!done) {
            layer::AdvanceClock(kAnalysisPeriodMs);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> configuration;
    for (Endpoint& endpoint : endpoints) configuration.emplace_back(RunConfigurationThread, std::ref(endpoint));
    for (std::thread& thread : configuration) thread.join();
    done = true;
    clock.join();

    EXPECT_EQ(CountInstances::live, 0);
    for (Endpoint& endpoint : endpoints) {
        EXPECT_EQ(endpoint.violations, 0);
        layer::ObserveStore(endpoint.store, nullptr);
        endpoint.store->Release();
        endpoint.systemEffects->Release();
    }
}

}  // namespace
