// The real-time path: APOProcess, CalcInputFrames and CalcOutputFrames.
#include <cstring>

#include "tests/effect/copy_cases.h"
#include "tests/effect/effect_fixture.h"

namespace {

constexpr UINT32 kChannels = 2;
constexpr UINT32 kFrames = 256;
// Samples over both channels: 256 * 2 = 512, or 2048 bytes as floats.
constexpr size_t kSamples = kFrames * kChannels;
constexpr float kSentinel = Connections::kSentinel;

// Room past the frames that must stay untouched.
struct Buffers : Connections {
    explicit Buffers(APO_BUFFER_FLAGS flags) : Connections(kFrames, flags, 16) {}
};

class ProcessTest : public EffectTest {
protected:
    // Locked for stereo, with or without the engine and the inner APO.
    void Prepare(Effect& effect, bool engine, bool innerApo, fake::InnerApoScript script = {},
                 bool nullProcessor = false) {
        fake::ResetEngine();
        // The module has to be chosen before Initialize, which loads it and creates the engine.
        fake::InstallEngineModule(engine ? fake::EngineModule::WithExport : fake::EngineModule::Absent);
        if (nullProcessor) fake::ScriptCreateProcessorNull();
        if (innerApo)
            fake::InstallInnerApo(script);
        else
            fake::UninstallInnerApo();
        ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
        // Makes sure the requested setup took effect. Otherwise a test meant to run with the
        // engine could pass on the plain copy path.
        ASSERT_EQ(fake::LiveEngineObjects(), engine ? 1 : 0);
        ASSERT_EQ(effect.Lock(kChannels), S_OK);
    }

