// What the platform tests share: a clean layer per test, threads of the layer's CreateThread and
// the calling thread's counts.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/controls.h"

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { layer::Reset(); }
    void TearDown() override { layer::Reset(); }
};

// Runs `body` on a thread of CreateThread; what it returns is the thread's exit code.
HANDLE StartThread(std::function<DWORD()> body);

// Waits for the thread without a time-out, closes its handle and gives its exit code.
DWORD JoinThread(HANDLE thread);

// What the calling thread counted since `before`.
layer::CallCounts CountsSince(const layer::CallCounts& before);

// What `work` counts on the calling thread.
layer::CallCounts CountsOf(const std::function<void()>& work);
