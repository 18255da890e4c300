// APOProcess allocates nothing, takes no lock and calls nothing of the platform, with the engine
// processor and the inner APO in the path.
#include "tests/allocation_counter/allocation_counter.h"
#include "tests/effect/effect_fixture.h"

namespace {

class RealTimeTest : public EffectTest {};

TEST_F(RealTimeTest, ProcessDoesNothingForbidden) {
    struct Case {
        const char* name;
        bool referenceEngine;  // the module file next to the tests instead of the fake
        bool innerApo;
    };
    const Case cases[] = {
        {"fake engine, inner APO", false, true},
        {"fake engine, copy", false, false},
        {"reference engine, inner APO", true, true},
        {"reference engine, copy", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::ResetEngine();
        if (!c.referenceEngine) fake::InstallEngineModule(fake::EngineModule::WithExport);
        if (c.innerApo)
            fake::InstallInnerApo();
        else
            fake::UninstallInnerApo();
        Effect effect;
        ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
        ASSERT_EQ(layer::ModuleLoadCount(WSTR("DIRIVAVE.DLL")), 1) << "no engine module";
        ASSERT_EQ(effect.Lock(2), S_OK);

        Connections connections(480, BUFFER_VALID);
        const unsigned long long innerCalls = fake::InnerApoProcessCalls();

        const layer::CallCounts before = layer::ThisThreadCounts();
        const unsigned long long newsBefore = ThisThreadNewCalls();
        for (APO_BUFFER_FLAGS flags : {BUFFER_VALID, BUFFER_SILENT, BUFFER_INVALID, BUFFER_VALID}) {
            connections.inConnection.u32BufferFlags = flags;
            connections.Process(effect);
        }
        const unsigned long long newsAfter = ThisThreadNewCalls();
        const layer::CallCounts after = layer::ThisThreadCounts();

        EXPECT_EQ(newsAfter - newsBefore, 0u);
        EXPECT_EQ(after.allocations - before.allocations, 0u);
        EXPECT_EQ(after.locks - before.locks, 0u);
        EXPECT_EQ(after.systemCalls - before.systemCalls, 0u);
        // The path did run: the inner APO or the copy, twice.
        if (c.innerApo)
            EXPECT_EQ(fake::InnerApoProcessCalls() - innerCalls, 2u);
        else
            EXPECT_EQ(connections.out, connections.in);
        EXPECT_EQ(effect.Unlock(), S_OK);
    }
}

// The counters do see what APOProcess must not do, so a zero above means something.
TEST_F(RealTimeTest, CountersSeeForbiddenWork) {
    const layer::CallCounts before = layer::ThisThreadCounts();
    const unsigned long long newsBefore = ThisThreadNewCalls();
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    CoTaskMemFree(CoTaskMemAlloc(8));
    delete new int(1);
    const layer::CallCounts after = layer::ThisThreadCounts();
    EXPECT_GT(ThisThreadNewCalls() - newsBefore, 0u);
    EXPECT_GT(after.locks - before.locks, 0u);
    EXPECT_GT(after.allocations - before.allocations, 0u);
    EXPECT_GT(after.systemCalls - before.systemCalls, 0u);
}

}  // namespace
