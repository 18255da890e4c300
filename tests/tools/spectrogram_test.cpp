#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <regex>

#include "analysis/level_bins.h"
#include "tests/tools/png_pixels.h"
#include "tools/apo-host/spectrogram_picture.h"

namespace {

constexpr Rgb kBackground{24, 24, 24};
constexpr Rgb kInk{200, 200, 200};
const PictureHeading kHeading{"sweep 20 Hz to 20 kHz, 10.000 s", 48000, 2, ""};

// `count` spectra a fixed number of frames apart, as an offline run publishes them.
std::vector<PublishedRecord> Spaced(size_t count, uint64_t frames) {
    std::vector<PublishedRecord> spectra(count);
    for (size_t i = 0; i < count; ++i) spectra[i].frame = frames * (i + 1);
    return spectra;
}

SpectrogramColumns Columns(const std::vector<PublishedRecord>& spectra) {
    SpectrogramColumns columns;
    for (const PublishedRecord& spectrum : spectra) columns.Add(spectrum);
    return columns;
}

PngPixels Png(const SpectrogramColumns& columns, UINT32 rate = 48000) {
    std::vector<uint8_t> bytes = DrawSpectrogram(columns, {kHeading.input, rate, 2, ""}, PictureFormat::Png);
    return ReadPng(std::string(bytes.begin(), bytes.end()));
}

// A line of text in the SVG: cairo writes each as a group of glyphs, each glyph used at its
// origin on the base line.
struct SvgText {
    double x;
    double baseline;
    std::vector<std::string> glyphs;
};

std::vector<SvgText> SvgTexts(const std::string& svg) {
    std::vector<SvgText> texts;
    const std::regex group(R"(<g style="fill:[^"]*">([^]*?)</g>)");
    const std::regex use(R"re(<use xlink:href="#([^"]+)" x="([-\d.]+)" y="([-\d.]+)"/>)re");
    for (std::sregex_iterator g(svg.begin(), svg.end(), group), end; g != end; ++g) {
        const std::string body = (*g)[1];
        SvgText text{};
        for (std::sregex_iterator u(body.begin(), body.end(), use); u != end; ++u) {
            if (text.glyphs.empty()) text = {std::stod((*u)[2]), std::stod((*u)[3]), {}};
            text.glyphs.push_back((*u)[1]);
        }
        if (!text.glyphs.empty()) texts.push_back(text);
    }
    return texts;
}

// The labels drawn at the places expected, each one of the texts; one glyph for each character
// throughout, so that every label reads as expected without looking at the font's pixels.
struct ExpectedLabel {
    std::string text;
    double baseline;     // the middle of the tick, to within 5 pixels
    double left, right;  // where the text begins
};

void ExpectLabels(const std::vector<SvgText>& texts, const std::vector<ExpectedLabel>& labels) {
    std::map<char, std::string> glyphOf;
    std::map<std::string, char> charOf;
    for (const ExpectedLabel& label : labels) {
        SCOPED_TRACE(label.text);
        const SvgText* found = nullptr;
        for (const SvgText& text : texts)
            if (std::abs(text.baseline - label.baseline) <= 5 && text.x >= label.left && text.x <= label.right &&
                text.glyphs.size() == label.text.size())
                found = &text;
        ASSERT_NE(found, nullptr);
        for (size_t i = 0; i < label.text.size(); ++i) {
            auto [g, newChar] = glyphOf.emplace(label.text[i], found->glyphs[i]);
            auto [c, newGlyph] = charOf.emplace(found->glyphs[i], label.text[i]);
            EXPECT_EQ(g->second, found->glyphs[i]) << label.text[i];
            EXPECT_EQ(c->second, label.text[i]) << found->glyphs[i];
        }
    }
}

TEST(Spectrogram, LevelsRunFromDarkToBrightAndClamp) {
    auto brightness = [](int level) {
        Rgb c = LevelColour(level);
        return c.r + c.g + c.b;
    };
    EXPECT_EQ(brightness(0), 0);
    for (int level = 1; level <= 135; ++level) EXPECT_GE(brightness(level), brightness(level - 1)) << level;
    EXPECT_TRUE(Same(LevelColour(-5), LevelColour(0)));
    EXPECT_TRUE(Same(LevelColour(1000), LevelColour(135)));
    EXPECT_TRUE(Same(LevelColour(INT32_MIN), LevelColour(0)));
}

TEST(Spectrogram, EachRecordIsAColumnWithTheFirstBandAndBinAtTheBottom) {
    std::vector<PublishedRecord> spectra = Spaced(3, 9600);
    spectra[1].record.nBandLevels[0] = 135;
    spectra[1].record.nBandLevels[73] = 68;
    spectra[2].record.nBinLevels[0] = 101;
    PngPixels image = Png(Columns(spectra));
    const SpectrogramLayout layout = LayoutFor(3);

    ASSERT_EQ(layout.plotWidth, 960);  // three columns widened to 320 pixels each
    ASSERT_EQ(layout.columnWidth, 320);
    ASSERT_EQ(image.height, layout.height);
    ASSERT_GE(image.width, layout.width);
    const int left = layout.plotLeft, top = layout.bandsTop;
    const int column1 = left + 320, column2 = left + 640;
    EXPECT_TRUE(Same(image.At(column1, top + 73 * 3), LevelColour(135)));  // band 0, bottom row
    EXPECT_TRUE(Same(image.At(column1 + 319, top + 73 * 3 + 2), LevelColour(135)));
    EXPECT_TRUE(Same(image.At(column1, top), LevelColour(68)));                       // band 73, top row
    EXPECT_TRUE(Same(image.At(column2, layout.binsTop + 33 * 3), LevelColour(101)));  // bin 0
    EXPECT_TRUE(Same(image.At(left, top + 73 * 3), LevelColour(0)));                  // record 0 is silent
    EXPECT_TRUE(Same(image.At(column2 + 320, top), kBackground));                     // past the last column
}

// Known records, one band lit in each: every pixel of that band's row in that record's column,
// and no other of the panel, carries its colour.
TEST(Spectrogram, EachBandsRowCarriesItsColourAcrossItsColumn) {
    std::vector<PublishedRecord> spectra = Spaced(74, 9600);
    for (int band = 0; band < 74; ++band) spectra[size_t(band)].record.nBandLevels[band] = 40 + band;
    PngPixels image = Png(Columns(spectra));
    const SpectrogramLayout layout = LayoutFor(74);
    ASSERT_EQ(layout.columnWidth, 12);
    for (int column = 0; column < 74; ++column)
        for (int band = 0; band < 74; ++band) {
            const Rgb colour = LevelColour(band == column ? 40 + band : 0);
            for (int x = 0; x < 12; ++x)
                for (int y = 0; y < 3; ++y)
                    ASSERT_TRUE(Same(image.At(layout.plotLeft + 12 * column + x, layout.bandsTop + (73 - band) * 3 + y),
                                     colour))
                        << "column " << column << ", band " << band;
        }
}

// Up to 960 records a column each, as wide as 960 pixels allow; the 961st merges pairs. Every
// length, one 0.2 s spectrum a record, gives a plot 480 to 960 pixels wide.
TEST(Spectrogram, EveryLengthGivesAPlot480To960PixelsWide) {
    struct Case {
        size_t spectra;
        int columnWidth;
        int plotWidth;
    };
    const Case cases[] = {
        {0, 1, 480},   {1, 960, 960},  {5, 192, 960},  {7, 137, 959},  {29, 33, 957},  {60, 16, 960},   {100, 9, 900},
        {479, 2, 958}, {480, 2, 960},  {481, 1, 481},  {959, 1, 959},  {960, 1, 960},  {961, 1, 481},   {962, 1, 481},
        {965, 1, 483}, {1920, 1, 960}, {1921, 1, 481}, {3841, 1, 481}, {5000, 1, 625}, {18000, 1, 563},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spectra) + " spectra");
        const SpectrogramLayout layout = LayoutFor(Columns(Spaced(c.spectra, 9600)).Columns().size());
        EXPECT_EQ(layout.columnWidth, c.columnWidth);
        EXPECT_EQ(layout.plotWidth, c.plotWidth);
        EXPECT_GE(layout.plotWidth, 480);
        EXPECT_LE(layout.plotWidth, 960);
    }
}

TEST(Spectrogram, ThePlotDecidesTheWidthAndNoneLeavesAnEmptyPlot) {
    // The plot decides the picture's width where it is wider than the text.
    PngPixels wide = Png(Columns(Spaced(960, 9600)));
    EXPECT_EQ(wide.width, LayoutFor(960).width);
    EXPECT_EQ(wide.height, LayoutFor(960).height);
    PngPixels empty = Png(SpectrogramColumns{});
    EXPECT_EQ(empty.height, LayoutFor(0).height);
    EXPECT_TRUE(Same(empty.At(LayoutFor(0).plotLeft, LayoutFor(0).bandsTop), kBackground));
}

TEST(SpectrogramColumns, MergedColumnsKeepEachLevelsHighestAndStayWithinTheBound) {
    // Record i: band 5 at i % 100, bin 7 at 1000 - i; a single loud band at record 1234.
    std::vector<PublishedRecord> spectra = Spaced(2000, 9600);
    for (size_t i = 0; i < spectra.size(); ++i) {
        spectra[i].record.nBandLevels[5] = INT32(i % 100);
        spectra[i].record.nBinLevels[7] = 1000 - INT32(i);
    }
    spectra[1234].record.nBandLevels[73] = 135;
    SpectrogramColumns columns;
    for (size_t i = 0; i < spectra.size(); ++i) {
        columns.Add(spectra[i]);
        ASSERT_LE(columns.Columns().size(), SpectrogramColumns::kMaxColumns) << i;
    }
    ASSERT_EQ(columns.RecordsPerColumn(), 4u);
    ASSERT_EQ(columns.Columns().size(), 500u);
    for (size_t c = 0; c < 500; ++c) {
        const SpectrogramColumns::Column& column = columns.Columns()[c];
        SCOPED_TRACE(c);
        EXPECT_EQ(column.bandLevels[5], INT32((4 * c + 3) % 100));
        EXPECT_EQ(column.binLevels[7], 1000 - INT32(4 * c));
        EXPECT_EQ(column.bandLevels[73], c == 1234 / 4 ? 135 : 0);
        EXPECT_EQ(column.endFrame, 9600 * (4 * c + 4));
    }
    // The last column takes what is left: two records here.
    columns.Add(PublishedRecord{{}, 9600 * 2001, false});
    columns.Add(PublishedRecord{{}, 9600 * 2002, false});
    EXPECT_EQ(columns.Columns().size(), 501u);
    EXPECT_EQ(columns.Columns().back().endFrame, 9600u * 2002);
}

// Each tick lies in the column that holds its time, however many records a column merged.
TEST(SpectrogramColumns, TimeTicksFallInTheColumnOfTheirTime) {
    // 2000 spectra 0.2 s apart: 500 columns of 0.8 s, one pixel each; ticks every 60 s.
    std::vector<TimeTick> ticks = TimeTicks(Columns(Spaced(2000, 9600)).Columns(), 1, 48000);
    ASSERT_EQ(ticks.size(), 7u);
    for (size_t k = 0; k < ticks.size(); ++k) {
        EXPECT_EQ(ticks[k].x, int(75 * k)) << k;
        EXPECT_EQ(ticks[k].label, std::to_string(60 * k) + "s");
    }

    // Uneven spacing, partly filled last columns, several column widths.
    std::mt19937 random(3);
    for (size_t count : {3u, 10u, 959u, 961u, 1930u, 4801u}) {
        std::vector<PublishedRecord> spectra(count);
        uint64_t frame = 0;
        for (PublishedRecord& spectrum : spectra) spectrum.frame = frame += 4800 + random() % 9600;
        SpectrogramColumns columns = Columns(spectra);
        const auto& all = columns.Columns();
        const int width = LayoutFor(all.size()).columnWidth;
        SCOPED_TRACE(count);
        for (const TimeTick& tick : TimeTicks(all, width, 48000)) {
            uint64_t at = uint64_t(std::llround(std::stod(tick.label) * 48000));
            // A tick exactly at a column's end is the first pixel of the next column.
            size_t column = std::min(size_t(tick.x / width), all.size() - 1);
            uint64_t start = column ? all[column - 1].endFrame : 0;
            EXPECT_LE(start, at) << tick.label;
            EXPECT_LE(at, all[column].endFrame) << tick.label;
            EXPECT_TRUE(at > 0 || tick.x == 0) << tick.label;
        }
    }
}

TEST(Spectrogram, TheAxisHasItsTicksWhereTheirTimesAre) {
    PngPixels image = Png(Columns(Spaced(2000, 9600)));
    const SpectrogramLayout layout = LayoutFor(500);
    for (int k = 0; k <= 6; ++k) {
        EXPECT_FALSE(Same(image.At(layout.plotLeft + 75 * k, layout.axisY + 2), kBackground)) << k;
        EXPECT_TRUE(Same(image.At(layout.plotLeft + 75 * k + 1, layout.axisY + 2), kBackground)) << k;
    }
}

// Round frequencies at the rows the mapping gives them: bin 427 (band 46) is 10008 Hz at 48 kHz,
// bin 464 (band 50) 9991 Hz at 44.1 kHz; bin 22 (bin level 11) is 516 Hz at 48 kHz.
TEST(SpectrogramAxes, FrequencyTicksLieAtTheRowOfTheNearestLevel) {
    struct Case {
        std::span<const int> bins;
        UINT32 rate;
        std::vector<std::string> labels;
        std::string label;
        int level;
    };
    const Case cases[] = {
        {kBandLevelBins, 48000, {"2k", "4k", "6k", "8k", "10k", "12k", "14k"}, "10k", 46},
        {kBandLevelBins, 44100, {"2k", "4k", "6k", "8k", "10k", "12k", "14k"}, "10k", 50},
        {kBinLevelBins, 48000, {"0", "500", "1k", "1.5k"}, "500", 11},
        {kBinLevelBins, 8000, {"0", "50", "100", "150", "200", "250"}, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bins.size()) + " levels at " + std::to_string(c.rate));
        std::vector<FrequencyTick> ticks = FrequencyTicks(c.bins, c.rate);
        std::vector<std::string> labels;
        for (const FrequencyTick& tick : ticks) labels.push_back(tick.label);
        EXPECT_EQ(labels, c.labels);
        for (const FrequencyTick& tick : ticks) {
            EXPECT_EQ(tick.y % 3, 1) << tick.label;  // the middle of a row
            if (tick.label == c.label) {
                EXPECT_EQ(tick.y, (int(c.bins.size()) - 1 - c.level) * 3 + 1);
            }
        }
    }
}

