// The spectrogram drawn with GDI and written by stb, read back: the levels' colours where the
// layout puts them, text in the font, and no SVG.
#include <gtest/gtest.h>

#include "tests/tools/png_pixels.h"
#include "tools/apo-host/spectrogram_picture.h"
#include "tools/common/tool_error.h"

namespace {

constexpr Rgb kBackground{24, 24, 24};

PngPixels Png(const SpectrogramColumns& columns, const std::string& input = "sweep.wav",
              const std::string& unanalysed = "") {
    std::vector<uint8_t> bytes = DrawSpectrogram(columns, {input, 48000, 2, unanalysed}, PictureFormat::Png);
    return ReadPng(std::string(bytes.begin(), bytes.end()));
}

// Record i lights band i and bin i % 34, each at its own level.
SpectrogramColumns OneLitPerRecord() {
    SpectrogramColumns columns;
    for (int i = 0; i < 74; ++i) {
        PublishedRecord spectrum{};
        spectrum.frame = 9600 * uint64_t(i + 1);
        spectrum.record.nBandLevels[i] = 40 + i;
        spectrum.record.nBinLevels[i % 34] = 135 - i;
        columns.Add(spectrum);
    }
    return columns;
}

// Every pixel of a lit row carries its level's colour across its column; all others level 0's.
TEST(WindowsPicture, EachLevelsRowCarriesItsColourAcrossItsColumn) {
    PngPixels image = Png(OneLitPerRecord());
    const SpectrogramLayout layout = LayoutFor(74);
    ASSERT_EQ(image.height, layout.height);
    ASSERT_GE(image.width, layout.width);
    struct Panel {
        int top, rows;
        int (*litRow)(int column);
        int (*litLevel)(int column);
    };
    const Panel panels[] = {
        {layout.bandsTop, 74, [](int c) { return c; }, [](int c) { return 40 + c; }},
        {layout.binsTop, 34, [](int c) { return c % 34; }, [](int c) { return 135 - c; }},
    };
    for (const Panel& panel : panels)
        for (int column = 0; column < 74; ++column)
            for (int row = 0; row < panel.rows; ++row) {
                const Rgb colour = LevelColour(row == panel.litRow(column) ? panel.litLevel(column) : 0);
                for (int x = 0; x < layout.columnWidth; ++x)
                    for (int y = 0; y < kLevelRowPixels; ++y)
                        ASSERT_TRUE(Same(image.At(layout.plotLeft + layout.columnWidth * column + x,
                                                  panel.top + (panel.rows - 1 - row) * kLevelRowPixels + y),
                                         colour))
                            << "panel at " << panel.top << ", column " << column << ", row " << row;
            }
    EXPECT_TRUE(Same(image.At(layout.plotLeft + 74 * layout.columnWidth + 1, layout.bandsTop), kBackground));
}

// The title is measured and drawn: a long one widens the picture, and ink lies where it runs.
TEST(WindowsPicture, TheTitleIsMeasuredAndDrawnInTheFont) {
    const SpectrogramLayout layout = LayoutFor(0);
    PngPixels narrow = Png(SpectrogramColumns{}, "a.wav");
    PngPixels wide = Png(SpectrogramColumns{}, std::string(200, 'W') + ".wav");
    ASSERT_FALSE(narrow.pixels.empty());
    ASSERT_FALSE(wide.pixels.empty());
    EXPECT_GE(narrow.width, layout.width);
    EXPECT_GT(wide.width, narrow.width + 1000);
    int inked = 0;
    for (int y = kPictureMargin; y < layout.bandsTop; ++y)
        for (int x = kPictureMargin; x < wide.width - kPictureMargin; ++x) inked += !Same(wide.At(x, y), kBackground);
    EXPECT_GT(inked, 200 * 10);  // every W leaves ink
    // Nothing is drawn in the margin to the right of the title.
    for (int y = 0; y < layout.bandsTop; ++y)
        for (int x = wide.width - kPictureMargin + 2; x < wide.width; ++x)
            ASSERT_TRUE(Same(wide.At(x, y), kBackground)) << x << ", " << y;
}

// The last note line, under the dB notes, holds what no spectrum holds, and nothing without it.
TEST(WindowsPicture, TheAudioNoSpectrumHoldsIsNotedUnderTheAxis) {
    const SpectrogramLayout layout = LayoutFor(0);
    const int top = layout.noteTop + 2 * kNoteLineHeight;
    auto inked = [&](const PngPixels& png) {
        int count = 0;
        for (int y = top; y < top + kNoteLineHeight; ++y)
            for (int x = 0; x < png.width; ++x) count += !Same(png.At(x, y), kBackground);
        return count;
    };
    EXPECT_EQ(inked(Png(SpectrogramColumns{})), 0);
    EXPECT_GT(inked(Png(SpectrogramColumns{}, "a.wav", "no spectrum: 0.150 s of audio")), 100);
}

TEST(WindowsPicture, SvgIsRefused) {
    EXPECT_THROW(CheckPictureFormat(PictureFormatFor("out.SVG")), ToolError);
    EXPECT_THROW(DrawSpectrogram(SpectrogramColumns{}, {"a.wav", 48000, 2, ""}, PictureFormat::Svg), ToolError);
    EXPECT_NO_THROW(CheckPictureFormat(PictureFormatFor("out.png")));
}

}  // namespace
