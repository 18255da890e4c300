// Round frequencies to label a row of record levels with, each at the level the mapping puts it
// at a given rate: the views share them, so that a bar and a picture row read the same.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

struct FrequencyMark {
    int level;  // the level whose bin's frequency is nearest
    std::string label;
};

// The multiples of the smallest round step (1, 2 or 5 times a power of ten Hz) whose neighbours
// lie at least `levelsApart` levels apart, from the first level's frequency to the last's.
std::vector<FrequencyMark> FrequencyMarks(std::span<const int> bins, UINT32 rate, int levelsApart);

// Hertz in few characters: "0", "500", "1k", "1.5k", "12k", "2.4M".
std::string FrequencyLabel(double hz);
