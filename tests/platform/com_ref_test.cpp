/*
 * Checks how many references a ComRef takes and gives back, using a plain counter in place of a
 * COM object. A Counted object starts with one reference, and inner scopes end the wrappers so
 * that the count afterwards shows what their destruction released.
 */
#include "platform/com_ref.h"

#include <gtest/gtest.h>

namespace {

// Counts what is taken and given back, as a COM object's reference count does.
struct Counted {
    int refs = 1;
    void AddRef() { ++refs; }
    void Release() { --refs; }
};

TEST(ComRefTest, TakesOverAnOwnedReferenceAndReleasesItOnce) {
    Counted object;
    {
        ComRef<Counted> ref(&object);
        ComRef<Counted> moved(std::move(ref));
        EXPECT_FALSE(ref);
        EXPECT_EQ(moved.get(), &object);
        // Neither step changes the count: construction adopts the existing reference and the move
        // passes it on.
        EXPECT_EQ(object.refs, 1);
    }
    EXPECT_EQ(object.refs, 0);
}

TEST(ComRefTest, BorrowKeepsAReferenceOfItsOwn) {
    Counted object;
    {
        ComRef<Counted> ref = ComRef<Counted>::Borrow(&object);
        EXPECT_EQ(ref.get(), &object);
        EXPECT_EQ(object.refs, 2);
    }
    EXPECT_EQ(object.refs, 1);
    EXPECT_TRUE(ComRef<Counted>::Borrow(nullptr) == nullptr);
}

TEST(ComRefTest, OutDropsWhatIsHeldBeforeHandingOutTheSlot) {
    Counted first, second;
    ComRef<Counted> ref(&first);
    *ref.Out() = &second;
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(ref.get(), &second);
}

}  // namespace
