/*
 * Builds a CLI11 validator around a check that returns an empty string to accept the text and the
 * message to refuse it.
 */
#include "tools/common/number_option.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Number(double value) {
    char text[32];
    // Fifteen digits show a bound as it was written: 0.1 stays "0.1", where seventeen would give
    // 0.10000000000000001.
    std::snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

}  // namespace

CLI::Validator NumberInRange(double min, double max) {
    std::string range = Number(min) + " to " + Number(max);
    // Range comparisons alone let NaN through: every comparison with it is false.
    auto check = [min, max, range](const std::string& text) -> std::string {
        const char* begin = text.c_str();
        char* end = nullptr;
        // strtod sets errno but does not clear it, so an ERANGE left from earlier would refuse a
        // good number.
        errno = 0;
        double value = std::strtod(begin, &end);
        // strtod stops at the first character it cannot use: "12x" ends after "12", short of the
        // text's end, and is refused.
        bool number = !text.empty() && end == begin + text.size() && errno != ERANGE;
        if (!number || !std::isfinite(value) || value < min || value > max)
            return text + " is not a number from " + range;
        return {};
    };
    return CLI::Validator(check, "NUMBER in [" + range + "]");
}
