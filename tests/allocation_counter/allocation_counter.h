// Every operator new of the program, counted for the thread that calls it.
#pragma once

unsigned long long ThisThreadNewCalls();
