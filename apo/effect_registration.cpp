/*
 * Builds the registration record that describes the effect to the rest of the module.
 * MakeEffectRegistration supplies the effect's own values, InitRegistrationProperties stores them
 * field by field, and the result initialises the global EffectRegistration while the module loads.
 * The record is writable, but no code here touches it after that.
 */
#include "apo/effect_registration.h"

#include "apo/rt_sections.h"
#include "platform/module_ids.h"

namespace {

// Copies at most 255 characters and always terminates; the rest of the field stays zero.
void CopyText(WCHAR (&field)[256], LPCWSTR text) {
    // Stopping at index 254 leaves at least index 255 for the second loop, which supplies the
    // terminator that registration looks for within the field. text must not be null.
    size_t i = 0;
    for (; i + 1 < 256 && text[i] != 0; ++i) field[i] = text[i];
    for (; i < 256; ++i) field[i] = 0;
}

// The three MUST_MATCH flags make format negotiation copy channel count, sample size and frame
// rate from the opposite format. The four ones fix the connections at exactly one input and one
// output.
APO_REG_PROPERTIES MakeEffectRegistration() {
    APO_REG_PROPERTIES properties;
    InitRegistrationProperties(&properties, CLSID_CROVUVIVAZA, WSTR("CROVUVIVAZA"),
                               WSTR("Copyright (C) 2026 Veduduzo Audio"), 1, 0, IID_IROVUVIVAZA,
                               APO_FLAG(APO_FLAG_INPLACE | APO_FLAG_SAMPLESPERFRAME_MUST_MATCH |
                                        APO_FLAG_FRAMESPERSECOND_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH),
                               1, 1, 1, 1, 0xFFFFFFFF);
    return properties;
}

}  // namespace

// Resident, with the data the real-time thread reads.
RT_DATA_SECTION APO_REG_PROPERTIES EffectRegistration = MakeEffectRegistration();

void InitRegistrationProperties(APO_REG_PROPERTIES* pProperties, REFCLSID clsid, LPCWSTR pszFriendlyName,
                                LPCWSTR pszCopyrightInfo, UINT32 u32MajorVersion, UINT32 u32MinorVersion,
                                REFIID iidAPOInterface, APO_FLAG Flags, UINT32 u32MinInputConnections,
                                UINT32 u32MaxInputConnections, UINT32 u32MinOutputConnections,
                                UINT32 u32MaxOutputConnections, UINT32 u32MaxInstances) {
    pProperties->clsid = clsid;
    pProperties->Flags = Flags;
    CopyText(pProperties->szFriendlyName, pszFriendlyName);
    CopyText(pProperties->szCopyrightInfo, pszCopyrightInfo);
    pProperties->u32MajorVersion = u32MajorVersion;
    pProperties->u32MinorVersion = u32MinorVersion;
    pProperties->u32MinInputConnections = u32MinInputConnections;
    pProperties->u32MaxInputConnections = u32MaxInputConnections;
    pProperties->u32MinOutputConnections = u32MinOutputConnections;
    pProperties->u32MaxOutputConnections = u32MaxOutputConnections;
    pProperties->u32MaxInstances = u32MaxInstances;
    // The count must agree with the entries filled in, because registration reads as many
    // interface IDs as it says.
    pProperties->u32NumAPOInterfaces = 1;
    pProperties->iidAPOInterfaceList[0] = iidAPOInterface;
}
