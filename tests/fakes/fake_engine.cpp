/*
 * Stands in for the engine module with objects that log their calls and pass audio through
 * unchanged. InstallEngineModule decides what the loader finds; FakeCreateKVProc then makes a
 * FakeKVProc, which makes FakeProcessors and owns them until Destroy. They write through Record
 * into one static state, which EngineCalls reads back in the order the slots were claimed. A test
 * resets first and installs and scripts afterwards, since ResetEngine clears the scripts and takes
 * the module out of the loader.
 */
#include "tests/fakes/fake_engine.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/controls.h"
#include "tests/fakes/release_log.h"

namespace fake {
namespace {

constexpr const WCHAR* kModuleName = WSTR("DIRIVAVE.DLL");

// Fixed, so that Process records without allocating: a slot is claimed with one atomic add and
// published with its flag, which readers of the log check before touching the slot.
constexpr size_t kLogCapacity = 16384;

struct LogSlot {
    EngineCall call;
    std::atomic<bool> published;
};

struct EngineState {
    std::array<LogSlot, kLogCapacity> log;
    std::atomic<size_t> nextSlot;
    std::atomic<unsigned long long> dropped;
    // Counts engines and processors together; ResetEngine leaves it alone, so an object left over
    // from earlier still shows.
    std::atomic<int> live;
    std::atomic<bool> createKVProcNull;
    std::atomic<bool> createProcessorNull;
    std::mutex blockMutex;  // the scripted block; never taken by Process
    AnalysisBlock block;
};

EngineState state;

void Record(const EngineCall& call) {
    // The counter keeps rising once the log is full, so it can exceed kLogCapacity and readers
    // must bound their loops by both. Slots 0 to 16383 are filled; the next claim gets 16384 and
    // is only counted as dropped.
    size_t slot = state.nextSlot.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kLogCapacity) {
        state.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    state.log[slot].call = call;
    // Release order makes the call's fields visible to a reader whose acquire load sees the flag.
    state.log[slot].published.store(true, std::memory_order_release);
}

EngineCall Call(EngineOp op, const void* object) {
    EngineCall call{};
    call.op = op;
    call.object = object;
    return call;
}

class FakeProcessor final : public KVProcessor {
public:
    explicit FakeProcessor(UINT32 channels) : channels(channels) { state.live.fetch_add(1); }
    ~FakeProcessor() { state.live.fetch_sub(1); }

    void Reset() override { Record(Call(EngineOp::Reset, this)); }

    // Real-time: one atomic claim and a copy into a preallocated slot.
    void Process(const float* source, float* destination, UINT32 frameCount) override {
        EngineCall call = Call(EngineOp::Process, this);
        call.source = source;
        call.destination = destination;
        call.args[0] = frameCount;
        Record(call);
        // In place there is nothing to copy; memmove allows buffers that overlap in part. 480
        // stereo frames are 480 * 2 * 4 = 3840 bytes.
        if (source != destination) std::memmove(destination, source, size_t(frameCount) * channels * sizeof(float));
    }

    FakeProcessor* next = nullptr;

private:
    UINT32 channels;
};

class FakeKVProc final : public KVProc {
public:
    FakeKVProc() { state.live.fetch_add(1); }

    // Logs before it frees anything, so the load count is taken while the engine still exists.
    // Each processor's destructor lowers live by itself; the engine declares no destructor and
    // lowers it here. Neither the engine nor its processors may be used afterwards.
    void Destroy() override {
        EngineCall call = Call(EngineOp::Destroy, this);
        call.moduleLoads = layer::ModuleLoadCount(kModuleName);
        Record(call);
        NoteRelease("engine object");
        while (processors) {
            // Read before the delete, which ends the node that holds it.
            FakeProcessor* next = processors->next;
            delete processors;
            processors = next;
        }
        state.live.fetch_sub(1);
        delete this;
    }

