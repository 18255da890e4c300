// Which transform bin each level of the spectrum record reads, and that bin's frequency: the
// analyser reduces through these tables, and every view labels its axes from them.
#pragma once

#include <array>
#include <span>

#include "platform/types.h"

constexpr int kTransformLength = 2048;  // points of each transform; bin k is k · rate / 2048 Hz

// nBinLevels[i] reads bin 2i: bins 0, 2, ..., 66.
constexpr std::array<int, 34> kBinLevelBins = [] {
    std::array<int, 34> bins{};
    for (int i = 0; i < 34; ++i) bins[i] = 2 * i;
    return bins;
}();

// nBandLevels[i] reads bin trunc(p_i): p_0 = 8.5333 and each next position the previous plus
// 9.109909, rounded to single precision at every step. Bins 8, 17, 26, ..., 673.
constexpr float kFirstBandPosition = 8.5333f;
constexpr float kBandPositionStep = 9.109909f;
static_assert(double(kFirstBandPosition) == 8.533300399780273);
static_assert(double(kBandPositionStep) == 9.109909057617188);
constexpr std::array<int, 74> kBandLevelBins = [] {
    std::array<int, 74> bins{};
    float p = kFirstBandPosition;
    for (int i = 0; i < 74; ++i) {
        bins[i] = int(p);  // every position is positive and small: truncation is exact
        p = float(double(p) + double(kBandPositionStep));
    }
    return bins;
}();

// The centre frequency of a bin for samples at `rate` frames per second.
constexpr double BinFrequencyHz(int bin, UINT32 rate) { return double(bin) * double(rate) / kTransformLength; }

// The level whose bin's frequency at `rate` lies nearest `hz`; the lower one on a tie.
constexpr int NearestLevel(std::span<const int> bins, UINT32 rate, double hz) {
    auto distance = [&](int level) {
        double d = BinFrequencyHz(bins[size_t(level)], rate) - hz;
        return d < 0 ? -d : d;
    };
    int nearest = 0;
    for (int level = 1; level < int(bins.size()); ++level)
        if (distance(level) < distance(nearest)) nearest = level;
    return nearest;
}
