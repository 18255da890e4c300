// A fake of the platform's inner APO, served under CLSID_InnerApo through the layer's class
// table: each object answers as scripted and records the calls made on it, Release included,
// with the interface it came through (also in the release log). APOProcess only counts and runs its hook: it allocates,
// locks and calls nothing, so it may run on a real-time thread.
#pragma once

#include <functional>
#include <vector>

#include "platform/apo.h"
#include "platform/module_ids.h"

namespace fake {

enum class InnerInterface { Apo, RT, Configuration };

enum class InnerOp {
    Create,                   // the class factory made an object
    QueryInterface,           // riid
    Release,                  // through: the interface released
    Initialize,               // cbDataSize, pbyData
    IsInputFormatSupported,   // result
    IsOutputFormatSupported,  // result
    LockForProcess,           // result
    UnlockForProcess,
};

struct InnerCall {
    InnerOp op;
    InnerInterface through;
    IID riid;
    UINT32 cbDataSize;
    const BYTE* pbyData;
    HRESULT result;
};

typedef std::function<void(UINT32, APO_CONNECTION_PROPERTY**, UINT32, APO_CONNECTION_PROPERTY**)> ProcessHook;

// The answers of the objects that the factory makes from now on.
struct InnerApoScript {
    bool lacksRT = false;
    bool lacksConfiguration = false;
    HRESULT initialize = S_OK;
    HRESULT formatQuery = S_OK;
    // Placed, with a reference added, in the out-parameter of a query that succeeds; on a failed
    // query it is left there without one, as a stale pointer.
    IAudioMediaType* suggestion = nullptr;
    HRESULT lockForProcess = S_OK;
    // Run by APOProcess; it must itself do nothing forbidden on a real-time thread.
    ProcessHook onProcess;
};

// Registers the factory for CLSID_InnerApo; objects made from now on follow the script.
void InstallInnerApo(const InnerApoScript& script = {});
// Unregisters it; creation then fails as for a class that is not there.
void UninstallInnerApo();
// Forgets the calls, the counts and the script; call with no fake object in use.
void ResetInnerApo();

std::vector<InnerCall> InnerApoCalls();
std::vector<InnerOp> InnerApoOps();
// The Release calls, in order, by the interface each came through.
std::vector<InnerInterface> InnerApoReleases();
unsigned long long InnerApoProcessCalls();
// Fake objects created and not yet destroyed.
int LiveInnerApos();

}  // namespace fake
