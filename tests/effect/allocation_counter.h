// Every operator new of the test binary, counted for the thread that calls it.
#pragma once

unsigned long long ThisThreadNewCalls();
