#include "tools/apo-endpoint/audio_service.h"

#include <windows.h>

#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

// Stopping the service and those that depend on it takes seconds; this is far past that.
constexpr DWORD kStopMilliseconds = 60000;
constexpr DWORD kPollMilliseconds = 100;

ToolError ServiceFailure(const std::string& what, DWORD error) {
    return ToolError("cannot " + what + " the audio service (Audiosrv): " + Win32ErrorText(error) +
                     (error == ERROR_ACCESS_DENIED ? ": run apo-endpoint elevated (as administrator)" : ""));
}

// Sole owner of a handle: a copy would close it twice. It may hold null, so callers test get()
// after opening.
class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() {
        if (handle_) CloseServiceHandle(handle_);
    }
    SC_HANDLE get() const { return handle_; }

private:
    SC_HANDLE handle_;
};

DWORD CurrentState(SC_HANDLE service) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) throw ServiceFailure("query", GetLastError());
    return status.dwCurrentState;
}

}  // namespace

std::string RestartAudioService() {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.get()) {
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED) throw ServiceFailure("reach", error);
        return "the platform has no service control manager to restart the audio service with (" +
               Win32ErrorText(error) +
               "): the change stands, and takes effect when the engine next builds the endpoint's graph";
    }
    ServiceHandle service(
        OpenServiceW(manager.get(), L"Audiosrv", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS));
    if (!service.get()) {
        DWORD error = GetLastError();
        if (error != ERROR_SERVICE_DOES_NOT_EXIST) throw ServiceFailure("open", error);
        return "the platform has no audio service (Audiosrv) to restart: the change stands, and takes effect when "
               "the engine next builds the endpoint's graph";
    }
    if (CurrentState(service.get()) != SERVICE_STOPPED) {
        SERVICE_STATUS status{};
        if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
            throw ServiceFailure("stop", GetLastError());
        DWORD waited = 0;
        while (CurrentState(service.get()) != SERVICE_STOPPED) {
            if (waited >= kStopMilliseconds)
                throw ToolError("the audio service (Audiosrv) did not stop within a minute");
            Sleep(kPollMilliseconds);
            waited += kPollMilliseconds;
        }
    }
    if (!StartServiceW(service.get(), 0, nullptr)) throw ServiceFailure("start", GetLastError());
    return "the audio service (Audiosrv) is restarted: the engine loads the effect when it next opens the endpoint";
}
