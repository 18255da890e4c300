// The fast pass. One body, a template over the number of double lanes, compiled once per
// instruction set with a target attribute; flatten pulls every helper into each kernel, so each
// is compiled for that kernel's instruction set.
//
// Bit for bit with the literal pass because each value is computed by the same operations in the
// same order: a butterfly's products, sum and rounding in double lanes, then float sums; the
// twiddle recurrence, the dB step and the smoothing by the very functions the literal pass calls.
#include "analysis/spectrum_pass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "analysis/analyser_steps.h"
#include "analysis/level_bins.h"

namespace {

constexpr int kComplexCount = kSequenceLength;
constexpr int kStageCount = kTransformStages;  // half-sizes 1, 2, 4, ..., 1024 complex values
static_assert(1 << kStageCount == kComplexCount);
constexpr int kWidestGroup = 4;  // complex values in the widest kernel's vector

// Which butterflies each stage needs for a set of read bins. In every block of stage s (half-size
// h = 2^s) the butterfly in column m makes outputs m and m + h, which feed outputs m mod h of each
// block of the stage before: so the columns needed are the read bins mod h, alike in every block.
struct TransformPlan {
    std::array<std::array<bool, kComplexCount / 2>, kStageCount> needed{};
};

constexpr TransformPlan PlanFor(std::span<const int> bins) {
    TransformPlan plan;
    for (int s = 0; s < kStageCount; ++s)
        for (int bin : bins) plan.needed[s][bin % (1 << s)] = true;
    return plan;
}

constexpr TransformPlan kBinPlan = PlanFor(kBinLevelBins);
constexpr TransformPlan kBandPlan = PlanFor(kBandLevelBins);

// Twiddle factors each stage computes: up to its last needed column in either plan, in whole
// groups of the widest vector, so that every lane a kernel loads holds a factor.
constexpr std::array<int, kStageCount> kTwiddleCounts = [] {
    std::array<int, kStageCount> counts{};
    for (int s = 0; s < kStageCount; ++s) {
        const int h = 1 << s;
        int last = 0;
        for (int m = 0; m < h; ++m)
            if (kBinPlan.needed[s][m] || kBandPlan.needed[s][m]) last = m;
        const int count = (last / kWidestGroup + 1) * kWidestGroup;
        counts[s] = count < h ? count : h;
    }
    return counts;
}();
constexpr int kLongestRecurrence = kTwiddleCounts[kStageCount - 1];

// The group of four complex values that the first two stages make from samples r, r + 512,
// r + 1024 and r + 1536: the 9-bit reversal of r.
constexpr int kGroupCount = kComplexCount / 4;
constexpr std::array<uint16_t, kGroupCount> kGroupOfSample = [] {
    std::array<uint16_t, kGroupCount> groups{};
    for (int r = 0; r < kGroupCount; ++r)
        for (int b = 0; b < kStageCount - 2; ++b) groups[r] |= uint16_t(((r >> b) & 1) << (kStageCount - 3 - b));
    return groups;
}();

// The columns of any stage that the bin sequence needs, in whole groups of the widest vector.
constexpr int kBinColumns = [] {
    int last = 0;
    for (int s = 0; s < kStageCount; ++s)
        for (int m = 0; m < (1 << s); ++m)
            if (kBinPlan.needed[s][m]) last = m > last ? m : last;
    return (last / kWidestGroup + 1) * kWidestGroup;
}();

// Factor m of stage s into its slot, as a butterfly's lanes want it.
__attribute__((always_inline)) inline void StoreTwiddle(PassScratch& scratch, int s, int m, Twiddle w) {
    const int slot = (1 << s) + m;
    scratch.wrPairs[2 * slot] = w.wr;
    scratch.wrPairs[2 * slot + 1] = w.wr;
    scratch.wiPairs[2 * slot] = -double(w.wi);
    scratch.wiPairs[2 * slot + 1] = w.wi;
}

}  // namespace

