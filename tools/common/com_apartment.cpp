/*
 * Ties COM initialization of a thread to an object's lifetime, so construct and destroy it on the
 * same thread.
 */
#include "tools/common/com_apartment.h"

#include "platform/com.h"
#include "tools/common/hresult_text.h"
#include "tools/common/tool_error.h"

namespace {

// COINIT_MULTITHREADED and COINIT_APARTMENTTHREADED, which only the Windows headers name.
constexpr DWORD kMultithreaded = 0x0;
constexpr DWORD kSingleThreaded = 0x2;

}  // namespace

ComApartment::ComApartment(Kind kind) {
    HRESULT hr = CoInitializeEx(nullptr, kind == Kind::Multithreaded ? kMultithreaded : kSingleThreaded);
    // After a throw the destructor does not run, so a failed entry is not matched by
    // CoUninitialize.
    if (FAILED(hr)) throw ToolError("COM cannot be initialized on this thread: " + HresultText(hr));
}

ComApartment::~ComApartment() { CoUninitialize(); }
