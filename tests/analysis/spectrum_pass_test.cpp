// The fast pass against the literal one, bit for bit, with every kernel this processor runs:
// inside the transform and the dB step at every bin a record reads, the smoothed values there,
// and every record, over thousands of passes of many kinds of input with the smoothing carried.
#include "analysis/spectrum_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <string>

#include "analysis/level_bins.h"
#include "tests/analysis/signals.h"

// A failure names the kernel.
void PrintTo(const SequenceKernelKind& kind, std::ostream* out) { *out << kind.name; }

namespace {

constexpr float kMax = std::numeric_limits<float>::max();

// Sequence number `pass` of one kind of input; each kind varies from pass to pass.
using InputKind = void (*)(std::mt19937& random, int pass, Sequence& samples);

void IntegerNoise(std::mt19937& random, int, Sequence& samples) {
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (float& s : samples) s = float(value(random));
}

// A tone at any frequency, whole bins and between them, at any phase and level.
void Tone(std::mt19937& random, int, Sequence& samples) {
    const double cycles = std::uniform_real_distribution<double>(0.0, 1024.0)(random);
    const double phase = std::uniform_real_distribution<double>(0.0, 2 * std::numbers::pi)(random);
    const double amplitude = std::pow(10.0, std::uniform_real_distribution<double>(-1.0, 6.0)(random));
    const double at = std::bernoulli_distribution(0.5)(random) ? std::round(cycles) : cycles;
    for (int k = 0; k < kSequenceLength; ++k)
        samples[k] = float(amplitude * std::sin(2 * std::numbers::pi * at * k / kSequenceLength + phase));
}

// Every float, NaNs, infinities and subnormals included.
void RandomBits(std::mt19937& random, int, Sequence& samples) {
    for (float& s : samples) s = std::bit_cast<float>(uint32_t(random()));
}

// Random bits in a few samples of otherwise quiet material: most passes stay finite.
void SparseSpecials(std::mt19937& random, int pass, Sequence& samples) {
    IntegerNoise(random, pass, samples);
    const float specials[] = {std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::denorm_min(),
                              -1e-40f,
                              kMax};
    std::uniform_int_distribution<int> at(0, kSequenceLength - 1);
    samples[at(random)] = specials[pass % std::size(specials)];
}

void Silence(std::mt19937&, int, Sequence& samples) { samples.fill(0.0f); }

void Constant(std::mt19937& random, int, Sequence& samples) {
    const float values[] = {2048.0f, -1.0f, 32767.0f, -0.0f, 1e-3f, 3e5f};
    samples.fill(values[random() % std::size(values)]);
}

// Near the top of the float range: the butterflies overflow into infinities and NaNs.
void Huge(std::mt19937& random, int, Sequence& samples) {
    std::uniform_real_distribution<float> value(-kMax, kMax);
    for (float& s : samples) s = value(random);
}

// Down to the subnormals: every bin at the floor, and products that underflow.
void Tiny(std::mt19937& random, int, Sequence& samples) {
    std::uniform_real_distribution<float> value(-1e-36f, 1e-36f);
    for (float& s : samples) s = value(random);
}

// A loud peak every 40 passes, then silence, so that the levels fall through the smoothing.
void PeakThenSilence(std::mt19937& random, int pass, Sequence& samples) {
    if (pass % 40 == 0)
        Tone(random, pass, samples);
    else
        samples.fill(0.0f);
}

const struct {
    const char* name;
    InputKind fill;
} kInputKinds[] = {
    {"integer noise", IntegerNoise},
    {"tones", Tone},
    {"random bit patterns", RandomBits},
    {"noise with a special value", SparseSpecials},
    {"silence", Silence},
    {"constants", Constant},
    {"huge values", Huge},
    {"tiny values", Tiny},
    {"a peak then silence", PeakThenSilence},
};

constexpr int kPasses = 400;  // per kind and kernel, each pass two sequences

// The same bits, or both NaN: a NaN's payload is the processor's choice of operand and never
// reaches a smoothed value or a record, which are compared bit for bit.
bool SameValue(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

std::span<const int> ReadBinsOf(ReadBins reads) {
    return reads == ReadBins::kBinLevels ? std::span<const int>(kBinLevelBins) : std::span<const int>(kBandLevelBins);
}

// The fast analyser and the literal state, side by side from the same start.
struct Twins {
    std::unique_ptr<AnalyserState> literal = InitializedState();
    std::unique_ptr<SpectrumAnalyser> fast = std::make_unique<SpectrumAnalyser>();

    explicit Twins(SequenceKernel analyse) {
        BuildHannWindow(fast->state.fHannWindow);
        fast->analyse = analyse;
    }
};

// One sequence through both, compared inside the transform and the dB step and in the smoothing.
void ExpectSameSequence(Twins& twins, const Sequence& samples, ReadBins reads, const std::string& where) {
    const bool bins = reads == ReadBins::kBinLevels;
    float* literalSmoothed = bins ? twins.literal->fSmoothedBins : twins.literal->fSmoothedBands;
    float* fastSmoothed = bins ? twins.fast->state.fSmoothedBins : twins.fast->state.fSmoothedBands;
    AnalyseSequence(*twins.literal, samples, std::span<float, kBinCount>(literalSmoothed, kBinCount));
    StartTwiddles(twins.fast->scratch);
    twins.fast->analyse(twins.fast->state, twins.fast->scratch, samples.data(), reads, fastSmoothed);

    for (int bin : ReadBinsOf(reads)) {
        const AnalyserState& l = *twins.literal;
        const AnalyserState& f = twins.fast->state;
        ASSERT_TRUE(SameValue(f.fFftData[2 * bin], l.fFftData[2 * bin])) << where << ", re of bin " << bin;
        ASSERT_TRUE(SameValue(f.fFftData[2 * bin + 1], l.fFftData[2 * bin + 1])) << where << ", im of bin " << bin;
        ASSERT_TRUE(SameValue(f.fSpectrumDb[bin], l.fSpectrumDb[bin])) << where << ", dB of bin " << bin;
        ASSERT_EQ(std::bit_cast<uint32_t>(fastSmoothed[bin]), std::bit_cast<uint32_t>(literalSmoothed[bin]))
            << where << ", smoothed bin " << bin;
    }
}

class SpectrumPassTest : public testing::TestWithParam<SequenceKernelKind> {
protected:
    void SetUp() override {
        if (!GetParam().runsHere(ReadProcessorFacts()))
            GTEST_SKIP() << GetParam().name << " does not run on this processor";
    }
};

TEST_P(SpectrumPassTest, EachSequenceMatchesTheLiteralOneAtEveryReadBin) {
    for (const auto& kind : kInputKinds) {
        Twins twins(GetParam().analyse);
        std::mt19937 random(7);
        Sequence samples;
        for (int pass = 0; pass < kPasses; ++pass) {
            const std::string where = std::string(kind.name) + ", pass " + std::to_string(pass);
            kind.fill(random, pass, samples);
            ExpectSameSequence(twins, samples, ReadBins::kBinLevels, where + ", bin sequence");
            kind.fill(random, pass, samples);
            ExpectSameSequence(twins, samples, ReadBins::kBandLevels, where + ", band sequence");
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(SpectrumPassTest, EveryRecordMatchesTheLiteralOnes) {
    for (const auto& kind : kInputKinds) {
        Twins twins(GetParam().analyse);
        std::mt19937 random(11);
        auto samples = std::make_unique<AnalysisSamples>();
        Sequence sequence;
        for (int pass = 0; pass < kPasses; ++pass) {
            kind.fill(random, pass, sequence);
            std::memcpy(samples->fBinSamples, sequence.data(), sizeof samples->fBinSamples);
            kind.fill(random, pass, sequence);
            std::memcpy(samples->fBandSamples, sequence.data(), sizeof samples->fBandSamples);
            samples->fHeader11 = float(pass);
            samples->fHeader12 = -0.5f * float(pass);
            SpectrumRecord literal, fast;
            std::memset(&fast, 0xA5, sizeof fast);
            ComputeSpectrumRecord(*twins.literal, *samples, literal);
            twins.fast->ComputeRecord(*samples, fast);
            ASSERT_EQ(std::memcmp(&fast, &literal, sizeof fast), 0) << kind.name << ", pass " << pass;
        }
    }
}

// The smoothing carries over many passes: a level that climbs, holds and falls through all of
// them leaves the fast and literal states alike at every read bin.
TEST_P(SpectrumPassTest, SmoothingCarriedOverThousandsOfPassesStaysTheSame) {
    Twins twins(GetParam().analyse);
    std::mt19937 random(3);
    auto samples = std::make_unique<AnalysisSamples>();
    Sequence sequence;
    for (int pass = 0; pass < 3000; ++pass) {
        const auto& kind = kInputKinds[(pass / 25) % std::size(kInputKinds)];
        kind.fill(random, pass, sequence);
        std::memcpy(samples->fBinSamples, sequence.data(), sizeof samples->fBinSamples);
        kind.fill(random, pass, sequence);
        std::memcpy(samples->fBandSamples, sequence.data(), sizeof samples->fBandSamples);
        SpectrumRecord literal, fast;
        ComputeSpectrumRecord(*twins.literal, *samples, literal);
        twins.fast->ComputeRecord(*samples, fast);
        ASSERT_EQ(std::memcmp(&fast, &literal, sizeof fast), 0) << kind.name << ", pass " << pass;
    }
    for (int bin : kBinLevelBins)
        EXPECT_EQ(std::bit_cast<uint32_t>(twins.fast->state.fSmoothedBins[bin]),
                  std::bit_cast<uint32_t>(twins.literal->fSmoothedBins[bin]))
            << bin;
    for (int bin : kBandLevelBins)
        EXPECT_EQ(std::bit_cast<uint32_t>(twins.fast->state.fSmoothedBands[bin]),
                  std::bit_cast<uint32_t>(twins.literal->fSmoothedBands[bin]))
            << bin;
}

INSTANTIATE_TEST_SUITE_P(Kernels, SpectrumPassTest, testing::ValuesIn(kSequenceKernels),
                         [](const testing::TestParamInfo<SequenceKernelKind>& info) { return info.param.name; });

// The analyser takes the best kernel the processor's facts allow, and the portable one runs
// everywhere.
TEST(SequenceKernelChoice, IsTheFirstThatTheFactsAllow) {
    const struct {
        ProcessorFacts facts;
        const char* kernel;
    } choices[] = {
        {{.avx = false, .avx512 = false, .erms = true, .fsrm = true}, "sse2"},
        {{.avx = true, .avx512 = false, .erms = false, .fsrm = false}, "avx"},
        {{.avx = true, .avx512 = true, .erms = false, .fsrm = false}, "avx512"},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.kernel);
        const auto* kind = std::find_if(
            std::begin(kSequenceKernels), std::end(kSequenceKernels),
            [&](const SequenceKernelKind& k) { return k.name == std::string(choice.kernel); });
        ASSERT_NE(kind, std::end(kSequenceKernels));
        EXPECT_EQ(ChooseSequenceKernel(choice.facts), kind->analyse);
    }
    const ProcessorFacts here = ReadProcessorFacts();
    const SequenceKernelKind* first = nullptr;
    for (const SequenceKernelKind& kind : kSequenceKernels)
        if (first == nullptr && kind.runsHere(here)) first = &kind;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::make_unique<SpectrumAnalyser>()->analyse, first->analyse);
    EXPECT_TRUE(kSequenceKernels[std::size(kSequenceKernels) - 1].runsHere(ProcessorFacts{}));
}

}  // namespace
