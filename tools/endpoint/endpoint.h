// Endpoints as the tools name them: what an endpoint argument takes, the default one, the
// listing, and where a host publishes the endpoint store for other processes. Linux: any GUID
// names a stand-in capture endpoint, made by apo-host for its run. Windows: the platform's own
// endpoints, by GUID or by device ID, through its enumerator (endpoint_lookup.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/common/tool_error.h"

// "an endpoint GUID", or on Windows "an endpoint GUID or device ID".
extern const char* const kEndpointForms;

// The endpoint when none is named: the stand-in GUID, or "" for the default capture endpoint. On
// Windows "" is the one spelling of a flow's default endpoint, which FindEndpoint looks up.
std::string DefaultEndpoint();
// The same as the help and the views name it: the stand-in GUID, or "the default capture endpoint".
std::string DefaultEndpointText();

// The text as the tools keep it: a GUID in its braced upper-case form, or on Windows also a whole
// device ID, or "" for the default. NotAnEndpoint for other text.
std::string ParseEndpoint(const std::string& text);
// "TEXT is not FORMS", with the usage status.
ToolError NotAnEndpoint(const std::string& text);

// A line per endpoint; on Windows "ID  flow  state  name" in every state, render then capture.
// COM must be initialized. ToolError when the platform cannot list them, or has none active.
std::vector<std::string> ListEndpoints();
// The listing on standard output, COM initialized for it, as --list-endpoints prints it; the exit
// status.
int PrintEndpoints();

// The folder a host publishes the store in for other processes by default; nothing where the
// platform's own store is shared already.
std::optional<std::string> DefaultStoreFolder();
