// Where the audio engine looks for effects on an endpoint, as install writes them and check reads
// them: the property sets of the effect slots and of their processing modes, the enhancements
// switch, and our class among the classes a slot names.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "tools/common/registry_key.h"

// The platform's property sets of effects and of the modes they serve, and its default mode.
inline constexpr char kEffects[] = "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D}";
inline constexpr char kModes[] = "{D3993A3F-99C2-4402-B5EC-A92A0367664B}";
inline constexpr WCHAR kDefaultMode[] = WSTR("{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}");
// REG_DWORD in the endpoint's Properties: 1 disables every effect on it.
inline constexpr WCHAR kEnhancementsOff[] = WSTR("{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5");
inline constexpr int kPreMix = 1, kStream = 5, kCompositeStream = 13;
// The pids whose values name effect classes: pre-mix, post-mix, stream, mode, endpoint and the
// three composites.
inline constexpr int kEffectPids[] = {1, 2, 5, 6, 7, 13, 14, 15};

// The value name of a property in an endpoint's key: "{FMTID},PID".
WideString Slot(const char* fmtid, int pid);
// The value in the endpoint's Properties where the effect publishes its record.
WideString RecordValueName();

WideString OurClass();
// Class IDs compare without case, as the platform compares names.
bool SameClass(const WideString& a, const WideString& b);
// The classes a value names: its text, or each of its list.
std::vector<WideString> Classes(const RegistryValue& value);
bool HoldsOurs(const RegistryValue& value);

RegistryValue DwordValue(DWORD number);
// Whether the enhancements switch, as found, disables every effect.
bool Disables(const std::optional<RegistryValue>& enhancementsOff);
