// The exit statuses every tool ends with. A command line that CLI11 itself refuses ends with
// CLI11's own code for it (100 and up).
#pragma once

inline constexpr int kExitSuccess = 0;
// The run failed: the one line on standard error says why.
inline constexpr int kExitFailure = 1;
// An argument the parser took that names nothing the tool can act on (an endpoint, say).
inline constexpr int kExitUsage = 2;
