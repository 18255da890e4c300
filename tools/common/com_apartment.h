// The calling thread inside a COM apartment for as long as the object lives: entered on
// construction, left on destruction, so that no failure between the two skips the leaving.
#pragma once

class ComApartment {
public:
    // Multithreaded, as the audio engine's threads; single-threaded for a thread with windows.
    enum class Kind { Multithreaded, SingleThreaded };

    // ToolError when the thread cannot enter it (it is in an apartment of the other kind, say).
    explicit ComApartment(Kind kind = Kind::Multithreaded);
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();
};
