/*
 * Tests the fake engine itself: how its module looks to the loader, the log of calls it keeps, the
 * results it can be told to give and what happens when the log is full. A test installs the kind
 * of module it needs, loads it through LoadedEngineModule, calls the engine through the create
 * pointer and then checks the results or the log. The fake's state outlives a test, so the fixture
 * resets it first.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "tests/engine/loaded_engine_module.h"
#include "tests/fakes/fake_engine.h"

namespace {

using fake::EngineModule;
using fake::EngineOp;

class FakeEngineTest : public testing::Test {
protected:
    void SetUp() override {
        layer::Reset();
        fake::ResetEngine();
    }
    // Runs also after a failed ASSERT has left the body early, so every engine a test creates has
    // to reach Destroy.
    void TearDown() override { EXPECT_EQ(fake::LiveEngineObjects(), 0); }
};

struct InstallCase {
    EngineModule how;
    bool loads;
    bool exports;
};

// Absent must hold even though the real module file lies next to the test.
TEST_F(FakeEngineTest, ModuleAppearsToTheLoaderAsInstalled) {
    const InstallCase cases[] = {
        {EngineModule::WithExport, true, true},
        {EngineModule::WithoutExport, true, false},
        {EngineModule::Absent, false, false},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(int(c.how));
        // Starts each case from the state SetUp gives. The install has to come before loaded is
        // constructed, because its members are checked straight after.
        layer::Reset();
        fake::ResetEngine();
        fake::InstallEngineModule(c.how);
        LoadedEngineModule loaded;
        EXPECT_EQ(loaded.module != nullptr, c.loads);
        EXPECT_EQ(loaded.create != nullptr, c.exports);
        // Only WithExport gives a function to call. Destroy comes while loaded is still in scope.
        if (loaded.create) {
            KVProc* engine = loaded.create(0);
            ASSERT_NE(engine, nullptr);
            engine->Destroy();
        }
    }
}

TEST_F(FakeEngineTest, RecordsEveryCallInOrderAcrossBothObjects) {
    fake::InstallEngineModule(EngineModule::WithExport);
    // Zero but for two marked values, which the zeroed block passed to the read can only get from
    // this script.
    AnalysisBlock scripted{};
    scripted.fHeader[11] = 42.0f;
    scripted.fBinSamples[7] = -3.0f;
    fake::ScriptAnalysisBlock(scripted);

    std::vector<float> frames = {0.5f, -0.5f, 0.25f, -0.25f};
    AnalysisBlock block{};
    // Declared outside the inner block, because the log checks compare these pointers after loaded
    // is gone.
    KVProc* engine = nullptr;
    KVProcessor* processor = nullptr;
    {
        LoadedEngineModule loaded;
        ASSERT_NE(loaded.create, nullptr);
        engine = loaded.create(0);
        ASSERT_NE(engine, nullptr);
        processor = engine->CreateProcessor(2);
        ASSERT_NE(processor, nullptr);
        engine->SetMode(6);
        engine->Prepare(0, 0, 80, 44100);
        processor->Process(frames.data(), frames.data(), 2);
        engine->ReadAnalysisBlock(&block);
        engine->Destroy();
    }
    EXPECT_EQ(block.fHeader[11], 42.0f);
    EXPECT_EQ(block.fBinSamples[7], -3.0f);
    EXPECT_EQ(frames, (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));

    const std::vector<EngineOp> ops = {EngineOp::CreateKVProc, EngineOp::CreateProcessor, EngineOp::SetMode,
                                       EngineOp::Prepare,      EngineOp::Process,         EngineOp::ReadAnalysisBlock,
                                       EngineOp::Destroy};
    EXPECT_EQ(fake::EngineOps(), ops);
    std::vector<fake::EngineCall> calls = fake::EngineCalls();
    ASSERT_EQ(calls.size(), ops.size());
    EXPECT_EQ(calls[0].args[0], 0u);
    // Destroy has run by now, so engine and processor serve only as addresses to compare.
    EXPECT_EQ(calls[1].object, engine);
    EXPECT_EQ(calls[1].args[0], 2u);
    EXPECT_EQ(calls[1].processor, processor);
    EXPECT_EQ(calls[2].args[0], 6u);
    EXPECT_EQ(calls[3].args[2], 80u);
    EXPECT_EQ(calls[3].args[3], 44100u);
    EXPECT_EQ(calls[4].object, processor);
    EXPECT_EQ(calls[4].source, frames.data());
    EXPECT_EQ(calls[4].destination, frames.data());
    EXPECT_EQ(calls[4].args[0], 2u);
    EXPECT_EQ(calls[5].block, &block);
    EXPECT_EQ(calls[6].moduleLoads, 1) << "Destroy ran while the module was loaded";
}

TEST_F(FakeEngineTest, ScriptedNullResults) {
    fake::InstallEngineModule(EngineModule::WithExport);
    LoadedEngineModule loaded;
    ASSERT_NE(loaded.create, nullptr);

    // Only CreateProcessor is told to fail, so the engine is still created and still needs
    // Destroy.
    fake::ScriptCreateProcessorNull();
    KVProc* engine = loaded.create(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->CreateProcessor(2), nullptr);
    engine->Destroy();

    // Set only now, as the engine above had to be created first. The null result leaves nothing to
    // destroy.
    fake::ScriptCreateKVProcNull();
    EXPECT_EQ(loaded.create(0), nullptr);
}

TEST_F(FakeEngineTest, FullLogDropsAndCounts) {
    fake::InstallEngineModule(EngineModule::WithExport);
    LoadedEngineModule loaded;
    ASSERT_NE(loaded.create, nullptr);
    KVProc* engine = loaded.create(0);
    ASSERT_NE(engine, nullptr);
    // The count must exceed what the log can hold: were there room for every call, the last entry
    // would be Destroy and the final check would fail.
    for (int i = 0; i < 20000; ++i) engine->SetMode(UINT32(i));
    engine->Destroy();
    // 20000 SetMode calls plus the create and the Destroy. The log keeps the earliest calls, so
    // the Destroy at the end is among the dropped.
    EXPECT_EQ(fake::EngineCalls().size() + fake::DroppedEngineCalls(), 20002u);
    EXPECT_EQ(fake::EngineCalls().back().op, EngineOp::SetMode);
}

}  // namespace
