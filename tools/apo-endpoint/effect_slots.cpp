#include "tools/apo-endpoint/effect_slots.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/module.h"
#include "platform/module_ids.h"

WideString Slot(const char* fmtid, int pid) { return WideText(std::string(fmtid) + "," + std::to_string(pid)); }

WideString RecordValueName() {
    WCHAR fmtid[40];
    StringFromGUID2(PKEY_SpectrumData.fmtid, fmtid, int(std::size(fmtid)));
    WideString name = fmtid;
    name += WSTR(",");
    name += WideText(std::to_string(PKEY_SpectrumData.pid));
    return name;
}

WideString OurClass() { return WideText(kEffectClassText); }

bool SameClass(const WideString& a, const WideString& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<WideString> Classes(const RegistryValue& value) {
    if (std::optional<WideString> text = ValueText(value)) return {*text};
    return ValueTextList(value).value_or(std::vector<WideString>{});
}

bool HoldsOurs(const RegistryValue& value) {
    std::vector<WideString> classes = Classes(value);
    return std::any_of(classes.begin(), classes.end(), [](const WideString& c) { return SameClass(c, OurClass()); });
}

RegistryValue DwordValue(DWORD number) {
    RegistryValue value{REG_DWORD, std::vector<BYTE>(sizeof(number))};
    std::memcpy(value.bytes.data(), &number, sizeof(number));
    return value;
}

bool Disables(const std::optional<RegistryValue>& enhancementsOff) {
    return enhancementsOff && *enhancementsOff == DwordValue(1);
}
