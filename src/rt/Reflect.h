// The registration machinery: what a registering source file uses to declare a class's members
// (QV_REFLECT), an interface's record and an enumeration's record. Only source files that register
// include it; headers use rt/ClassDecl.h.
#pragma once

#include <initializer_list>
#include <span>
#include <tuple>

#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Function.h"

namespace rt {

namespace detail {

// True when the enumerators come as 0, 1, 2, ...
template <class E>
constexpr bool listsInOrder(std::initializer_list<E> list) {
    int i = 0;
    for (E e : list)
        if (int(e) != i++) return false;
    return true;
}

std::vector<void (*)()>& registrars();
struct Registrar {
    explicit Registrar(void (*f)()) { registrars().push_back(f); }
};

template <class T>
ClassInfo* superRecord() {
    using S = typename T::Super;
    if constexpr (std::is_same_v<S, Object>) {
        return nullptr;
    } else {
        return &S::staticClass();
    }
}

// The accessors a ClassBuilder stores: one function per class and member type, reading the member
// pointer from the thunk's state (so that two fields of the same type share one function).
template <class T, class F>
Value readField(const void* member, Object* o) {
    return toValue(static_cast<T*>(o)->**static_cast<F T::* const*>(member));
}
template <class T, class F>
void writeField(const void* member, Object* o, const Value& v) {
    static_cast<T*>(o)->**static_cast<F T::* const*>(member) = fromValue<F>(v);
}
template <class T, class M>
Value callMember(const void* method, Object* o, std::span<const Value> args) {
    return callMethod(static_cast<T*>(o), *static_cast<const M*>(method), args);
}
template <class F>
Value readStatic(const void* var) {
    return toValue(**static_cast<F* const*>(var));
}
template <class F>
void writeStatic(const void* var, const Value& v) {
    **static_cast<F* const*>(var) = fromValue<F>(v);
}
Value readFunction(const void* f);
String accessorName(const char* prefix, const char* name);

}  // namespace detail

// Declares what a class exposes, inside its QV_REFLECT block.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& c) : c_(c) {}

    template <class F>
    ClassBuilder& field(const char* name, F T::*member) {
        c_.addField({String(name), {&detail::readField<T, F>, member}, {&detail::writeField<T, F>, member}});
        return *this;
    }
    template <class M>
    ClassBuilder& method(const char* name, M m) {
        return method(String(name), m);
    }
    // A property: reading `name` calls the getter, writing it calls the setter. They are the
    // methods get_<name> and set_<name>, which scripts may also call by those names.
    template <class G, class S>
    ClassBuilder& property(const char* name, G getter, S setter) {
        property(name, getter);
        return method(detail::accessorName("set_", name), setter);
    }
    template <class G>
    ClassBuilder& property(const char* name, G getter) {
        return method(detail::accessorName("get_", name), getter);
    }
    template <class F>
    ClassBuilder& staticField(const char* name, F* var) {
        c_.addStatic({String(name), {&detail::readStatic<F>, var}, {&detail::writeStatic<F>, var}});
        return *this;
    }
    template <class F>
    ClassBuilder& staticMethod(const char* name, F* f) {
        // The function value lives as long as the record: for the whole run.
        Function* fv = fn(f).detach();
        c_.addStatic({String(name), {&detail::readFunction, fv}, nullptr});
        return *this;
    }
    // The constructor that createInstance runs; its arguments convert by the dynamic rules. When
    // fewer arguments are given, construct() runs with just those, so its C++ default arguments
    // apply; where it has none for them, the missing ones read as null.
    template <class... A>
    ClassBuilder& constructor() {
        c_.setFactories(
            [](std::span<const Value> args) -> Ref<Object> {
                Ref<T> o(new T());
                constexpr size_t N = sizeof...(A);
                size_t given = args.size() < N ? args.size() : N;
                bool done = [&]<size_t... K>(std::index_sequence<K...>) {
                    return ((K == given && constructFirst<K, std::tuple<A...>>(o.get(), args)) || ...);
                }(std::make_index_sequence<N + 1>{});
                if (!done) constructFirst<N, std::tuple<A...>>(o.get(), args);
                return o;
            },
            [] { return Ref<Object>(new T()); });
        return *this;
    }
    // The class declares the interface I (registered with QV_INTERFACE).
    template <class I>
    ClassBuilder& implements() {
        I::staticClass().addImplementer(&c_);
        return *this;
    }
    ClassInfo& record() { return c_; }

private:
    template <class M>
    ClassBuilder& method(const String& name, M m) {
        c_.addMethod({name, {&detail::callMember<T, M>, m}, {}});
        return *this;
    }
    // Runs construct() with the first K arguments of the list A; false when it takes no such call.
    template <size_t K, class Tuple>
    static bool constructFirst(T* o, std::span<const Value> args) {
        return [&]<size_t... I>(std::index_sequence<I...>) {
            if constexpr (requires { o->construct(std::declval<std::decay_t<std::tuple_element_t<I, Tuple>>>()...); }) {
                o->construct(detail::argAt<std::decay_t<std::tuple_element_t<I, Tuple>>>(args, I)...);
                return true;
            } else {
                return false;
            }
        }(std::make_index_sequence<K>{});
    }
    ClassInfo& c_;
};

