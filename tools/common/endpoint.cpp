/*
 * Builds the usage error for text that names no endpoint.
 */
#include "tools/common/endpoint.h"

#include "tools/common/path_text.h"

ToolError NotAnEndpoint(const std::string& text) {
    return ToolError(PathText(text) + " is not " + kEndpointForms, kExitUsage);
}
