// The analysis thread on the layer's manual clock: passes, records and the zero record.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "effect/block_analysis.h"
#include "tests/effect/effect_fixture.h"

namespace {

const WCHAR* const kEngineName = WSTR("DIRIVAVE.DLL");

class AnalysisThreadTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        layer::UseManualClock();
    }

    // Locked, with the analysis thread in its first wait.
    void LockAndAwaitThread(Effect& effect) {
        ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
        ASSERT_EQ(effect.Lock(), S_OK);
        ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000));
    }

    static size_t Pulls() {
        const std::vector<fake::EngineOp> ops = fake::EngineOps();
        return size_t(std::count(ops.begin(), ops.end(), fake::EngineOp::ReadAnalysisBlock));
    }
};

SpectrumRecord AsRecord(const std::vector<BYTE>& bytes) {
    SpectrumRecord record;
    EXPECT_EQ(bytes.size(), sizeof(record));
    std::memcpy(&record, bytes.data(), sizeof(record));
    return record;
}

// Bins: every sample 2048. Bands: a sine of amplitude 2^15 - 1 with 99 cycles in the block.
AnalysisBlock SteadyBlock() {
    AnalysisBlock block{};
    for (int i = 0; i < 14; ++i) block.fHeader[i] = float(100 + i);
    block.fHeader[11] = 1234.9f;
    block.fHeader[12] = -56.7f;
    for (int n = 0; n < 2048; ++n) {
        block.fBinSamples[n] = 2048.0f;
        block.fBandSamples[n] = float(32767.0 * std::sin(2.0 * M_PI * 99.0 * n / 2048.0));
    }
    for (float& rest : block.fRest) rest = 9.0f;
    return block;
}

TEST_F(AnalysisThreadTest, FirstPassComesAfterOnePeriod) {
    Effect effect;
    SpectrumLog log(EndpointStore());
    LockAndAwaitThread(effect);
    layer::AdvanceClock(kAnalysisPeriodMs - 1);
    EXPECT_EQ(layer::TimedWaiters(), 1u);
    EXPECT_EQ(Pulls(), 0u);
    RunPasses(1);
    EXPECT_EQ(Pulls(), 1u);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(effect.Unlock(), S_OK);
}

TEST_F(AnalysisThreadTest, HoldsAReferenceWhileItRuns) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    const ULONG refs = RefCountOf(effect.unknown);
    ASSERT_EQ(effect.Lock(), S_OK);
    EXPECT_EQ(RefCountOf(effect.unknown), refs + 1);
    EXPECT_EQ(effect.Unlock(), S_OK);
    EXPECT_EQ(RefCountOf(effect.unknown), refs);
}

TEST_F(AnalysisThreadTest, WithoutEndpointStoreNothingIsPulled) {
    IPropertyStore* noGuid = layer::CreateMemoryStore();
    SpectrumLog log(EndpointStore());
    {
        Effect effect;
        ASSERT_EQ(effect.Initialize(noGuid), S_OK);
        ASSERT_EQ(effect.Lock(), S_OK);
        ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000));
        RunPasses(3);
        EXPECT_EQ(Pulls(), 0u);
        EXPECT_EQ(effect.Unlock(), S_OK);
    }
    EXPECT_EQ(log.Count(), 0u);
    noGuid->Release();
}

TEST_F(AnalysisThreadTest, ZeroRecordOnlyWithTheEngine) {
    for (bool engine : {true, false}) {
        SCOPED_TRACE(engine ? "engine" : "no engine");
        fake::ResetEngine();
        fake::InstallEngineModule(engine ? fake::EngineModule::WithExport : fake::EngineModule::Absent);
        SpectrumLog log(EndpointStore());
        Effect effect;
        ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
        ASSERT_EQ(effect.Lock(), S_OK);
        EXPECT_EQ(effect.Unlock(), S_OK);
        const std::vector<std::vector<BYTE>> records = log.Records();
        ASSERT_EQ(records.size(), engine ? 1u : 0u);
        for (const std::vector<BYTE>& record : records) EXPECT_TRUE(IsZeroRecord(record));
    }
}

