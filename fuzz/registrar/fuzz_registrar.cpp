// The registrar over arbitrary script text and module path, in both modes, against the in-memory
// registry. Input: one byte n, n UTF-16 units of module path, then the script; each unit is two
// bytes, low byte first, so that every unit from 0 to U+FFFF, lone surrogates included, can
// appear (an odd last byte is dropped). Every key the registrar opens must be closed again.
#include <cstdlib>
#include <string>

#include "platform/module_ids.h"
#include "platform/registry_controls.h"
#include "server/registrar.h"

namespace {

std::u16string Units(const uint8_t* data, size_t count) {
    std::u16string text(count, u'\0');
    for (size_t i = 0; i < count; ++i) text[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t units = (size - 1) / 2;
    const size_t pathLength = data[0] < units ? data[0] : units;
    std::u16string path = Units(data + 1, pathLength);
    std::u16string script = Units(data + 1 + 2 * pathLength, units - pathLength);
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
