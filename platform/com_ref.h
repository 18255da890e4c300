// An owning COM reference: releases what it holds, exactly once. The one way product code, tools
// and tests keep an interface. Needs nothing but AddRef and Release methods of T.
#pragma once

#include <cstddef>
#include <utility>

// The accessors run on the real-time path, whose code must stay in the module's resident section
// in every build type: an unoptimised build would otherwise call them as functions elsewhere.
#define COM_REF_INLINE [[gnu::always_inline]] inline

template <typename T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already owns.
    explicit ComRef(T* owned) : p_(owned) {}
    // Keeps a reference of its own to an interface the caller only lends.
    static ComRef Borrow(T* lent) {
        if (lent) lent->AddRef();
        return ComRef(lent);
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            Reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~ComRef() { Reset(); }

    COM_REF_INLINE T* get() const { return p_; }
    COM_REF_INLINE T* operator->() const { return p_; }
    COM_REF_INLINE explicit operator bool() const { return p_ != nullptr; }
    COM_REF_INLINE bool operator==(std::nullptr_t) const { return p_ == nullptr; }
    // For out-parameters: drops what is held and hands out the slot.
    T** Out() {
        Reset();
        return &p_;
    }
    void Reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};
