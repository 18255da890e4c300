// The 74 band levels of a record as vertical bars of text, with the two header values.
#pragma once

#include <string>
#include <vector>

#include "analysis/spectrum_record.h"
#include "tools/common/terminal_frame.h"

// Lines of UTF-8 text: the header values, `height` rows of bars (levels 0 to 135, in eighths of
// a row), and a base line.
std::vector<std::string> RenderBars(const SpectrumRecord& record, int height);

// The bars as tall as fit in `space`, from 4 to 16 rows; none when they do not fit.
std::vector<std::string> BarsToFit(const SpectrumRecord& record, TerminalSize space);
