// Intrusive reference counting for nodes and actions, with an autorelease pool drained at the end
// of every frame. A parent holds a reference to each child; game code holds plain pointers.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace zel {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refCount_; }
    void release();
    // Gives up one reference at the end of the current frame instead of now. Objects made by
    // `create()` start with one reference that is autoreleased, so an object nobody keeps is
    // freed after the frame, and an object removed inside its own callback lives until then.
    Ref* autorelease();
    std::uint32_t getReferenceCount() const { return refCount_; }

protected:
    Ref();
    virtual ~Ref();

private:
    std::uint32_t refCount_ = 1;
};

// An owning handle: retains on copy, releases on destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    ~RefPtr() { if (p_) p_->release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* r) { objects_.push_back(r); }
    // Releases everything added so far; objects released to zero are destroyed here.
    void drain();
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// Counts live objects, so tests can prove that nothing leaks or outlives its frame.
std::int64_t liveRefCount();

} // namespace zel