    // Keeps only the audio calls. The log also holds the calls made by Initialize and Lock, which
    // would spoil the counts.
    static std::vector<fake::EngineCall> ProcessCalls() {
        std::vector<fake::EngineCall> found;
        for (const fake::EngineCall& call : fake::EngineCalls())
            if (call.op == fake::EngineOp::Process) found.push_back(call);
        return found;
    }
};

TEST_F(ProcessTest, SilentBufferPassesSilenceWithoutTouchingSamples) {
    Effect effect;
    Prepare(effect, true, true);
    Buffers buffers(BUFFER_SILENT);
    // A snapshot of the whole output, including the room past the frames, so that a single written
    // sample shows.
    const std::vector<float> out = buffers.out;
    buffers.Process(effect);

    EXPECT_EQ(buffers.out, out);
    EXPECT_EQ(buffers.outConnection.u32ValidFrameCount, kFrames);
    // The frame count and the silent flag are handed on to the output, which is how the next stage
    // learns of the silence.
    EXPECT_EQ(buffers.outConnection.u32BufferFlags, BUFFER_SILENT);
    EXPECT_TRUE(ProcessCalls().empty());
    EXPECT_EQ(fake::InnerApoProcessCalls(), 0u);
    effect.Unlock();
}

TEST_F(ProcessTest, OtherFlagsTouchNothingOfTheOutConnection) {
    Effect effect;
    Prepare(effect, true, true);
    // 3 is BUFFER_VALID and BUFFER_SILENT together, and 0x80000001 has the BUFFER_VALID bit set
    // beside another. Testing single bits would accept both, so the flags must be compared as a
    // whole value.
    for (UINT32 flags : {UINT32(BUFFER_INVALID), 3u, 0x80000001u}) {
        SCOPED_TRACE(flags);
        // Braces are needed: with parentheses this line would declare a function.
        Buffers buffers{APO_BUFFER_FLAGS(flags)};
        const std::vector<float> out = buffers.out;
        const APO_CONNECTION_PROPERTY outConnection = buffers.outConnection;
        buffers.Process(effect);
        EXPECT_EQ(buffers.out, out);
        // Covers the whole structure, so the buffer pointer and the signature must stay as they
        // were too.
        EXPECT_EQ(std::memcmp(&buffers.outConnection, &outConnection, sizeof(outConnection)), 0);
    }
    EXPECT_TRUE(ProcessCalls().empty());
    EXPECT_EQ(fake::InnerApoProcessCalls(), 0u);
    effect.Unlock();
}

// 256 stereo frames in 4-byte containers are 2048 bytes: copied, then processed in place.
TEST_F(ProcessTest, WithoutInnerApoCopiesThenProcessesInPlace) {
    Effect effect;
    Prepare(effect, true, false);
    Buffers buffers(BUFFER_VALID);
    buffers.Process(effect);

    EXPECT_EQ(std::memcmp(buffers.out.data(), buffers.in.data(), 2048), 0);
    for (size_t i = kSamples; i < buffers.out.size(); ++i) EXPECT_EQ(buffers.out[i], kSentinel) << i;
    std::vector<fake::EngineCall> calls = ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    // Source and destination are the same pointer: the engine works on the copy in the output and
    // is not given the input buffer.
    EXPECT_EQ(calls[0].source, buffers.out.data());
    EXPECT_EQ(calls[0].destination, buffers.out.data());
    // The length is given in frames, 256, not in the 512 samples.
    EXPECT_EQ(calls[0].args[0], kFrames);
    EXPECT_EQ(buffers.outConnection.u32ValidFrameCount, kFrames);
    EXPECT_EQ(buffers.outConnection.u32BufferFlags, BUFFER_VALID);
    effect.Unlock();
}

// The inner APO fills the output; the effect copies nothing and overwrites what the inner APO
// said of the output.
TEST_F(ProcessTest, WithInnerApoItProcessesAndTheEngineFollows) {
    // Starts at a value no correct run produces, so a hook that did not run cannot pass for the
    // expected 0.
    size_t processCallsSeenByInner = 99;
    APO_CONNECTION_PROPERTY** innerIns = nullptr;
    APO_CONNECTION_PROPERTY** innerOuts = nullptr;
    fake::InnerApoScript script;
    script.onProcess = [&](UINT32 nIn, APO_CONNECTION_PROPERTY** ins, UINT32 nOut, APO_CONNECTION_PROPERTY** outs) {
        EXPECT_EQ(nIn, 1u);
        EXPECT_EQ(nOut, 1u);
        innerIns = ins;
        innerOuts = outs;
        processCallsSeenByInner = ProcessCalls().size();
        float* out = reinterpret_cast<float*>(outs[0]->pBuffer);
        for (size_t i = 0; i < kSamples; ++i) out[i] = 0.5f;
        // Wrong on purpose: one frame and silence. The effect must replace both with the input's
        // 256 frames and BUFFER_VALID, as checked at the end.
        outs[0]->u32ValidFrameCount = 1;
        outs[0]->u32BufferFlags = BUFFER_SILENT;
    };
    Effect effect;
    Prepare(effect, true, true, script);
    Buffers buffers(BUFFER_VALID);
    buffers.Process(effect);

    // The arrays themselves are passed on, not copies of them.
    EXPECT_EQ(innerIns, buffers.ins);
    EXPECT_EQ(innerOuts, buffers.outs);
    // No Process call had been logged when the inner APO ran, so the engine works on its result
    // and not the other way round.
    EXPECT_EQ(processCallsSeenByInner, 0u);
    for (size_t i = 0; i < kSamples; ++i) ASSERT_EQ(buffers.out[i], 0.5f) << i;
    std::vector<fake::EngineCall> calls = ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].destination, buffers.out.data());
    EXPECT_EQ(buffers.outConnection.u32ValidFrameCount, kFrames);
    EXPECT_EQ(buffers.outConnection.u32BufferFlags, BUFFER_VALID);
    effect.Unlock();
}

