// Placement in the module's resident sections, for code that runs on the real-time thread and
// the data it reads. Only the Windows module has such sections.
#pragma once

#ifdef _WIN32
#define RT_CODE_SECTION __attribute__((section("RT_CODE")))
#define RT_DATA_SECTION __attribute__((section("RT_DATA")))
#else
#define RT_CODE_SECTION
#define RT_DATA_SECTION
#endif