// Each tick of the picture at its row, its label beside it: in the PNG the tick's pixels, in the
// SVG the text at the tick's height, left of the plot, reading as the label.
TEST(SpectrogramAxes, TheFrequencyLabelsAreDrawnWhereTheMappingPutsThem) {
    const SpectrogramColumns columns = Columns(Spaced(50, 9600));
    const SpectrogramLayout layout = LayoutFor(50);
    for (UINT32 rate : {44100u, 48000u}) {
        SCOPED_TRACE(rate);
        PngPixels image = Png(columns, rate);
        std::vector<uint8_t> svg = DrawSpectrogram(columns, {kHeading.input, rate, 2, ""}, PictureFormat::Svg);
        std::vector<SvgText> texts = SvgTexts(std::string(svg.begin(), svg.end()));
        std::vector<ExpectedLabel> labels;
        for (auto [top, bins] : {std::pair{layout.bandsTop, std::span<const int>(kBandLevelBins)},
                                 std::pair{layout.binsTop, std::span<const int>(kBinLevelBins)}})
            for (const FrequencyTick& tick : FrequencyTicks(bins, rate)) {
                const int x = layout.plotLeft - 2, y = top + tick.y;
                EXPECT_TRUE(Same(image.At(x, y), kInk)) << tick.label;
                EXPECT_TRUE(Same(image.At(x, y - 1), kBackground)) << tick.label;
                EXPECT_TRUE(Same(image.At(x, y + 1), kBackground)) << tick.label;
                // It ends left of the tick, each glyph some pixels wide.
                labels.push_back({tick.label, double(y), 0, double(layout.plotLeft - 4 - 4 * int(tick.label.size()))});
            }
        ExpectLabels(texts, labels);
    }
}

