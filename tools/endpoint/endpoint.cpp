/*
 * Words the refusal of an endpoint argument, and prints the platform's listing while COM is held
 * initialized for it.
 */
#include "tools/endpoint/endpoint.h"

#include <cstdio>

#include "tools/common/com_apartment.h"
#include "tools/common/console_text.h"

ToolError NotAnEndpoint(const std::string& text) {
    return ToolError(PathText(text) + " is not " + kEndpointForms, kExitUsage);
}

int PrintEndpoints() {
    ComApartment apartment;
    for (const std::string& line : ListEndpoints()) WriteLine(stdout, line);
    return kExitSuccess;
}
