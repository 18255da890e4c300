// The picture of a run, the parts that need no drawing: the 74 band levels over time (time across,
// bands up, levels 0 to 135 as colour) above the same of the 34 bin levels, a frequency axis beside
// each, a time axis in seconds under them and a key of the colours beside them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "tools/apo-host/record_log.h"

struct Rgb {
    uint8_t r, g, b;
};

// Sizes that the layout and the drawing share, in pixels.
constexpr int kPictureMargin = 8;
constexpr int kTickLength = 4;
constexpr int kLevelRowPixels = 3;
constexpr int kKeyStripWidth = 12;
constexpr int kKeyRowsPerLevel = 2;
constexpr int kNoteLines = 3;  // how a level reads in dB, then what audio no spectrum holds
constexpr int kNoteLineHeight = 14;

// The spectra of a run, a record at a time, in at most kMaxColumns columns, so that the picture
// of any length of audio stays the same size. Every column holds the same number of records, the
// last one up to that number, with each level the highest among them; when the columns are full,
// neighbours merge in pairs and the number per column doubles.
class SpectrogramColumns {
public:
    static constexpr size_t kMaxColumns = 960;

    struct Column {
        INT32 bandLevels[kBandLevelCount];
        INT32 binLevels[kBinLevelCount];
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

// A labelled tick of a frequency axis, `y` pixels from the top of its panel: the middle of the row
// of the level whose frequency at the rate is nearest the label's.
struct FrequencyTick {
    int y;
    std::string label;
};
std::vector<FrequencyTick> FrequencyTicks(std::span<const int> bins, UINT32 rate);

// Where the parts lie, in pixels from the top left corner. Columns are as wide as 960 pixels
// allow, so that the plot is 480 to 960 pixels wide for any number of columns (480 for none); a
// level is a row of 3 pixels, the first at the bottom of its panel; the key holds each level in 2
// rows, 135 at the top.
struct SpectrogramLayout {
    int columnWidth;
    int plotLeft;
    int plotWidth;
    int bandsTop;
    int binsTop;
    int axisY;  // the time axis, under the bin panel
    int timeLabelTop;
    int noteTop;  // the lines under the time axis
    int keyLeft;
    int keyTop;
    int width;  // before the text asks for more
    int height;
};
SpectrogramLayout LayoutFor(size_t columns);

// The key's y of a level, and of where a fresh peak of `db` decibels reads (at 1.35 times it).
double KeyY(const SpectrogramLayout& layout, double level);
double PeakLevelOfDb(double db);

// The colour of a level, dark to bright; outside 0 to 135 it is clamped.
Rgb LevelColour(int level);
