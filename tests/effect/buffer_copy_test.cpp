// The copy's kernels, each one this processor runs, against memmove; and the choice among them
// against what the processor reports.
#include "effect/buffer_copy.h"

#include "tests/effect/copy_cases.h"

namespace {

struct Kernel {
    const char* name;
    CopyKernel copy;
    bool runs;  // this processor runs it
};

void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

class BufferCopyTest : public testing::TestWithParam<Kernel> {};

TEST_P(BufferCopyTest, MatchesMemmoveForSizesAndOverlaps) {
    const Kernel& kernel = GetParam();
    if (!kernel.runs) GTEST_SKIP() << "this processor does not run the " << kernel.name << " kernel";
    for (const CopyCase& c : CopyCases()) {
        for (std::ptrdiff_t shift : CopyShifts(c)) {
            SCOPED_TRACE(testing::Message() << c.Bytes() << " bytes, output at " << shift << " bytes from the input");
            CopyBlock block(c.Bytes(), shift);
            kernel.copy(block.Out(), block.In(), c.Bytes());
            EXPECT_TRUE(block.MatchesMemmove());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BufferCopyTest,
                         testing::Values(Kernel{"SSE2", CopyBytesSse2, true},
                                         Kernel{"AVX", CopyBytesAvx, ProcessorRunsAvx()}),
                         [](const testing::TestParamInfo<Kernel>& info) { return std::string(info.param.name); });

// The compiler's own reading of cpuid and XCR0 stands beside ours.
TEST(CopyChoiceTest, AvxExactlyWhereTheProcessorAndSystemRunIt) {
    const bool avx = __builtin_cpu_supports("avx");
    EXPECT_EQ(ProcessorRunsAvx(), avx);
    EXPECT_EQ(ChooseCopyKernel(), avx ? CopyKernel(CopyBytesAvx) : CopyKernel(CopyBytesSse2));
}

}  // namespace