// The key: every level's colour in its rows, the levels beside it and the dB of a fresh peak,
// 1.35 levels a decibel, on its other side.
TEST(SpectrogramAxes, TheColourKeyShowsEveryLevelWithItsScaleInLevelsAndDecibels) {
    const SpectrogramColumns columns = Columns(Spaced(5, 9600));
    const SpectrogramLayout layout = LayoutFor(5);
    PngPixels image = Png(columns);
    for (int level = 0; level <= 135; ++level)
        for (int x : {layout.keyLeft, layout.keyLeft + 11}) {
            EXPECT_TRUE(Same(image.At(x, int(KeyY(layout, level))), LevelColour(level))) << level;
            EXPECT_TRUE(Same(image.At(x, int(KeyY(layout, level)) - 1), LevelColour(level))) << level;
        }
    EXPECT_TRUE(Same(image.At(layout.keyLeft - 1, int(KeyY(layout, 60))), kBackground));
    EXPECT_TRUE(Same(image.At(layout.keyLeft + 12, int(KeyY(layout, 60))), kBackground));
    EXPECT_DOUBLE_EQ(PeakLevelOfDb(100), 135.0000023841858);
    EXPECT_DOUBLE_EQ(KeyY(layout, 135), layout.keyTop + 1);
    EXPECT_DOUBLE_EQ(KeyY(layout, 0), layout.keyTop + 271);

    std::vector<uint8_t> svg = DrawSpectrogram(columns, kHeading, PictureFormat::Svg);
    std::vector<ExpectedLabel> labels;
    for (int level : {0, 45, 90, 135})
        labels.push_back(
            {std::to_string(level), KeyY(layout, level), double(layout.keyLeft - 40), double(layout.keyLeft - 4)});
    for (int db : {0, 20, 40, 60, 80, 100})
        labels.push_back(
            {std::to_string(db), KeyY(layout, 1.35 * db), double(layout.keyLeft + 12), double(layout.keyLeft + 24)});
    labels.push_back({"level", double(layout.keyTop - 6), double(layout.keyLeft - 40), double(layout.keyLeft)});
    labels.push_back({"dB", double(layout.keyTop - 6), double(layout.keyLeft + 12), double(layout.keyLeft + 24)});
    ExpectLabels(SvgTexts(std::string(svg.begin(), svg.end())), labels);
}

