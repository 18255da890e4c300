// LockForProcess and UnlockForProcess: the base lock, the inner APO, the engine and the thread.
#include "tests/effect/effect_fixture.h"

namespace {

class LockTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        // With the clock in the test's hands, the analysis thread parks in a timed wait. Tests can
        // count that waiter and let passes run one at a time instead of racing the thread.
        layer::UseManualClock();
    }

    // Picks the calls of one kind out of the engine's log, in the order they were made, so that a
    // test need not know what else was logged.
    static std::vector<fake::EngineCall> CallsOf(fake::EngineOp op) {
        std::vector<fake::EngineCall> found;
        for (const fake::EngineCall& call : fake::EngineCalls())
            if (call.op == op) found.push_back(call);
        return found;
    }
};

TEST_F(LockTest, FollowsTheLockStates) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    struct Step {
        const char* name;
        bool lock;
        HRESULT expected;
    };
    // The rows run in order on one effect, and each result depends on the state the row before
    // left. Moving a row changes what the others must expect.
    const Step steps[] = {
        {"lock", true, S_OK},
        {"lock again", true, APOERR_APO_LOCKED},
        {"unlock", false, S_OK},
        {"unlock again", false, APOERR_ALREADY_UNLOCKED},
        {"lock after unlock", true, S_OK},
        {"unlock after relock", false, S_OK},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.lock ? effect.Lock() : effect.Unlock(), step.expected);
    }
}

TEST_F(LockTest, PreparesTheEngineForTheInputFormat) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    ASSERT_EQ(effect.Lock(6, 44100.0f), S_OK);

    std::vector<fake::EngineCall> calls = fake::EngineCalls();
    // The first entry is CreateKVProc from Initialize. The lock itself adds the other three, in
    // this order.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].op, fake::EngineOp::CreateProcessor);
    EXPECT_EQ(calls[1].args[0], 6u);
    EXPECT_EQ(calls[2].op, fake::EngineOp::SetMode);
    EXPECT_EQ(calls[2].args[0], 6u);
    EXPECT_EQ(calls[3].op, fake::EngineOp::Prepare);
    // The four arguments are compared in one go; the last is the sample rate passed to Lock, as a
    // whole number.
    EXPECT_EQ(std::vector<UINT32>(calls[3].args, calls[3].args + 4), (std::vector<UINT32>{0, 0, 80, 44100}));
    // The thread runs on its own, so Lock may return before it has reached its wait. The test has
    // to wait for it rather than read the counter once.
    EXPECT_TRUE(layer::AwaitTimedWaiters(1, 10000));
    EXPECT_EQ(effect.Unlock(), S_OK);
}

// A success of the inner APO other than S_OK is the lock's result, and the lock goes on.
TEST_F(LockTest, InnerLockResultReplacesTheBases) {
    fake::InnerApoScript script;
    // A success code, so the lock must go on to prepare the engine and start the thread, which the
    // checks after Lock confirm.
    script.lockForProcess = S_FALSE;
    fake::InstallInnerApo(script);
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    EXPECT_EQ(effect.Lock(), S_FALSE);
    EXPECT_EQ(CallsOf(fake::EngineOp::CreateProcessor).size(), 1u);
    EXPECT_TRUE(layer::AwaitTimedWaiters(1, 10000));
    EXPECT_EQ(effect.Unlock(), S_OK);
}

TEST_F(LockTest, RefusedInnerLockLeavesNothingLockedOrRunning) {
    const HRESULT failure = HRESULT(0x887D0003u);
    fake::InnerApoScript script;
    script.lockForProcess = failure;
    fake::InstallInnerApo(script);
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    // Read after Initialize and before Lock. A reference taken for the analysis thread and not
    // given back would show against it.
    const ULONG refs = RefCountOf(effect.unknown);

    EXPECT_EQ(effect.Lock(), failure);
    // Not locked: the next lock reaches the inner APO again instead of APOERR_APO_LOCKED.
    EXPECT_EQ(effect.Lock(), failure);
    EXPECT_TRUE(CallsOf(fake::EngineOp::CreateProcessor).empty());
    EXPECT_EQ(layer::TimedWaiters(), 0u);
    EXPECT_EQ(RefCountOf(effect.unknown), refs);
    EXPECT_EQ(fake::LiveEngineObjects(), 1);
    // The refused lock also undid the base lock, so the base sees nothing to unlock here.
    EXPECT_EQ(effect.Unlock(), APOERR_ALREADY_UNLOCKED);
}

TEST_F(LockTest, FailedBaseLockTouchesNothingElse) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    // One connection whose descriptor is null. The base rejects it with E_POINTER before the inner
    // APO or the engine is asked.
    APO_CONNECTION_DESCRIPTOR* none[] = {nullptr};
    EXPECT_EQ(effect.config->LockForProcess(1, none, 1, none), E_POINTER);
    const std::vector<fake::InnerOp> ops = fake::InnerApoOps();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), fake::InnerOp::LockForProcess), 0);
    // The only entry is the one from Initialize, so the failed lock made no engine call.
    EXPECT_EQ(fake::EngineOps(), (std::vector<fake::EngineOp>{fake::EngineOp::CreateKVProc}));
}

