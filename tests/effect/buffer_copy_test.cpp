// The copy's kernels, each one this processor runs, against memmove; the choice among them over a
// table of what processors report; and the reading of those facts against the system's own.
#include "effect/buffer_copy.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "tests/effect/copy_cases.h"

namespace {

// One kernel under test, as the parameter of a test instance. The copy pointer is called only when
// runs is true.
struct Kernel {
    const char* name;
    CopyKernel copy;
    bool runs;  // this processor runs it
};

// gtest finds this through the argument's namespace, so it has to stay beside Kernel; without it a
// failure would print the struct's raw bytes.
void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

const ProcessorFacts kThisProcessor = ReadProcessorFacts();

class BufferCopyTest : public testing::TestWithParam<Kernel> {};

// Each combination of size, alignment and shift gets its own block. A shift smaller in magnitude
// than the size makes the ranges overlap: with 100 bytes and a shift of 16, a plain forward byte
// copy would overwrite input bytes 16 to 99 before reading them.
TEST_P(BufferCopyTest, MatchesMemmoveForSizesAlignmentsAndOverlaps) {
    const Kernel& kernel = GetParam();
    // The skip returns before the first call, since an instruction the processor lacks would end
    // the whole test program.
    if (!kernel.runs) GTEST_SKIP() << "this processor does not run the " << kernel.name << " kernel";
    for (const CopyCase& c : CopyCases()) {
        for (size_t alignment : CopyAlignments()) {
            for (std::ptrdiff_t shift : CopyShifts(c)) {
                SCOPED_TRACE(testing::Message() << c.Bytes() << " bytes, input at " << alignment
                                                << " past 64, output at " << shift << " bytes from the input");
                CopyBlock block(c.Bytes(), shift, alignment);
                kernel.copy(block.Out(), block.In(), c.Bytes());
                EXPECT_TRUE(block.MatchesMemmove());
            }
        }
    }
}

// The wider kernels depend on their vector fact, the string kernels on erms as well. With avx but
// neither avx512 nor erms, Sse2 and Avx run and the other four are skipped.
INSTANTIATE_TEST_SUITE_P(
    Kernels, BufferCopyTest,
    testing::Values(Kernel{"Sse2", CopyBytesSse2, true}, Kernel{"Avx", CopyBytesAvx, kThisProcessor.avx},
                    Kernel{"Avx512", CopyBytesAvx512, kThisProcessor.avx512},
                    Kernel{"StringsSse2", CopyBytesStringsSse2, kThisProcessor.erms},
                    Kernel{"StringsAvx", CopyBytesStringsAvx, kThisProcessor.erms&& kThisProcessor.avx},
                    Kernel{"StringsAvx512", CopyBytesStringsAvx512, kThisProcessor.erms&& kThisProcessor.avx512}),
    [](const testing::TestParamInfo<Kernel>& info) { return std::string(info.param.name); });

struct Choice {
    ProcessorFacts facts;
    CopyKernel kernel;
};

// Every combination a processor can report (AVX-512 comes only with AVX).
TEST(CopyChoiceTest, WidestVectorMovesBesideStringMovesWhereEitherBitSaysTheyAreFast) {
    // Three vector levels times four erms and fsrm pairs give twelve rows. Kernels are only
    // compared by address, so rows beyond this processor's abilities are fine.
    const Choice choices[] = {
        {{.avx = false, .avx512 = false, .erms = false, .fsrm = false}, CopyBytesSse2},
        {{.avx = false, .avx512 = false, .erms = true, .fsrm = false}, CopyBytesStringsSse2},
        {{.avx = false, .avx512 = false, .erms = false, .fsrm = true}, CopyBytesStringsSse2},
        {{.avx = false, .avx512 = false, .erms = true, .fsrm = true}, CopyBytesStringsSse2},
        {{.avx = true, .avx512 = false, .erms = false, .fsrm = false}, CopyBytesAvx},
        {{.avx = true, .avx512 = false, .erms = true, .fsrm = false}, CopyBytesStringsAvx},
        {{.avx = true, .avx512 = false, .erms = false, .fsrm = true}, CopyBytesStringsAvx},
        {{.avx = true, .avx512 = false, .erms = true, .fsrm = true}, CopyBytesStringsAvx},
        {{.avx = true, .avx512 = true, .erms = false, .fsrm = false}, CopyBytesAvx512},
        {{.avx = true, .avx512 = true, .erms = true, .fsrm = false}, CopyBytesStringsAvx512},
        {{.avx = true, .avx512 = true, .erms = false, .fsrm = true}, CopyBytesStringsAvx512},
        {{.avx = true, .avx512 = true, .erms = true, .fsrm = true}, CopyBytesStringsAvx512},
    };
    for (const Choice& choice : choices) {
        const ProcessorFacts& f = choice.facts;
        SCOPED_TRACE(testing::Message() << "avx " << f.avx << ", avx512 " << f.avx512 << ", erms " << f.erms
                                        << ", fsrm " << f.fsrm);
        EXPECT_EQ(ChooseCopyKernel(f), choice.kernel);
    }
}

// The flags the kernel lists for the first processor: it clears those whose registers the system
// does not save, as the facts do.
std::set<std::string> CpuinfoFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // Searching backwards from position 0 matches only at the line's start, so a line such as
        // "vmx flags" is passed over.
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        // Whole words in a set keep "avx2" from counting as "avx".
        return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
    // An unreadable file or one with no flags line gives an empty set, which the caller's sse2
    // check turns into a failure.
    return {};
}

TEST(CopyChoiceTest, FactsAgreeWithTheSystemsReadingOfTheProcessor) {
    const std::set<std::string> flags = CpuinfoFlags();
    ASSERT_TRUE(flags.count("sse2")) << "no flags line in /proc/cpuinfo";
    EXPECT_EQ(kThisProcessor.avx, flags.count("avx") == 1);
    // Both flags are needed: avx512f without avx512vl has to read as no avx512.
    EXPECT_EQ(kThisProcessor.avx512, flags.count("avx512f") == 1 && flags.count("avx512vl") == 1);
    EXPECT_EQ(kThisProcessor.erms, flags.count("erms") == 1);
    EXPECT_EQ(kThisProcessor.fsrm, flags.count("fsrm") == 1);
}

}  // namespace