// What no spectrum holds is the last line under the axis, in the font, as wide as it needs.
TEST(SpectrogramPicture, TheAudioNoSpectrumHoldsIsNotedUnderTheAxis) {
    const SpectrogramLayout layout = LayoutFor(5);
    const double baseline = layout.noteTop + 10 + 2 * kNoteLineHeight;
    const std::string note = "the last 0.150 s, after the last analysis period, is in no spectrum";
    PictureHeading heading = kHeading;
    auto textsOnTheLine = [&] {
        std::vector<uint8_t> svg = DrawSpectrogram(Columns(Spaced(5, 9600)), heading, PictureFormat::Svg);
        std::vector<SvgText> found;
        for (const SvgText& text : SvgTexts(std::string(svg.begin(), svg.end())))
            if (std::abs(text.baseline - baseline) < 1) found.push_back(text);
        return found;
    };
    EXPECT_TRUE(textsOnTheLine().empty());
    heading.unanalysed = note;
    std::vector<SvgText> texts = textsOnTheLine();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_DOUBLE_EQ(texts[0].x, kPictureMargin);
    EXPECT_EQ(texts[0].glyphs.size(), note.size());
    // A note wider than the plot and the key widens the picture.
    heading.unanalysed = std::string(300, 'W');
    std::vector<uint8_t> png = DrawSpectrogram(Columns(Spaced(5, 9600)), heading, PictureFormat::Png);
    EXPECT_GT(ReadPng(std::string(png.begin(), png.end())).width, layout.width + 1000);
}

TEST(SpectrogramPicture, TheNameEndingChoosesTheFormat) {
    for (const char* svg : {"p.svg", "dir/P.SVG", "a.png.Svg"})
        EXPECT_EQ(PictureFormatFor(svg), PictureFormat::Svg) << svg;
    for (const char* png : {"p.png", "p", "svg", "p.svg.png", ""})
        EXPECT_EQ(PictureFormatFor(png), PictureFormat::Png) << png;
    std::vector<uint8_t> svg = DrawSpectrogram(Columns(Spaced(3, 9600)), kHeading, PictureFormat::Svg);
    std::vector<uint8_t> png = DrawSpectrogram(Columns(Spaced(3, 9600)), kHeading, PictureFormat::Png);
    EXPECT_EQ(std::string(svg.begin(), svg.begin() + 5), "<?xml");
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

}  // namespace