TEST_F(LockTest, NullProcessorStillLocksAndAnalyses) {
    // Has to be set before Lock, which is where the processor is created.
    fake::ScriptCreateProcessorNull();
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    EXPECT_EQ(effect.Lock(), S_OK);
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000));
    RunPasses(1);
    // One pass reads one block, so the analysis does not depend on having a processor.
    EXPECT_EQ(CallsOf(fake::EngineOp::ReadAnalysisBlock).size(), 1u);
    EXPECT_EQ(effect.Unlock(), S_OK);
}

TEST_F(LockTest, FailedThreadCreationGivesTheReferenceBack) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    SpectrumLog log(EndpointStore());
    const ULONG refs = RefCountOf(effect.unknown);
    // Armed after Initialize, so that it strikes the thread creation inside Lock.
    layer::FailNextCreateThread();

    // A missing analysis thread does not fail the lock. Only the spectrum is lost, and the
    // reference taken for the thread has to be returned, as the next check shows.
    EXPECT_EQ(effect.Lock(), S_OK);
    EXPECT_EQ(RefCountOf(effect.unknown), refs);
    EXPECT_EQ(layer::TimedWaiters(), 0u);
    EXPECT_EQ(effect.Unlock(), S_OK);
    // The zero record is still written.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(IsZeroRecord(log.Records()[0]));
}

// The engine serves only the first lock: the second prepares nothing and starts no thread.
TEST_F(LockTest, RelockRunsWithoutTheEngine) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    ASSERT_EQ(effect.Lock(), S_OK);
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000));
    ASSERT_EQ(effect.Unlock(), S_OK);
    // Unlocking destroyed the engine, and Initialize is the call that creates one. That is why the
    // lock below finds none.
    EXPECT_EQ(fake::LiveEngineObjects(), 0);
    const size_t engineCalls = fake::EngineCalls().size();

    const ULONG refs = RefCountOf(effect.unknown);
    EXPECT_EQ(effect.Lock(), S_OK);
    EXPECT_EQ(fake::EngineCalls().size(), engineCalls);
    EXPECT_EQ(layer::TimedWaiters(), 0u);
    EXPECT_EQ(RefCountOf(effect.unknown), refs);
    const std::vector<fake::InnerOp> ops = fake::InnerApoOps();
    // One call for each lock: the inner APO takes part in the second lock although the engine does
    // not.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), fake::InnerOp::LockForProcess), 2);
    EXPECT_EQ(effect.Unlock(), S_OK);
}

TEST_F(LockTest, UnlockWithoutLockStillEndsTheEngine) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    SpectrumLog log(EndpointStore());

    // The result is the base's refusal, but the rest of the unlock runs all the same: the engine
    // ends, the zero record is written and the inner APO is told.
    EXPECT_EQ(effect.Unlock(), APOERR_ALREADY_UNLOCKED);
    EXPECT_EQ(fake::EngineOps().back(), fake::EngineOp::Destroy);
    EXPECT_EQ(fake::LiveEngineObjects(), 0);
    EXPECT_EQ(log.Count(), 1u);
    const std::vector<fake::InnerOp> ops = fake::InnerApoOps();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), fake::InnerOp::UnlockForProcess), 1);
}

// The zero record goes out while the engine object still exists.
TEST_F(LockTest, UnlockPublishesZerosBeforeEndingTheEngine) {
    Effect effect;
    ASSERT_EQ(effect.Initialize(SystemEffectsStore()), S_OK);
    // Stays at -1 if the observer does not run. The expected 0 thus proves two things: a record
    // was written, and no Destroy had been logged by then.
    long destroysAtZeroRecord = -1;
    layer::ObserveStore(EndpointStore(), [&](const PROPERTYKEY&, const PROPVARIANT&) {
        const std::vector<fake::EngineOp> ops = fake::EngineOps();
        destroysAtZeroRecord = std::count(ops.begin(), ops.end(), fake::EngineOp::Destroy);
    });
    ASSERT_EQ(effect.Lock(), S_OK);
    ASSERT_TRUE(layer::AwaitTimedWaiters(1, 10000));
    ASSERT_EQ(effect.Unlock(), S_OK);
    // The observer refers to a local variable of this test, so it is removed before that variable
    // goes out of scope.
    layer::ObserveStore(EndpointStore(), nullptr);
    EXPECT_EQ(destroysAtZeroRecord, 0);
    EXPECT_EQ(fake::LiveEngineObjects(), 0);
    EXPECT_EQ(fake::InnerApoOps().back(), fake::InnerOp::UnlockForProcess);
}

}  // namespace
