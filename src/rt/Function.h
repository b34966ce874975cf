// Function values: callable with any number of values, with identity, so that listener lists can
// remove "the same operation of the same object". Callback<Sig> is the typed face C++ code uses.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "rt/Value.h"

namespace rt {

class Function : public Object {
public:
    Type valueType() const override { return Type::Function; }
    String toString() const override { return String("#function"); }
    // Calls with any number of arguments; missing ones read as null, extra ones are ignored.
    virtual Value call(std::span<const Value> args) = 0;
    // Identity by default; bound methods are equal when object and method are.
    virtual bool equals(const Function& o) const { return this == &o; }

    // The interpreter that runs it when it is a function of a script, null otherwise: what tells
    // an interpreter's own functions apart without asking for the type.
    const void* scriptOwner() const noexcept { return scriptOwner_; }

    Value operator()() { return call({}); }
    template <class... A>
    Value operator()(const A&... a) {
        Value args[] = {toValue(a)...};
        return call(args);
    }

protected:
    const void* scriptOwner_ = nullptr;
};

bool sameFunction(const Function* a, const Function* b);

namespace detail {

template <class T>
T argAt(std::span<const Value> args, size_t i) {
    static const Value none;
    return fromValue<T>(i < args.size() ? args[i] : none);
}

template <class R, class... A, class F, size_t... I>
Value invokeWith(F& f, std::span<const Value> args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        f(argAt<std::decay_t<A>>(args, I)...);
        return Value();
    } else {
        return toValue(f(argAt<std::decay_t<A>>(args, I)...));
    }
}

template <class Sig>
struct SigOf;
template <class R, class... A>
struct SigOf<R(A...)> {
    template <class F>
    static Value invoke(F& f, std::span<const Value> args) {
        return invokeWith<R, A...>(f, args, std::index_sequence_for<A...>{});
    }
};

// Signature of a lambda's call operator.
template <class F>
struct LambdaSig : LambdaSig<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct LambdaSig<R (C::*)(A...) const> {
    using type = R(A...);
};
template <class C, class R, class... A>
struct LambdaSig<R (C::*)(A...)> {
    using type = R(A...);
};
template <class R, class... A>
struct LambdaSig<R (*)(A...)> {
    using type = R(A...);
};

}  // namespace detail

// A function made from a C++ callable; its arguments convert from values by the dynamic rules.
template <class F, class Sig>
class NativeFunction : public Function {
public:
    explicit NativeFunction(F f) : f_(std::move(f)) {}
    Value call(std::span<const Value> args) override { return detail::SigOf<Sig>::invoke(f_, args); }

private:
    F f_;
};

// A function that takes the raw argument list.
class VarArgsFunction : public Function {};

template <class F>
class VarArgsOf : public VarArgsFunction {
public:
    explicit VarArgsOf(F f) : f_(std::move(f)) {}
    Value call(std::span<const Value> args) override { return f_(args); }

private:
    F f_;
};

template <class F>
Ref<Function> fn(F f) {
    using Sig = typename detail::LambdaSig<F>::type;
    return Ref<Function>(new NativeFunction<F, Sig>(std::move(f)));
}
// f is called with the raw argument list: Value(std::span<const Value>).
template <class F>
Ref<Function> varargs(F f) {
    return Ref<Function>(new VarArgsOf<F>(std::move(f)));
}

namespace detail {
// Calls a member function with converted arguments, without allocating.
template <class T, class R, class C, class... A>
Value callMethod(T* obj, R (C::*m)(A...), std::span<const Value> args) {
    auto f = [obj, m](A... a) -> R { return (obj->*m)(std::forward<A>(a)...); };
    return SigOf<R(A...)>::invoke(f, args);
}
template <class T, class R, class C, class... A>
Value callMethod(T* obj, R (C::*m)(A...) const, std::span<const Value> args) {
    auto f = [obj, m](A... a) -> R { return (obj->*m)(std::forward<A>(a)...); };
    return SigOf<R(A...)>::invoke(f, args);
}
}  // namespace detail

// A method bound to its object; two bindings of the same method to the same object are equal.
// The object is held strongly, as a closure over it would be.
template <class T, class M>
class BoundMethod : public Function {
public:
    BoundMethod(T* obj, M m) : obj_(obj), m_(m) {}
    Value call(std::span<const Value> args) override { return detail::callMethod(obj_.get(), m_, args); }
    bool equals(const Function& o) const override {
        auto* b = dynamic_cast<const BoundMethod*>(&o);
        return b && b->obj_.get() == obj_.get() && b->m_ == m_;
    }

private:
    Ref<T> obj_;
    M m_;
};

template <class T, class M>
Ref<Function> bind(T* obj, M method) {
    return Ref<Function>(new BoundMethod<T, M>(obj, method));
}
template <class T, class M>
Ref<Function> bind(const Ref<T>& obj, M method) {
    return bind(obj.get(), method);
}

template <>
struct Conv<Ref<Function>> {
    static Value to(const Ref<Function>& f) { return Value(f); }
    static Ref<Function> from(const Value& v);
};

// A nullable typed callback over a function value: C++ code calls it with typed arguments, scripts
// can store their closures in it, and it compares by the function's equality.
template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    Callback(Ref<Function> f) : f_(std::move(f)) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, Callback> &&
                                                !std::is_convertible_v<F, Ref<Function>>>>
    Callback(F f) : f_(new NativeFunction<F, R(A...)>(std::move(f))) {}

    explicit operator bool() const noexcept { return bool(f_); }
    bool isNull() const noexcept { return !f_; }
    const Ref<Function>& function() const noexcept { return f_; }

    R operator()(A... a) const {
        if (!f_) throwNullAccess();
        Value args[sizeof...(A) + 1] = {toValue(a)...};
        Value r = f_->call(std::span<const Value>(args, sizeof...(A)));
        if constexpr (!std::is_void_v<R>) return fromValue<R>(r);
    }
    bool operator==(const Callback& o) const { return sameFunction(f_.get(), o.f_.get()); }

private:
    Ref<Function> f_;
};

template <class Sig>
struct Conv<Callback<Sig>> {
    static Value to(const Callback<Sig>& c) { return Value(c.function()); }
    static Callback<Sig> from(const Value& v) { return Callback<Sig>(Conv<Ref<Function>>::from(v)); }
};

}  // namespace rt