ClassInfo* makeClassRecord(const char* name, ClassInfo* super, bool isInterface);

}  // namespace rt

// In the class's source file, followed by a block that uses `b` (a ClassBuilder<Type>).
#define QV_REFLECT(Type, Name) QV_REFLECT_(Type, Name, QV_CAT(qv_bind_, __COUNTER__))
#define QV_REFLECT_(Type, Name, Bind)                                                              \
    static void Bind(::rt::ClassBuilder<Type>& b);                                                \
    ::rt::ClassInfo& Type::staticClass() {                                                         \
        static ::rt::ClassInfo* c = [] {                                                           \
            auto* r = ::rt::makeClassRecord(Name, ::rt::detail::superRecord<Type>(), false);       \
            ::rt::ClassBuilder<Type> builder(*r);                                                  \
            Bind(builder);                                                                         \
            return r;                                                                              \
        }();                                                                                       \
        return *c;                                                                                 \
    }                                                                                              \
    static const ::rt::detail::Registrar QV_CAT(Bind, _reg){[] { (void)Type::staticClass(); }}; \
    static void Bind([[maybe_unused]] ::rt::ClassBuilder<Type>& b)

#define QV_REFLECT_INTERFACE(Type, Name)                                                            \
    ::rt::ClassInfo& Type::staticClass() {                                                          \
        static ::rt::ClassInfo* c = ::rt::makeClassRecord(Name, nullptr, true);                     \
        return *c;                                                                                  \
    }                                                                                               \
    static const ::rt::detail::Registrar QV_CAT(qv_ireg_, __COUNTER__){[] { (void)Type::staticClass(); }}

// Registers the record of a plain C++ enumeration whose constructors carry no parameters: its
// enumerators, every one in the C++ order, which also give the constructor names. A list that
// skips, repeats or reorders an enumerator fails to compile.
#define QV_ENUM_IMPL(E, Name, ...)                                                                  \
    ::rt::EnumInfo& rt::EnumLink<E>::info() {                                                      \
        static ::rt::EnumInfo* e = [] {                                                            \
            using enum E;                                                                          \
            static_assert(::rt::detail::listsInOrder<E>({__VA_ARGS__}),                            \
                          "QV_ENUM_IMPL: list every enumerator of " #E ", in order");              \
            return ::rt::makeEnumRecord(Name, #__VA_ARGS__);                                       \
        }();                                                                                       \
        return *e;                                                                                 \
    }                                                                                              \
    static const ::rt::detail::Registrar QV_CAT(qv_ereg_, __COUNTER__){[] { (void)::rt::EnumLink<E>::info(); }}

namespace rt {
// An enumeration record from "A,B,C" (no parameters) or a constructor list; registered by name.
EnumInfo* makeEnumRecord(const char* name, const char* ctorNames);
EnumInfo* makeEnumRecord(const char* name, std::vector<EnumInfo::Ctor> ctors);
}  // namespace rt
