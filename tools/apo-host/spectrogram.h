// The picture of a run: the 74 band levels over time (time across, bands up, levels 0 to 135 as
// colour) above the same of the 34 bin levels, over a time axis in seconds.
#pragma once

#include <vector>

#include "tools/apo-host/image.h"
#include "tools/apo-host/record_log.h"

// One column per record, in order, 1 to 16 pixels wide so that the plot stays within about 960
// pixels; the axis runs from 0 to the audio position of the last record.
Image RenderSpectrogram(const std::vector<PublishedRecord>& spectra, UINT32 rate);

// The colour of a level, dark to bright; outside 0 to 135 it is clamped.
Rgb LevelColour(int level);
