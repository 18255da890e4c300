// The check every numeric option of the tools goes through.
#pragma once

#include <CLI/CLI.hpp>

// Takes text that is a finite number from `min` to `max`, both included. NaN, the infinities,
// text that is not wholly a number and numbers outside the range are refused, with a message
// that names the text and the range.
CLI::Validator NumberInRange(double min, double max);
