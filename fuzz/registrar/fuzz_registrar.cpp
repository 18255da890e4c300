// The registrar over arbitrary script text and module path, in both modes, against the in-memory
// registry. Input: one byte n, n bytes of module path, then the script; each byte is one
// UTF-16 unit. Every key the registrar opens must be closed again.
#include <cstdlib>
#include <string>

#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "server/registrar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t pathLength = data[0] < size - 1 ? data[0] : size - 1;
    std::u16string path(data + 1, data + 1 + pathLength);
    std::u16string script(data + 1 + pathLength, data + size);
    const RegistrarReplacement replacements[] = {
        {u"APPID", kAppIdText},
        {u"Module", path.c_str()},
        {u"Module_Raw", path.c_str()},
    };
    layer::ResetRegistry();
    HRESULT registered = RunRegistrarScript(script.data(), script.size(), replacements, 3, true);
    HRESULT removed = RunRegistrarScript(script.data(), script.size(), replacements, 3, false);
    // Refused text is refused in both modes: the registry itself never answers E_FAIL.
    if ((registered == E_FAIL) != (removed == E_FAIL)) std::abort();
    if (layer::OpenRegistryKeys() != 0) std::abort();
    return 0;
}
