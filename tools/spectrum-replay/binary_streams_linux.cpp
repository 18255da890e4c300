#include "tools/spectrum-replay/binary_streams.h"

void UseBinaryStandardStreams() {}
