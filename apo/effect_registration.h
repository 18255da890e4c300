// The effect's APO registration record, filled once at module load. It is what the base reads
// its connection limits and matching flags from, and what registration writes to the registry.
#pragma once

#include "platform/apo.h"

extern APO_REG_PROPERTIES EffectRegistration;

// Fills every field of the record with one interface entry. Texts longer than 255 characters
// are cut short.
void InitRegistrationProperties(APO_REG_PROPERTIES* pProperties, REFCLSID clsid, LPCWSTR pszFriendlyName,
                                LPCWSTR pszCopyrightInfo, UINT32 u32MajorVersion, UINT32 u32MinorVersion,
                                REFIID iidAPOInterface, APO_FLAG Flags, UINT32 u32MinInputConnections,
                                UINT32 u32MaxInputConnections, UINT32 u32MinOutputConnections,
                                UINT32 u32MaxOutputConnections, UINT32 u32MaxInstances);
