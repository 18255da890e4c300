// The module's registration scripts: REGISTRY resources of its own file, run by the registrar
// with the module's replacements (APPID, Module, Module_Raw).
#pragma once

#include "platform/module.h"

inline constexpr UINT AppIdScriptId = 101;
inline constexpr UINT ClassScriptId = 111;

HRESULT RunModuleScript(HMODULE hModule, UINT id, bool bRegister);
