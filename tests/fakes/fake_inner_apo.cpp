/*
 * Serves scripted inner APOs to code that creates them through COM. InstallInnerApo stores a
 * script and registers the factory; CreateInstance copies the script into a new FakeInnerApo,
 * whose RtPart and ConfigPart forward identity and lifetime to it, so one count governs all three
 * interfaces. Logged calls go through Record under a mutex, while APOProcess touches only an
 * atomic counter and the object's own script. Tests read the log through copies.
 */
#include "tests/fakes/fake_inner_apo.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/controls.h"
#include "tests/fakes/release_log.h"

namespace fake {
namespace {

struct InnerState {
    std::mutex mutex;  // the log and the script; never taken by APOProcess
    std::vector<InnerCall> calls;
    InnerApoScript script;
    std::atomic<unsigned long long> processCalls{0};
    // Raised and lowered by the object's constructor and destructor; ResetInnerApo does not clear
    // it, so a leaked object stays visible.
    std::atomic<int> live{0};
};

InnerState state;

void Record(InnerCall call) {
    std::lock_guard<std::mutex> guard(state.mutex);
    state.calls.push_back(call);
}

// Value-initialized, so a field that the operation does not use reads as zero or null.
InnerCall Call(InnerOp op, InnerInterface through = InnerInterface::Apo) {
    InnerCall call{};
    call.op = op;
    call.through = through;
    return call;
}

class FakeInnerApo;

// Each interface is its own object, so that a Release tells which reference it gave back.
class RtPart final : public IAudioProcessingObjectRT {
public:
    // Takes no reference: the part is a member of its owner and dies with it.
    explicit RtPart(FakeInnerApo& owner) : owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    void STDMETHODCALLTYPE APOProcess(UINT32 nIn, APO_CONNECTION_PROPERTY** ppIn, UINT32 nOut,
                                      APO_CONNECTION_PROPERTY** ppOut) override;
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 u32OutputFrameCount) override { return u32OutputFrameCount; }
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 u32InputFrameCount) override { return u32InputFrameCount; }

private:
    FakeInnerApo& owner;
};

class ConfigPart final : public IAudioProcessingObjectConfiguration {
public:
    explicit ConfigPart(FakeInnerApo& owner) : owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32, APO_CONNECTION_DESCRIPTOR**, UINT32,
                                             APO_CONNECTION_DESCRIPTOR**) override;
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

private:
    FakeInnerApo& owner;
};

class FakeInnerApo final : public IAudioProcessingObject {
public:
    // The parts only store the reference they are given, so *this can be passed while the object
    // is still under construction.
    explicit FakeInnerApo(InnerApoScript script) : script(std::move(script)), rt(*this), config(*this) {
        state.live.fetch_add(1);
        Record(Call(InnerOp::Create));
    }
    ~FakeInnerApo() { state.live.fetch_sub(1); }

    // Serves all three QueryInterface methods, so the logged through says Apo whichever one was
    // called. Refused requests are logged too. IUnknown gives the same pointer from each part, as
    // COM identity requires.
    HRESULT Query(REFIID riid, void** ppv) {
        InnerCall call = Call(InnerOp::QueryInterface);
        call.riid = riid;
        Record(call);
        if (riid == IID_IUnknown || riid == IID_IAudioProcessingObject)
            *ppv = static_cast<IAudioProcessingObject*>(this);
        else if (riid == IID_IAudioProcessingObjectRT && !script.lacksRT)
            *ppv = static_cast<IAudioProcessingObjectRT*>(&rt);
        else if (riid == IID_IAudioProcessingObjectConfiguration && !script.lacksConfiguration)
            *ppv = static_cast<IAudioProcessingObjectConfiguration*>(&config);
        else
            *ppv = nullptr;
        if (*ppv == nullptr) return E_NOINTERFACE;
        refs.fetch_add(1);
        return S_OK;
    }
    // Logs first, as the object may be gone afterwards. Creation plus queries for RT and
    // configuration leave a count of 3; three releases, in any order, return 2, 1 and 0, and the
    // last one deletes the object with its parts.
    ULONG ReleaseThrough(InnerInterface through) {
        Record(Call(InnerOp::Release, through));
        NoteRelease(through == InnerInterface::Apo  ? "inner APO"
                    : through == InnerInterface::RT ? "inner APO RT"
                                                    : "inner APO configuration");
        // Kept in a local because refs is gone once the object is deleted.
        const long count = refs.fetch_sub(1) - 1;
        if (count == 0) delete this;
        return ULONG(count);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return Query(riid, ppv); }
    // Not logged, so the Release entries alone do not show whether the references balance.
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(refs.fetch_add(1) + 1); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseThrough(InnerInterface::Apo); }

    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* pTime) override {
        *pTime = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) override {
        InnerCall call = Call(InnerOp::Initialize);
        call.cbDataSize = cbDataSize;
        // Only the address is kept; the data may be gone by the time the log is read.
        call.pbyData = pbyData;
        call.result = script.initialize;
        Record(call);
        return script.initialize;
    }
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType*, IAudioMediaType*,
                                                     IAudioMediaType** ppSupported) override {
        return AnswerQuery(InnerOp::IsInputFormatSupported, ppSupported);
    }
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType*, IAudioMediaType*,
                                                      IAudioMediaType** ppSupported) override {
        return AnswerQuery(InnerOp::IsOutputFormatSupported, ppSupported);
    }
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32*) override { return E_NOTIMPL; }

    // Both format queries end here and are logged even when ppSupported is null.
    HRESULT AnswerQuery(InnerOp op, IAudioMediaType** ppSupported) {
        InnerCall call = Call(op);
        call.result = script.formatQuery;
        Record(call);
        if (ppSupported == nullptr) return E_POINTER;
        *ppSupported = script.suggestion;
        // S_FALSE counts as success here too, so the caller then owns a reference to the
        // suggestion and must release it.
        if (SUCCEEDED(script.formatQuery) && script.suggestion != nullptr) script.suggestion->AddRef();
        return script.formatQuery;
    }

    // This object's own copy, const so that APOProcess can read it without a lock; a later
    // InstallInnerApo or ResetInnerApo does not change it.
    const InnerApoScript script;

