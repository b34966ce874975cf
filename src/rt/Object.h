// The base of every shared object, its intrusive handle Ref<T>, and two-phase creation.
// Counts are not atomic: everything runs on the game thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/SmallBlocks.h"
#include "rt/String.h"

#define QV_CAT_(a, b) a##b
#define QV_CAT(a, b) QV_CAT_(a, b)

namespace rt {

class ClassInfo;
class Value;

// What a Value holding this object is; most objects are class instances.
enum class Type : uint8_t {
    Null,
    Bool,
    Int,
    Float,
    String,
    Array,
    Anon,
    Instance,
    Class,
    Enum,
    EnumValue,
    Function,
    StringMap,
    IntMap,
    ObjectMap,
    EnumMap,
    Bytes,
};

[[noreturn]] void throwNullAccess();

class Object {
public:
    // The registered class a QV_CLASS declaration sees as its nearest base (see rt/ClassDecl.h).
    using QvSelf = Object;

    Object() noexcept {
        ++liveObjects_;
        if (tracking_) track(this);
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() {
        --liveObjects_;
        if (tracking_) untrack(this);
        if (listedAt_) leaveContainers(this);
    }

    // Small objects live in blocks kept by size (rt/SmallBlocks.h); the size a delete is given
    // is the object's own, its destructor being virtual.
    static void* operator new(std::size_t n) { return small_blocks::take(n); }
    static void operator delete(void* p, std::size_t n) noexcept { small_blocks::give(p, n); }
    static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
    static void* operator new(std::size_t, void* at) noexcept { return at; }
    static void operator delete(void*, void*) noexcept {}

    void retain() noexcept { ++refs_; }
    void release() noexcept {
        if (--refs_ == 0) delete this;
    }
    int32_t refCount() const noexcept { return refs_; }

    // The class record of a registered class; null for runtime containers and unregistered classes.
    virtual ClassInfo* getClass() const { return nullptr; }
    virtual Type valueType() const { return Type::Instance; }
    // The text form; the default is the class name.
    virtual String toString() const;

    // Objects alive now: tests compare it before and after to prove that nothing leaked.
    static long liveObjects() noexcept { return liveObjects_; }
    // While tracking is on, every object created since it was turned on is listed, so that a test
    // whose count differs can tell which kinds of object make the difference. Off by default.
    static void setTracking(bool on);
    static std::vector<const Object*> tracked();

private:
    friend class Containers;
    static void track(const Object* o);
    static void untrack(const Object* o);
    static void leaveContainers(Object* o) noexcept;  // in rt/Containers.cpp

    int32_t refs_ = 0;
    // Place + 1 in rt::Containers' table of the script's containers; 0 when not listed. It sits in
    // what would be padding after the count.
    uint32_t listedAt_ = 0;
    static inline long liveObjects_ = 0;
    static inline bool tracking_ = false;
};

// An owning handle. The first Ref adopts a new object; dereferencing null raises the runtime's
// catchable null-access error instead of crashing.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : p_(p) {
        // Qualified: a class may have operations of its own named retain or release.
        if (p_) p_->Object::retain();
    }
    Ref(const Ref& o) noexcept : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(o.detach()) {}
    ~Ref() {
        if (p_) p_->Object::release();
    }

    Ref& operator=(const Ref& o) noexcept {
        Ref(o).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        Ref().swap(*this);
        return *this;
    }

    T* operator->() const {
        if (!p_) throwNullAccess();
        return p_;
    }
    T& operator*() const {
        if (!p_) throwNullAccess();
        return *p_;
    }
    T* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool isNull() const noexcept { return p_ == nullptr; }

    // The same object seen as U, or null when it is not one.
    template <class U>
    Ref<U> cast() const noexcept {
        return Ref<U>(dynamic_cast<U*>(p_));
    }

    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
    T* detach() noexcept {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

    template <class U>
    bool operator==(const Ref<U>& o) const noexcept {
        return static_cast<const void*>(p_) == static_cast<const void*>(o.get());
    }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }
    bool operator==(const T* o) const noexcept { return p_ == o; }

private:
    T* p_ = nullptr;
};

// Two-phase creation. The C++ constructor only zeroes fields; the class's own constructor body is
// `construct(...)`, run once the object exists, so that virtual calls made from it reach the most
// derived overrides. A class without `construct` is created as it is.
template <class T, class... A>
Ref<T> create(A&&... args) {
    Ref<T> r(new T());
    if constexpr (requires(T& t) { t.construct(std::forward<A>(args)...); }) {
        r->construct(std::forward<A>(args)...);
    } else {
        static_assert(sizeof...(A) == 0, "this class has no construct() for these arguments");
    }
    return r;
}

// Allocation without the constructor body: every field zero, false or null.
template <class T>
Ref<T> createEmpty() {
    return Ref<T>(new T());
}

// A shared, mutable cell: how closures share a captured variable by reference.
template <class T>
class Cell : public Object {
public:
    T value{};
};

}  // namespace rt

// std::hash comes with <string_view> (through rt/String.h).
template <class T>
struct std::hash<rt::Ref<T>> {
    size_t operator()(const rt::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.get()); }
};