    KVProcessor* CreateProcessor(UINT32 channels) override {
        FakeProcessor* processor = nullptr;
        // A scripted null is still logged, with a null processor. Processors go in at the head of
        // the list, so Destroy frees the newest first.
        if (!state.createProcessorNull.load()) {
            processor = new FakeProcessor(channels);
            processor->next = processors;
            processors = processor;
        }
        EngineCall call = Call(EngineOp::CreateProcessor, this);
        call.args[0] = channels;
        call.processor = processor;
        Record(call);
        return processor;
    }

    INT32 Prepare(UINT32 a, UINT32 b, UINT32 c, UINT32 sampleRate) override {
        EngineCall call = Call(EngineOp::Prepare, this);
        call.args[0] = a;
        call.args[1] = b;
        call.args[2] = c;
        call.args[3] = sampleRate;
        Record(call);
        return 0;
    }

    INT32 SetMode(UINT32 mode) override {
        EngineCall call = Call(EngineOp::SetMode, this);
        call.args[0] = mode;
        Record(call);
        return 0;
    }

    INT32 ReadAnalysisBlock(AnalysisBlock* block) override {
        EngineCall call = Call(EngineOp::ReadAnalysisBlock, this);
        call.block = block;
        Record(call);
        std::lock_guard<std::mutex> guard(state.blockMutex);
        std::memcpy(block, &state.block, sizeof(AnalysisBlock));
        return 0;
    }

private:
    FakeProcessor* processors = nullptr;
};

// Together with the entry that Destroy makes, this lets a test see whether the engine ended before
// its module was unloaded.
BOOL WINAPI EngineModuleMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) NoteRelease("engine module");
    return TRUE;
}

// Logged after the engine is made or refused, with a null object in both cases, so the entry does
// not tell which it was.
KVProc* WINAPI FakeCreateKVProc(INT32 reserved) {
    KVProc* engine = state.createKVProcNull.load() ? nullptr : new FakeKVProc;
    EngineCall call = Call(EngineOp::CreateKVProc, nullptr);
    call.args[0] = UINT32(reserved);
    Record(call);
    return engine;
}

}  // namespace

void ResetEngine() {
    size_t used = state.nextSlot.load();
    // The flags must fall before the counter does: otherwise a newly claimed slot could show its
    // old call until it is rewritten.
    for (size_t i = 0; i < used && i < kLogCapacity; ++i) state.log[i].published.store(false);
    state.nextSlot.store(0);
    state.dropped.store(0);
    state.createKVProcNull.store(false);
    state.createProcessorNull.store(false);
    {
        std::lock_guard<std::mutex> guard(state.blockMutex);
        state.block = AnalysisBlock{};
    }
    layer::RemoveInProcessModule(kModuleName);
}

void InstallEngineModule(EngineModule how) {
    switch (how) {
    case EngineModule::WithExport:
        layer::AddInProcessModule(kModuleName, {{"CreateKVProc", reinterpret_cast<void*>(&FakeCreateKVProc)}},
                                  EngineModuleMain);
        break;
    case EngineModule::WithoutExport:
        layer::AddInProcessModule(kModuleName, {}, EngineModuleMain);
        break;
    case EngineModule::Absent:
        layer::HideModule(kModuleName);
        break;
    }
}

void ScriptCreateKVProcNull() { state.createKVProcNull.store(true); }
void ScriptCreateProcessorNull() { state.createProcessorNull.store(true); }

void ScriptAnalysisBlock(const AnalysisBlock& block) {
    std::lock_guard<std::mutex> guard(state.blockMutex);
    state.block = block;
}

std::vector<EngineCall> EngineCalls() {
    std::vector<EngineCall> calls;
    size_t used = state.nextSlot.load();
    for (size_t i = 0; i < used && i < kLogCapacity; ++i)
        if (state.log[i].published.load(std::memory_order_acquire)) calls.push_back(state.log[i].call);
    return calls;
}

std::vector<EngineOp> EngineOps() {
    std::vector<EngineOp> ops;
    for (const EngineCall& call : EngineCalls()) ops.push_back(call.op);
    return ops;
}

unsigned long long DroppedEngineCalls() { return state.dropped.load(); }
int LiveEngineObjects() { return state.live.load(); }

}  // namespace fake
