// A small callable that never allocates: a plain function and up to 16 bytes of trivially
// copyable state it reads (a member pointer, an object pointer, a captureless or pointer-capturing
// lambda). The class records hold one per member, so that registering a member instantiates one
// small function shared by every member of the same type, instead of a general callable's
// machinery per member; and headers that hold callables need not include <functional>.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace rt {

[[noreturn]] void throwNullAccess();

template <class Sig>
class Thunk;

template <class R, class... A>
class Thunk<R(A...)> {
public:
    // The function receives the state first, then the call's arguments.
    using Invoke = R (*)(const void* state, A... args);
    static constexpr size_t kStateSize = 16;

    Thunk() noexcept = default;
    Thunk(std::nullptr_t) noexcept {}
    // A function and the state it reads (copied in).
    template <class S>
    Thunk(Invoke f, const S& state) noexcept : f_(f) {
        static_assert(fits<S>(), "Thunk: the state must be trivially copyable and at most 16 bytes");
        ::new (static_cast<void*>(state_)) S(state);
    }
    // A callable object of small, trivially copyable state (a lambda capturing pointers).
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Thunk> &&
                                                std::is_invocable_r_v<R, const F&, A...>>>
    Thunk(F f) noexcept : f_(&callObject<F>) {
        static_assert(fits<F>(), "Thunk: the callable must be trivially copyable and at most 16 bytes");
        ::new (static_cast<void*>(state_)) F(f);
    }

    // Calling an empty thunk raises the null-access error.
    R operator()(A... args) const {
        if (!f_) throwNullAccess();
        return f_(state_, std::forward<A>(args)...);
    }
    explicit operator bool() const noexcept { return f_ != nullptr; }

private:
    template <class S>
    static constexpr bool fits() {
        return std::is_trivially_copyable_v<S> && sizeof(S) <= kStateSize && alignof(S) <= alignof(void*);
    }
    template <class F>
    static R callObject(const void* state, A... args) {
        return (*static_cast<const F*>(state))(std::forward<A>(args)...);
    }

    Invoke f_ = nullptr;
    alignas(void*) unsigned char state_[kStateSize] = {};
};

}  // namespace rt
