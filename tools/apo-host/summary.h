// The summary the host prints at the end of a run.
#pragma once

#include <string>
#include <vector>

#include "tools/apo-host/host_session.h"

std::vector<std::string> SummaryLines(const HostReport& report);
