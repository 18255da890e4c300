// The picture of a run: the 74 band levels over time (time across, bands up, levels 0 to 135 as
// colour) above the same of the 34 bin levels, over a time axis in seconds.
#pragma once

#include <string>
#include <vector>

#include "tools/apo-host/image.h"
#include "tools/apo-host/record_log.h"

// The spectra of a run, a record at a time, in at most kMaxColumns columns, so that the picture
// of any length of audio stays the same size. Every column holds the same number of records, the
// last one up to that number, with each level the highest among them; when the columns are full,
// neighbours merge in pairs and the number per column doubles.
class SpectrogramColumns {
public:
    static constexpr size_t kMaxColumns = 960;

    struct Column {
        INT32 bandLevels[sizeof(SpectrumRecord::nBandLevels) / sizeof(INT32)];
        INT32 binLevels[sizeof(SpectrumRecord::nBinLevels) / sizeof(INT32)];
        uint64_t endFrame;  // the audio position of its last record
    };

    void Add(const PublishedRecord& spectrum);
    const std::vector<Column>& Columns() const { return columns_; }
    size_t RecordsPerColumn() const { return perColumn_; }

private:
    std::vector<Column> columns_;
    size_t perColumn_ = 1;
    size_t inLastColumn_ = 0;
};

struct TimeTick {
    int x;  // from the left edge of the plot
    std::string label;
};

// The labelled ticks of the time axis under columns `columnWidth` pixels wide, from 0 to the end
// of the last column. Each column spans the audio from the end of the one before (0 for the
// first) to its own end, and a tick lies where its time falls within its column.
std::vector<TimeTick> TimeTicks(const std::vector<SpectrogramColumns::Column>& columns, int columnWidth, UINT32 rate);

// Columns 1 to 16 pixels wide, so that the plot stays within about 960 pixels.
Image RenderSpectrogram(const SpectrogramColumns& spectra, UINT32 rate);

// The colour of a level, dark to bright; outside 0 to 135 it is clamped.
Rgb LevelColour(int level);
