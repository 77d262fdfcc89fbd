// A screen's claim on one of the global registry pointers (the panel or hint hand that callbacks
// reach through a global): set on attach, cleared when the claim ends, but only if the global
// still points at this screen's object — a newer screen (a replay, the next picture) is built
// before the old one goes and may already have taken the global over.
#pragma once

namespace game {

template <class T>
class RegistryPointer {
public:
    RegistryPointer() = default;
    RegistryPointer(const RegistryPointer&) = delete;
    RegistryPointer& operator=(const RegistryPointer&) = delete;
    ~RegistryPointer() { release(); }

    // Points `global` at `object` (null allowed: a part that failed to build is simply absent).
    void attach(T*& global, T* object) {
        release();
        global_ = &global;
        object_ = object;
        global = object;
    }
    void release() {
        if (global_ && *global_ == object_) *global_ = nullptr;
        global_ = nullptr;
        object_ = nullptr;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T** global_ = nullptr;
    T* object_ = nullptr;
};

} // namespace game
