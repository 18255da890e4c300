// A record's levels as vertical bars of text, one panel for the 74 band levels and one for the 34
// bin levels, each titled and with the frequencies of a few levels under their bars; the engine
// values above them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "analysis/spectrum_record.h"
#include "tools/display/terminal_frame.h"

// Lines of UTF-8 text: the panel's title, `height` rows of bars (levels 0 to 135, in eighths of a
// row), a base line, and the frequency labels of the levels' `bins` at `rate`.
std::vector<std::string> LevelPanel(const std::string& title, std::span<const INT32> levels, std::span<const int> bins,
                                    int height, UINT32 rate);

// The engine values over both panels, side by side where the width holds them, else one above
// the other, else the bands alone; the bars as tall as fit, from 4 to 16 rows; none when not
// even the bands fit.
std::vector<std::string> BarsToFit(const SpectrumRecord& record, TerminalSize space, UINT32 rate);

// Round frequencies under the bars nearest them, "Hz" in the level axis' columns; as wide as
// the bars of `bins`.
std::string LabelLine(std::span<const int> bins, UINT32 rate);
