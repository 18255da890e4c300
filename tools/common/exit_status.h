// The exit statuses every tool ends with.
#pragma once

inline constexpr int kExitSuccess = 0;
// The run failed: the one line on standard error says why.
inline constexpr int kExitFailure = 1;
// The command line: one the parser refuses, or an argument that names nothing the tool can act
// on (an endpoint, say).
inline constexpr int kExitUsage = 2;