// Without a processor the buffer is only copied, and the inner APO is not called.
TEST_F(ProcessTest, WithoutProcessorOnlyCopies) {
    struct Case {
        const char* name;
        bool engine;
        bool nullProcessor;
    };
    // No engine last: the module stays hidden for the rest of the test.
    const Case cases[] = {
        {"null processor", true, true},
        {"no engine", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Effect effect;
        Prepare(effect, c.engine, true, {}, c.nullProcessor);
        // Taken anew for each case, so that only calls made by this buffer count.
        const unsigned long long innerCalls = fake::InnerApoProcessCalls();
        Buffers buffers(BUFFER_VALID);
        buffers.Process(effect);
        EXPECT_EQ(std::memcmp(buffers.out.data(), buffers.in.data(), kSamples * sizeof(float)), 0);
        EXPECT_EQ(buffers.out[kSamples], kSentinel);
        EXPECT_EQ(fake::InnerApoProcessCalls(), innerCalls);
        EXPECT_TRUE(ProcessCalls().empty());
        EXPECT_EQ(buffers.outConnection.u32ValidFrameCount, kFrames);
        EXPECT_EQ(buffers.outConnection.u32BufferFlags, BUFFER_VALID);
        effect.Unlock();
    }
}

TEST_F(ProcessTest, OneBufferForInAndOutIsLeftAsItIs) {
    for (bool engine : {true, false}) {
        SCOPED_TRACE(engine ? "with engine" : "without engine");
        Effect effect;
        Prepare(effect, engine, false);
        Buffers buffers(BUFFER_VALID);
        // Both connections now name the same memory. Copying would be needless, and the samples
        // must come out unchanged with or without the engine.
        buffers.outConnection.pBuffer = buffers.inConnection.pBuffer;
        const std::vector<float> in = buffers.in;
        buffers.Process(effect);
        EXPECT_EQ(buffers.in, in);
        EXPECT_EQ(buffers.outConnection.u32ValidFrameCount, kFrames);
        EXPECT_EQ(buffers.outConnection.u32BufferFlags, BUFFER_VALID);
        effect.Unlock();
    }
}

// Overlapping buffers, either way round, receive the input as it was.
TEST_F(ProcessTest, CopyToleratesOverlap) {
    Effect effect;
    Prepare(effect, false, false);
    // The shift is in floats. At +8 a plain forward copy overwrites in[8] with in[0] before
    // reading it, and at -8 a backward copy does the like from the other end. Only a copy that
    // picks its direction, or reads ahead, passes both.
    for (std::ptrdiff_t shift : {std::ptrdiff_t(8), std::ptrdiff_t(-8)}) {
        SCOPED_TRACE(shift);
        // 512 samples and 32 spare. The input starts at 16, so the output covers 24 to 536 or 8 to
        // 520, both within the 544.
        std::vector<float> memory(kSamples + 32);
        for (size_t i = 0; i < memory.size(); ++i) memory[i] = float(i);
        float* in = memory.data() + 16;
        float* out = in + shift;
        // Saved before the call, because the copy overwrites part of the input.
        const std::vector<float> expected(in, in + kSamples);
        APO_CONNECTION_PROPERTY inConnection{reinterpret_cast<UINT_PTR>(in), kFrames, BUFFER_VALID, 0};
        APO_CONNECTION_PROPERTY outConnection{reinterpret_cast<UINT_PTR>(out), 0, BUFFER_INVALID, 0};
        APO_CONNECTION_PROPERTY* ins[] = {&inConnection};
        APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
        effect.rt->APOProcess(1, ins, 1, outs);
        EXPECT_EQ(std::vector<float>(out, out + kSamples), expected);
    }
    effect.Unlock();
}

// APOProcess's copy against memmove, for the cases and output positions the kernels are tested at
// (tests/effect/copy_cases.h), through whichever kernel this processor gets.
TEST_F(ProcessTest, CopyMatchesMemmoveForSizesAndOverlaps) {
    // Without an engine and an inner APO only the copy is left, so nothing else can alter the
    // output.
    fake::InstallEngineModule(fake::EngineModule::Absent);
    fake::UninstallInnerApo();
    for (const CopyCase& c : CopyCases()) {
        // A new effect for each case, as the channel count is fixed by Lock. The shifts of one
        // case can share it.
        Effect effect;
        ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
        ASSERT_EQ(effect.Lock(c.channels), S_OK);
        for (std::ptrdiff_t shift : CopyShifts(c)) {
            SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames, output at " << shift
                                            << " bytes from the input");
            CopyBlock block(c.Bytes(), shift);
            APO_CONNECTION_PROPERTY inConnection{reinterpret_cast<UINT_PTR>(block.In()), c.frames, BUFFER_VALID, 0};
            // Starts with no frames and an invalid flag, so that the two checks after the call
            // prove both fields were written.
            APO_CONNECTION_PROPERTY outConnection{reinterpret_cast<UINT_PTR>(block.Out()), 0, BUFFER_INVALID, 0};
            APO_CONNECTION_PROPERTY* ins[] = {&inConnection};
            APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
            effect.rt->APOProcess(1, ins, 1, outs);

            EXPECT_TRUE(block.MatchesMemmove());
            EXPECT_EQ(outConnection.u32ValidFrameCount, c.frames);
            EXPECT_EQ(outConnection.u32BufferFlags, BUFFER_VALID);
        }
        effect.Unlock();
    }
}

TEST_F(ProcessTest, FrameCalculationsReturnTheirArgument) {
    Effect effect;
    // Neither Initialize nor Lock is needed for these calls. The largest UINT32 is included
    // because a calculation that added even one frame would wrap to 0.
    for (UINT32 frames : {0u, 1u, 480u, 0xFFFFFFFFu}) {
        EXPECT_EQ(effect.rt->CalcInputFrames(frames), frames);
        EXPECT_EQ(effect.rt->CalcOutputFrames(frames), frames);
    }
}

}  // namespace