private:
    // Starts at zero: the Query in CreateInstance adds the first reference.
    std::atomic<long> refs{0};
    RtPart rt;
    ConfigPart config;
};

HRESULT RtPart::QueryInterface(REFIID riid, void** ppv) { return owner.Query(riid, ppv); }
ULONG RtPart::AddRef() { return owner.AddRef(); }
ULONG RtPart::Release() { return owner.ReleaseThrough(InnerInterface::RT); }

void RtPart::APOProcess(UINT32 nIn, APO_CONNECTION_PROPERTY** ppIn, UINT32 nOut, APO_CONNECTION_PROPERTY** ppOut) {
    state.processCalls.fetch_add(1, std::memory_order_relaxed);
    // Without a hook the output is left untouched; calling an empty std::function would throw.
    if (owner.script.onProcess) owner.script.onProcess(nIn, ppIn, nOut, ppOut);
}

HRESULT ConfigPart::QueryInterface(REFIID riid, void** ppv) { return owner.Query(riid, ppv); }
ULONG ConfigPart::AddRef() { return owner.AddRef(); }
ULONG ConfigPart::Release() { return owner.ReleaseThrough(InnerInterface::Configuration); }

HRESULT ConfigPart::LockForProcess(UINT32, APO_CONNECTION_DESCRIPTOR**, UINT32, APO_CONNECTION_DESCRIPTOR**) {
    InnerCall call = Call(InnerOp::LockForProcess, InnerInterface::Configuration);
    call.result = owner.script.lockForProcess;
    Record(call);
    return owner.script.lockForProcess;
}

HRESULT ConfigPart::UnlockForProcess() {
    Record(Call(InnerOp::UnlockForProcess, InnerInterface::Configuration));
    return S_OK;
}

// Static: its count is not watched.
class FakeInnerApoFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown || riid == IID_IClassFactory ? this : nullptr;
        return *ppv != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
        InnerApoScript script;
        {
            // The lock must end before the object is made: its constructor calls Record, which
            // takes the same non-recursive mutex and would deadlock.
            std::lock_guard<std::mutex> guard(state.mutex);
            script = state.script;
        }
        FakeInnerApo* object = new FakeInnerApo(std::move(script));
        const HRESULT hr = object->Query(riid, ppv);
        // A failed query added no reference, so no Release will come to delete the object. Its
        // Create and QueryInterface entries stay in the log.
        if (FAILED(hr)) delete object;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

FakeInnerApoFactory factory;

}  // namespace

void InstallInnerApo(const InnerApoScript& script) {
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.script = script;
    }
    // Registered after the script is stored, so that the first object already follows it.
    layer::RegisterClassFactory(CLSID_InnerApo, &factory);
}

// Objects already made live on, and the script and the log are kept.
void UninstallInnerApo() { layer::UnregisterClassFactory(CLSID_InnerApo); }

// Leaves the factory registered; objects made afterwards follow the default script.
void ResetInnerApo() {
    std::lock_guard<std::mutex> guard(state.mutex);
    state.calls.clear();
    state.script = InnerApoScript{};
    state.processCalls.store(0);
}

std::vector<InnerCall> InnerApoCalls() {
    std::lock_guard<std::mutex> guard(state.mutex);
    return state.calls;
}

std::vector<InnerOp> InnerApoOps() {
    std::vector<InnerOp> ops;
    for (const InnerCall& call : InnerApoCalls()) ops.push_back(call.op);
    return ops;
}

// An object let go configuration first, then RT, then itself gives {Configuration, RT, Apo}.
std::vector<InnerInterface> InnerApoReleases() {
    std::vector<InnerInterface> releases;
    for (const InnerCall& call : InnerApoCalls())
        if (call.op == InnerOp::Release) releases.push_back(call.through);
    return releases;
}

unsigned long long InnerApoProcessCalls() { return state.processCalls.load(); }

int LiveInnerApos() { return state.live.load(); }

}  // namespace fake
