// The base queries of the effect through COM: registration properties, latency, frame counts.
#include <gtest/gtest.h>

#include <cwchar>

#include "tests/windows/com/com_slot.h"
#include "tests/windows/com/effect_ids.h"

namespace {

ComRef<IAudioProcessingObject> CreateEffect() {
    ComRef<IAudioProcessingObject> apo;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A failed creation gives an empty reference, so each caller asserts on it before use.
    EXPECT_EQ(S_OK, CoCreateInstance(kClsidEffect, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                     VoidSlot(apo)));
    return apo;
}

}  // namespace

TEST(ApoQueries, RegistrationPropertiesAreATaskAllocatedCopy) {
    ComRef<IAudioProcessingObject> apo = CreateEffect();
    ASSERT_TRUE(apo);
    APO_REG_PROPERTIES* props = nullptr;
    ASSERT_EQ(S_OK, apo->GetRegistrationProperties(&props));
    ASSERT_NE(nullptr, props);

    ComRef<IMalloc> malloc;
    ASSERT_EQ(S_OK, CoGetMalloc(1, malloc.Out()));
    // DidAlloc answers 1 only for a block of the COM task allocator, which is what lets the caller
    // release it with CoTaskMemFree.
    EXPECT_EQ(1, malloc->DidAlloc(props));
    // The structure with room for one interface ID: 16 bytes of class ID, 4 of flags, two texts of
    // 256 two-byte characters (1024), eight 4-byte numbers (32) and a 16-byte interface ID make
    // 1092.
    EXPECT_EQ(1092u, malloc->GetSize(props));

    EXPECT_TRUE(IsEqualCLSID(kClsidEffect, props->clsid));
    EXPECT_EQ(15, int(props->Flags));
    EXPECT_STREQ(L"CROVUVIVAZA", props->szFriendlyName);
    EXPECT_GT(std::wcslen(props->szCopyrightInfo), 0u);
    const UINT32 numbers[] = {props->u32MajorVersion,         props->u32MinorVersion,
                              props->u32MinInputConnections,  props->u32MaxInputConnections,
                              props->u32MinOutputConnections, props->u32MaxOutputConnections,
                              props->u32MaxInstances,         props->u32NumAPOInterfaces};
    // In the order of the array above: version 1.0, exactly one input and one output connection,
    // the largest instance count, and one interface, so only entry 0 of the list is read below.
    const UINT32 expected[] = {1, 0, 1, 1, 1, 1, 0xFFFFFFFF, 1};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(expected[i], numbers[i]) << "number " << i;
    EXPECT_TRUE(IsEqualIID(kIidIROVUVIVAZA, props->iidAPOInterfaceList[0]));

    // The copy is the caller's: changing it changes nothing the next call returns.
    props->szFriendlyName[0] = L'X';
    // The first block is still held during the second call, so the allocator cannot hand out its
    // address again and the pointers must differ.
    APO_REG_PROPERTIES* again = nullptr;
    ASSERT_EQ(S_OK, apo->GetRegistrationProperties(&again));
    EXPECT_NE(props, again);
    EXPECT_STREQ(L"CROVUVIVAZA", again->szFriendlyName);
    CoTaskMemFree(again);
    CoTaskMemFree(props);

    EXPECT_EQ(E_POINTER, apo->GetRegistrationProperties(nullptr));
}

TEST(ApoQueries, LatencyIsZero) {
    ComRef<IAudioProcessingObject> apo = CreateEffect();
    ASSERT_TRUE(apo);
    // Starts at a value other than the expected one, so a call that writes nothing fails the test.
    HNSTIME latency = -1;
    EXPECT_EQ(S_OK, apo->GetLatency(&latency));
    EXPECT_EQ(0, latency);
    EXPECT_EQ(E_POINTER, apo->GetLatency(nullptr));
}

TEST(ApoQueries, ResetAndChannelCountBeforeInitialize) {
    ComRef<IAudioProcessingObject> apo = CreateEffect();
    ASSERT_TRUE(apo);
    // Reset succeeds without Initialize, while the channel count is refused.
    EXPECT_EQ(S_OK, apo->Reset());
    UINT32 channels = 7;
    EXPECT_EQ(APOERR_NOT_INITIALIZED, apo->GetInputChannelCount(&channels));
    // The missing initialization is reported ahead of the null pointer, so this is not E_POINTER
    // as in the queries above.
    EXPECT_EQ(APOERR_NOT_INITIALIZED, apo->GetInputChannelCount(nullptr));
}

TEST(ApoQueries, FrameCountsPassThrough) {
    ComRef<IAudioProcessingObject> apo = CreateEffect();
    ASSERT_TRUE(apo);
    ComRef<IAudioProcessingObjectRT> rt;
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectRT, VoidSlot(rt)));
    // Both ends of the range are included: a count that was offset, scaled or clamped would differ
    // at one of them. No Initialize is needed first.
    for (UINT32 frames : {0u, 1u, 480u, 0xFFFFFFFFu}) {
        EXPECT_EQ(frames, rt->CalcInputFrames(frames));
        EXPECT_EQ(frames, rt->CalcOutputFrames(frames));
    }
}