// Every stage's recurrence side by side, so that the processor overlaps the independent chains:
// the stages below the long ones end here.
void StartTwiddles(PassScratch& scratch) {
    for (int s = 0; s < kStageCount; ++s) scratch.rotations[s] = StageRotation(2u << s, +1);
    Twiddle w[kStageCount];
    for (int m = 0; m < kBinColumns; ++m) {
#pragma GCC unroll 11
        for (int s = 0; s < kStageCount; ++s) {
            if (m >= kTwiddleCounts[s]) continue;
            StoreTwiddle(scratch, s, m, w[s]);
            w[s] = NextTwiddle(w[s], scratch.rotations[s]);
        }
    }
    for (int s = 0; s < kStageCount; ++s) scratch.next[s] = w[s];
    scratch.columns = kBinColumns;
}

namespace {

// Every helper that returns a vector is inlined into its kernel, so no call passes one: the
// warning about how a call without AVX would return it does not apply. They take vectors by
// reference, which has no such question.
#pragma GCC diagnostic ignored "-Wpsabi"

// N double lanes: N / 2 complex values, real part first, as the transform buffer holds them.
template <int N>
struct Lanes {
    typedef double Doubles __attribute__((vector_size(8 * N)));
    typedef float Floats __attribute__((vector_size(4 * N)));
};

template <int N>
__attribute__((always_inline)) inline typename Lanes<N>::Doubles SwapPairs(const typename Lanes<N>::Doubles& x) {
    if constexpr (N == 2) return __builtin_shufflevector(x, x, 1, 0);
    if constexpr (N == 4) return __builtin_shufflevector(x, x, 1, 0, 3, 2);
    if constexpr (N == 8) return __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6);
}

// Float lanes as double lanes, exactly. Lane by lane, which GCC 12 makes one conversion of the
// whole vector where __builtin_convertvector converts two halves and joins them.
template <int N>
__attribute__((always_inline)) inline typename Lanes<N>::Doubles Widen(const typename Lanes<N>::Floats& f) {
    typename Lanes<N>::Doubles d;
    for (int l = 0; l < N; ++l) d[l] = f[l];
    return d;
}

