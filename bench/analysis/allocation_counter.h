// Counts every operator new in the process, so that a benchmark can show it allocated nothing.
#pragma once

long AllocationCount();
