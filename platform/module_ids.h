// The IDs of the module, each written once: its class, its interface, its AppID and type library,
// the platform's inner APO class that the effect chains, the engine module's file name, the device
// ID of the endpoint it publishes on and the key of the published spectrum.
// They are ours, not the platform's; they live here because apo/, analysis/, the tools and the
// tests all name them, and platform/ is the one room that every one of those may include.
#pragma once

#include "platform/com.h"

inline constexpr CLSID CLSID_CROVUVIVAZA = {
    0x8984125E, 0x45EA, 0x406B, {0xAA, 0xDF, 0x46, 0x5D, 0x26, 0x05, 0x1E, 0x67}};
// The same class as text, for its registry key and for messages.
inline constexpr char kEffectClassText[] = "{8984125E-45EA-406B-AADF-465D26051E67}";
// {BF4F5661-8E6A-4629-8DCD-68D0AB9A0B87}
inline constexpr IID IID_IROVUVIVAZA = {0xBF4F5661, 0x8E6A, 0x4629, {0x8D, 0xCD, 0x68, 0xD0, 0xAB, 0x9A, 0x0B, 0x87}};
// {7DB4E5AD-B7FA-43D1-AEB4-C7DA22682CD3}
inline constexpr CLSID CLSID_InnerApo = {0x7DB4E5AD, 0xB7FA, 0x43D1, {0xAE, 0xB4, 0xC7, 0xDA, 0x22, 0x68, 0x2C, 0xD3}};
// {F17DBB9D-155D-46C6-9F53-192F9D36779F}; the interface definition file says it again to widl.
inline constexpr GUID LIBID_VEDUDUZODlllib = {
    0xF17DBB9D, 0x155D, 0x46C6, {0x9F, 0x53, 0x19, 0x2F, 0x9D, 0x36, 0x77, 0x9F}};
// Only the registrar scripts use the AppID, as text, in the letter case the registry keeps.
inline constexpr WCHAR kAppIdText[] = WSTR("{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}");

// A capture endpoint's device ID: this prefix, then the endpoint's GUID text. The effect opens the
// store it publishes on by that ID; the tools name the endpoints and their stores by it.
inline constexpr WCHAR kCaptureDeviceIdPrefix[] = WSTR("{0.0.1.00000000}.");

// The DSP engine module that the effect loads beside its own module, for the loader and for messages.
inline constexpr WCHAR kEngineFileName[] = WSTR("DIRIVAVE.DLL");
inline constexpr char kEngineFileNameText[] = "DIRIVAVE.DLL";

// The endpoint property that carries SpectrumRecord as a VT_BLOB.
inline constexpr PROPERTYKEY PKEY_SpectrumData = {
    {0x5ADDC609, 0x3DA6, 0x4D41, {0xAA, 0xA0, 0x90, 0x3D, 0x73, 0xC5, 0x28, 0x2B}}, 0};