template <class Vector, class Element>
__attribute__((always_inline)) inline Vector Load(const Element* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class Vector, class Element>
__attribute__((always_inline)) inline void Store(Element* p, const Vector& v) {
    std::memcpy(p, &v, sizeof v);
}

// The literal butterfly on N / 2 neighbouring columns at once:
//   tempr = float(double(wr) * d(j) - double(wi) * d(j+1))
//   tempi = float(double(wr) * d(j+1) + double(wi) * d(j))
//   d(j) = d(i) - temp, d(i) = d(i) + temp
// The real lane adds (-wi)·d(j+1): bit for bit the same, since the product is exact in double
// and x - y is x + (-y). The float sums equal double sums rounded.
template <int N>
__attribute__((always_inline)) inline void Butterflies(float* di, float* dj, const double* wrPairs,
                                                       const double* wiPairs) {
    using Doubles = typename Lanes<N>::Doubles;
    using Floats = typename Lanes<N>::Floats;
    const Doubles xj = Widen<N>(Load<Floats>(dj));
    const Doubles temp = xj * Load<Doubles>(wrPairs) + SwapPairs<N>(xj) * Load<Doubles>(wiPairs);
    const Floats t = __builtin_convertvector(temp, Floats);
    const Floats xi = Load<Floats>(di);
    Store(dj, xi - t);
    Store(di, xi + t);
}

// The stages whose factors run past the bin sequence's columns. A kernel carries their
// recurrences in registers while its butterflies run, a column now and then, so that the
// processor overlaps their long chains with the butterflies' work.
constexpr int kFirstLongStage = [] {
    int s = 0;
    while (kTwiddleCounts[s] <= kBinColumns) ++s;
    return s;
}();
constexpr int kLongStageCount = kStageCount - kFirstLongStage;

class LongRecurrences {
public:
    explicit LongRecurrences(PassScratch& scratch) : scratch(scratch), column(scratch.columns) {
        for (int l = 0; l < kLongStageCount; ++l) w[l] = scratch.next[kFirstLongStage + l];
    }
    ~LongRecurrences() {
        for (int l = 0; l < kLongStageCount; ++l) scratch.next[kFirstLongStage + l] = w[l];
        scratch.columns = column;
    }

    // One more column of each long stage that has one left. The stages are named by constants,
    // so that the compiler can hold the factors in registers.
    __attribute__((always_inline)) void Step() {
        if (column >= kLongestRecurrence) return;
        [this]<int... L>(std::integer_sequence<int, L...>) { (StepStage<L>(), ...); }
        (std::make_integer_sequence<int, kLongStageCount>{});
        ++column;
    }

    // A vector of butterflies done: a column every few, so that the chains' steps lie spread
    // through the work that hides them.
    __attribute__((always_inline)) void AfterButterflies() {
        if (++butterflies % kButterfliesPerColumn == 0) Step();
    }

    // Every column below `columns`, for a butterfly that needs them now.
    __attribute__((always_inline)) void CatchUp(int columns) {
        while (column < columns && column < kLongestRecurrence) Step();
    }

private:
    template <int L>
    __attribute__((always_inline)) void StepStage() {
        constexpr int s = kFirstLongStage + L;
        if (column >= kTwiddleCounts[s]) return;
        StoreTwiddle(scratch, s, column, w[L]);
        w[L] = NextTwiddle(w[L], scratch.rotations[s]);
    }

    static constexpr unsigned kButterfliesPerColumn = 8;  // the fastest spread on AVX-512 and SSE2 alike

    PassScratch& scratch;
    int column;
    unsigned butterflies = 0;
    Twiddle w[kLongStageCount];
};

// A butterfly whose factor is (1, 0), in float lanes: every product is by 1 or by 0 and every sum
// adds a zero, all exact, so float arithmetic gives the double evaluation's bits.
template <class Floats>
__attribute__((always_inline)) inline void UnitButterflies(Floats& ir, Floats& ii, Floats& jr, Floats& ji) {
    const Floats tr = jr * 1.0f - ji * 0.0f;
    const Floats ti = ji * 1.0f + jr * 0.0f;
    jr = ir - tr;
    ji = ii - ti;
    ir = ir + tr;
    ii = ii + ti;
}

// The window, the bit reversal and the first two stages, N groups at a time. Bit reversal puts
// windowed samples r, r + 1024, r + 512 and r + 1536, imaginary parts +0, at the four complex
// values of group kGroupOfSample[r]. Stage 1 pairs them with factor (1, 0), stage 2 with (1, 0)
// and its second factor, slot 3 of the scratch, the only one here that needs double lanes.
template <int N>
__attribute__((always_inline)) inline void FirstTwoStages(float* data, const float* samples, const float* window,
                                                          const PassScratch& scratch, LongRecurrences& recurrences) {
    using Doubles = typename Lanes<N>::Doubles;
    using Floats = typename Lanes<N>::Floats;
    const double wr = scratch.wrPairs[2 * 3], wi = scratch.wiPairs[2 * 3 + 1];
    for (int r = 0; r < kGroupCount; r += N) {
        recurrences.Step();  // this loop's work hides one column of the chains
        // A windowed sample is float(double(x) * w): the double product of two floats is exact,
        // so the float product rounds it alike.
        Floats re[4], im[4];
        for (int t = 0; t < 4; ++t) {
            const int at = r + kGroupCount * ((t & 1) * 2 + (t >> 1));
            re[t] = Load<Floats>(samples + at) * Load<Floats>(window + at);
            im[t] = Floats{};
        }
        UnitButterflies(re[0], im[0], re[1], im[1]);
        UnitButterflies(re[2], im[2], re[3], im[3]);
        UnitButterflies(re[0], im[0], re[2], im[2]);
        const Doubles xr = Widen<N>(re[3]), xi = Widen<N>(im[3]);
        const Floats tr = __builtin_convertvector(wr * xr - wi * xi, Floats);
        const Floats ti = __builtin_convertvector(wr * xi + wi * xr, Floats);
        re[3] = re[1] - tr;
        im[3] = im[1] - ti;
        re[1] = re[1] + tr;
        im[1] = im[1] + ti;
        for (int l = 0; l < N; ++l) {
            const float group[8] = {re[0][l], im[0][l], re[1][l], im[1][l], re[2][l], im[2][l], re[3][l], im[3][l]};
            std::memcpy(data + 8 * kGroupOfSample[r + l], group, sizeof group);
        }
    }
}

// One stage of half-size h, N / 2 columns at a time, only the column groups that hold a needed one.
template <int N>
__attribute__((always_inline)) inline void Stage(float* data, const PassScratch& scratch, LongRecurrences& recurrences,
                                                 const std::array<bool, kComplexCount / 2>& needed, int h) {
    constexpr int kGroup = N / 2;
    for (int m = 0; m < h; m += kGroup) {
        bool any = false;
        for (int c = 0; c < kGroup; ++c) any |= needed[m + c];
        if (!any) continue;
        recurrences.CatchUp(m + kGroup);
        const double* wrPairs = scratch.wrPairs + 2 * (h + m);
        const double* wiPairs = scratch.wiPairs + 2 * (h + m);
        for (int i = m; i < kComplexCount; i += 2 * h) {
            Butterflies<N>(data + 2 * i, data + 2 * (i + h), wrPairs, wiPairs);
            recurrences.AfterButterflies();
        }
    }
}

// One sequence: the first two stages from the samples, the needed butterflies of the others, then
// dB and smoothing at the read bins.
template <int N>
__attribute__((always_inline)) inline void AnalyseReadBins(AnalyserState& state, PassScratch& scratch,
                                                           const float* samples, ReadBins reads, float* smoothed) {
    const TransformPlan& plan = reads == ReadBins::kBinLevels ? kBinPlan : kBandPlan;
    const std::span<const int> bins = reads == ReadBins::kBinLevels ? std::span<const int>(kBinLevelBins)
                                                                    : std::span<const int>(kBandLevelBins);
    float* data = state.fFftData;
    {
        LongRecurrences recurrences(scratch);
        FirstTwoStages<N>(data, samples, state.fHannWindow, scratch, recurrences);
        for (int s = 2; s < kStageCount; ++s) Stage<N>(data, scratch, recurrences, plan.needed[s], 1 << s);
    }
    for (int bin : bins) {
        const float db = BinDb(data[2 * bin], data[2 * bin + 1]);
        state.fSpectrumDb[bin] = db;
        smoothed[bin] = SmoothedBin(smoothed[bin], db);
    }
}

void AnalyseSse2(AnalyserState& state, PassScratch& scratch, const float* samples, ReadBins reads, float* smoothed) {
    AnalyseReadBins<2>(state, scratch, samples, reads, smoothed);
}

__attribute__((target("avx"), flatten)) void AnalyseAvx(AnalyserState& state, PassScratch& scratch,
                                                        const float* samples, ReadBins reads, float* smoothed) {
    AnalyseReadBins<4>(state, scratch, samples, reads, smoothed);
}

__attribute__((target("avx512f,avx512vl"), flatten)) void AnalyseAvx512(AnalyserState& state, PassScratch& scratch,
                                                                        const float* samples, ReadBins reads,
                                                                        float* smoothed) {
    AnalyseReadBins<8>(state, scratch, samples, reads, smoothed);
}

bool RunsAvx(const ProcessorFacts& facts) { return facts.avx; }
bool RunsAvx512(const ProcessorFacts& facts) { return facts.avx512; }
bool RunsSse2(const ProcessorFacts&) { return true; }

}  // namespace

const SequenceKernelKind kSequenceKernels[3] = {
    {"avx512", AnalyseAvx512, RunsAvx512},
    {"avx", AnalyseAvx, RunsAvx},
    {"sse2", AnalyseSse2, RunsSse2},
};

SequenceKernel ChooseSequenceKernel(const ProcessorFacts& facts) {
    for (const SequenceKernelKind& kind : kSequenceKernels)
        if (kind.runsHere(facts)) return kind.analyse;
    return AnalyseSse2;
}

void SpectrumAnalyser::ComputeRecord(const AnalysisSamples& samples, SpectrumRecord& record) {
    StartTwiddles(scratch);
    analyse(state, scratch, samples.fBinSamples, ReadBins::kBinLevels, state.fSmoothedBins);
    ReduceBinLevels(state.fSmoothedBins, record.nBinLevels);
    analyse(state, scratch, samples.fBandSamples, ReadBins::kBandLevels, state.fSmoothedBands);
    ReduceBandLevels(state.fSmoothedBands, record.nBandLevels);
    WriteRecordHeader(samples, record);
}