// A stopped clock: the unlock does not wait for the period, and nothing but zeros is published.
TEST_F(AnalysisThreadTest, LockThenUnlockWithinOnePeriodPublishesOnlyZeros) {
    Effect effect;
    SpectrumLog log(EndpointStore());
    LockAndAwaitThread(effect);
    layer::AdvanceClock(kAnalysisPeriodMs - 1);
    EXPECT_EQ(effect.Unlock(), S_OK);
    EXPECT_EQ(layer::TimedWaiters(), 0u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(IsZeroRecord(log.Records()[0]));
}

// With the same block every pass, each level reaches 1.35 times its dB value at the first pass
// and stays there: bin level 0 of a constant 2048 is 81, band level 10 of the sine is 105.
TEST_F(AnalysisThreadTest, SteadyBlockGivesSteadyRecords) {
    const AnalysisBlock block = SteadyBlock();
    fake::ScriptAnalysisBlock(block);
    Effect effect;
    SpectrumLog log(EndpointStore());
    LockAndAwaitThread(effect);
    RunPasses(4);
    EXPECT_EQ(effect.Unlock(), S_OK);

    // The same passes on an analyser of our own.
    AnalyserState twin;
    BuildHannWindow(twin.fHannWindow);
    const std::vector<std::vector<BYTE>> records = log.Records();
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        SpectrumRecord expected;
        ComputeSpectrumRecord(twin, block, expected);
        const SpectrumRecord record = AsRecord(records[i]);
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
        EXPECT_EQ(record.nHeader11, 1234);
        EXPECT_EQ(record.nHeader12, -56);
        EXPECT_EQ(record.nBinLevels[0], 81);
        for (int j = 1; j < 34; ++j) EXPECT_EQ(record.nBinLevels[j], 0) << j;
        EXPECT_EQ(record.nBandLevels[10], 105);
        // Bytes 8 to 31 and 464 to 471.
        for (size_t b = 8; b < 32; ++b) EXPECT_EQ(records[i][b], 0) << b;
        for (size_t b = 464; b < 472; ++b) EXPECT_EQ(records[i][b], 0) << b;
    }
    EXPECT_TRUE(IsZeroRecord(records[4]));
}

TEST_F(AnalysisThreadTest, NothingFollowsTheZeroRecord) {
    fake::ScriptAnalysisBlock(SteadyBlock());
    Effect effect;
    SpectrumLog log(EndpointStore());
    LockAndAwaitThread(effect);
    RunPasses(2);
    EXPECT_EQ(effect.Unlock(), S_OK);
    EXPECT_EQ(layer::TimedWaiters(), 0u);
    layer::AdvanceClock(10 * kAnalysisPeriodMs);
    const std::vector<std::vector<BYTE>> records = log.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(IsZeroRecord(records.back()));
}

// Without a stop event every wait fails: the thread ends at once and gives its reference back.
TEST_F(AnalysisThreadTest, FailedWaitEndsTheThread) {
    layer::FailNextCreateEvent();
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    const ULONG refs = RefCountOf(effect.unknown);
    ASSERT_EQ(effect.Lock(), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RefCountOf(effect.unknown) != refs && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(RefCountOf(effect.unknown), refs);
    EXPECT_EQ(Pulls(), 0u);
    EXPECT_EQ(effect.Unlock(), S_OK);
}

// An engine whose block read waits at a gate, to hold a pass between its pull and its record.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};
Gate gate;

class GatedProcessor final : public KVProcessor {
public:
    void Reset() override {}
    void Process(const float*, float*, UINT32) override {}
};

class GatedEngine final : public KVProc {
public:
    void Destroy() override { delete this; }
    KVProcessor* CreateProcessor(UINT32) override { return &processor; }
    INT32 Prepare(UINT32, UINT32, UINT32, UINT32) override { return 0; }
    INT32 SetMode(UINT32) override { return 0; }
    INT32 ReadAnalysisBlock(AnalysisBlock* block) override {
        *block = SteadyBlock();
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.entered = true;
        gate.changed.notify_all();
        gate.changed.wait_for(lock, std::chrono::seconds(10), [] { return gate.open; });
        return 0;
    }

private:
    GatedProcessor processor;
};

KVProc* WINAPI CreateGatedEngine(INT32) { return new GatedEngine; }

// An unlock that comes while a pass runs waits for it: the pass's record comes first, the zero
// record last.
TEST_F(AnalysisThreadTest, UnlockWaitsForTheRunningPass) {
    fake::ResetEngine();
    layer::AddInProcessModule(kEngineName, {{"CreateKVProc", reinterpret_cast<void*>(&CreateGatedEngine)}});
    gate.entered = false;
    gate.open = false;
    Effect effect;
    SpectrumLog log(EndpointStore());
    LockAndAwaitThread(effect);
    layer::AdvanceClock(kAnalysisPeriodMs);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(10), [] { return gate.entered; }));
    }

    HRESULT unlockResult = E_FAIL;
    std::thread unlocker([&] { unlockResult = effect.Unlock(); });
    // Time for an unlock that did not wait to publish its zeros while the pass is held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (log.Count() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(log.Count(), 0u) << "the zero record came while a pass was running";
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    unlocker.join();

    EXPECT_EQ(unlockResult, S_OK);
    const std::vector<std::vector<BYTE>> records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(IsZeroRecord(records[0]));
    EXPECT_TRUE(IsZeroRecord(records[1]));
}

}  // namespace
