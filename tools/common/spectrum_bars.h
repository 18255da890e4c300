// The 74 band levels of a record as vertical bars of text, with the two header values and the
// frequencies of a few bands under their bars.
#pragma once

#include <string>
#include <vector>

#include "analysis/spectrum_record.h"
#include "tools/common/terminal_frame.h"

// Lines of UTF-8 text: the header values, `height` rows of bars (levels 0 to 135, in eighths of
// a row), a base line, and the frequency labels for samples at `rate`.
std::vector<std::string> RenderBars(const SpectrumRecord& record, int height, UINT32 rate);

// The bars as tall as fit in `space`, from 4 to 16 rows; none when they do not fit.
std::vector<std::string> BarsToFit(const SpectrumRecord& record, TerminalSize space, UINT32 rate);

// Round frequencies under the bars nearest them, "Hz" in the level axis' columns; as wide as
// the bars.
std::string BandLabelLine(UINT32 rate);
