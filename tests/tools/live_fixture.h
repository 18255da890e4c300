// apo-host on live ALSA devices that are files: a test HOME whose .asoundrc makes ALSA's default
// capture read a file through the `file` plugin over the null device, and its default playback
// write one, unwrapped by `plug`, which would lose data.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"

class LiveRun : public HostRun {
protected:
    void SetUp() override;
    void TearDown() override;

    // The capture PCMs read in.raw: "default" and "filecap" as float, "intcap" as 32-bit integers,
    // its slave being the linear plugin, which refuses float; "fifocap" reads the FIFO in.fifo.
    // "playonly" has no capture. Playback of "default" writes out.raw, of "fifoout" the FIFO
    // out.fifo.
    std::string InFile() const { return out_ / "in.raw"; }
    std::string RenderedFile() const { return out_ / "out.raw"; }
    // The README's own .asoundrc for a capture without a sound device, its files these two.
    void UseReadmeRecipe();

    TempFolder home_;

private:
    std::string savedHome_;
};

template <typename T>
void WriteRaw(const std::string& path, const std::vector<T>& samples);
template <typename T>
std::vector<T> ReadRaw(const std::string& path);
// Samples in [-1, 1) of every sign and size, a denormal and a negative zero among them.
std::vector<float> TestSignal(size_t samples);
// Once a thread of `pid` sleeps in the kernel's `wait` (its wchan: "wait_for_partner" for a
// FIFO's open, "anon_pipe_read" and "anon_pipe_write" for a stalled FIFO); false when it ended or
// after about 20 s.
bool AwaitBlockedIn(pid_t pid, const std::string& wait);
