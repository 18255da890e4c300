// The viewer's window: on Windows --window shows the spectrum in one and, without an endpoint,
// offers the endpoints to choose from. The Linux build draws no window and has no such option.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/types.h"

// What --rate defaults to, as its help says: 48000, and on Windows for the window the endpoint's
// device format first.
extern const char* const kRateDefaultText;

// Adds --window, which `once` excludes, where the platform draws the window; the flag is set in
// `window` when the user asks for it.
void AddWindowOption(CLI::App& app, bool& window, CLI::Option* once);

// The window for `endpoint` (as ParseEndpoint kept it; "" to choose one there) until it is
// closed, COM initialized meanwhile, its Listen choice ticked when `listen`; the exit status.
// ToolError when the platform refuses it.
int ShowViewerWindow(const std::string& endpoint, std::optional<UINT32> rate, bool listen);
