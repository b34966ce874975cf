// Class records and the name registry: every registered class and enumeration is found by its full
// dotted name ("h3d.mat.Texture", "State"). Each class declares what the dynamic side may reach
// (fields, methods, class-level fields, constructor) in one QV_REFLECT block in its own source file.
#pragma once

#include <functional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "rt/Array.h"
#include "rt/Enum.h"
#include "rt/Function.h"

namespace rt {

class ClassInfo : public Object {
public:
    struct Field {
        String name;
        std::function<Value(Object*)> get;
        std::function<void(Object*, const Value&)> set;  // converts by the dynamic rules
    };
    struct Method {
        String name;
        std::function<Value(Object*, std::span<const Value>)> call;
    };
    struct Static {
        String name;
        std::function<Value()> get;
        std::function<void(const Value&)> set;
    };

    ClassInfo(String name, ClassInfo* super, bool isInterface);
    Type valueType() const override { return Type::Class; }
    String toString() const override { return name_; }

    const String& name() const noexcept { return name_; }
    ClassInfo* super() const noexcept { return super_; }
    bool isInterface() const noexcept { return isInterface_; }
    // For an interface: the classes that declare it.
    const std::vector<ClassInfo*>& implementers() const noexcept { return implementers_; }

    // True when this class is c or derives from it; for an interface c, when this class or a base
    // is one of c's implementers.
    bool is(const ClassInfo* c) const noexcept;

    // Creation: with the constructor body run on the arguments, or without it (all fields zero).
    // Both are null for classes that cannot be created by name.
    Ref<Object> createInstance(std::span<const Value> args) const;
    Ref<Object> createEmptyInstance() const;
    bool canCreate() const noexcept { return bool(construct_); }

    // Own instance fields in declaration order (the base class's are on its record).
    const std::vector<Field>& fields() const noexcept { return fields_; }
    // A field of this class or a base, or null.
    const Field* findField(const String& name) const;
    const Method* findMethod(const String& name) const;
    const Static* findStatic(const String& name) const;
    const std::vector<Method>& methods() const noexcept { return methods_; }

    // Class-level fields by name, walking to the base class when this one lacks it; reading a
    // missing one gives null, writing one fails.
    Value getStatic(const String& name) const;
    void setStatic(const String& name, const Value& v) const;

    // Registration side (used by ClassBuilder).
    void addField(Field f) { fields_.push_back(std::move(f)); }
    void addMethod(Method m) { methods_.push_back(std::move(m)); }
    void addStatic(Static s) { statics_.push_back(std::move(s)); }
    void addImplementer(ClassInfo* c) { implementers_.push_back(c); }
    void setFactories(std::function<Ref<Object>(std::span<const Value>)> construct,
                      std::function<Ref<Object>()> empty) {
        construct_ = std::move(construct);
        empty_ = std::move(empty);
    }

private:
    String name_;
    ClassInfo* super_;
    bool isInterface_;
    std::vector<ClassInfo*> implementers_;
    std::vector<Field> fields_;
    std::vector<Method> methods_;
    std::vector<Static> statics_;
    std::function<Ref<Object>(std::span<const Value>)> construct_;
    std::function<Ref<Object>()> empty_;
};

// The name registry. Records are created once and live for the whole run.
namespace Registry {
// Registers every class and enumeration declared anywhere in the program (idempotent).
void registerAll();
void add(ClassInfo* c);
void add(EnumInfo* e);
// Records for the built-in value types: "Float", "Int", "Bool", "Dynamic", "Array".
ClassInfo* builtin(const char* name);
ClassInfo* resolveClass(const String& name);
EnumInfo* resolveEnum(const String& name);
size_t classCount();
size_t enumCount();
}  // namespace Registry

// The runtime's reflection operations, named as the rest of the system calls them.
ClassInfo* resolveClass(const String& name);
EnumInfo* resolveEnum(const String& name);
ClassInfo* getClass(const Value& v);
ClassInfo* getSuperClass(const ClassInfo* c);
Ref<Object> createInstance(const ClassInfo* c, std::span<const Value> args);
Ref<Object> createEmptyInstance(const ClassInfo* c);
Value createEnum(const EnumInfo* e, const String& ctor, std::span<const Value> params = {});
Value createEnumIndex(const EnumInfo* e, int index, std::span<const Value> params = {});
std::vector<String> getEnumConstructs(const EnumInfo* e);
std::vector<Ref<EnumValue>> allEnums(const EnumInfo* e);
// The type test: classes by derivation, interfaces through their implementer lists.
bool isOfType(const Value& v, const ClassInfo* c);

// Fields by name. Raw access reads and writes the field itself; the property form follows the
// accessor rule: reading f calls get_f when the class has it, writing calls set_f.
// Anonymous objects answer with their own fields; a missing field reads as null.
Value getField(const Value& o, const String& name);
// False when the object has no such field (anonymous objects always accept).
bool setField(const Value& o, const String& name, const Value& v);
Value getProperty(const Value& o, const String& name);
bool setProperty(const Value& o, const String& name, const Value& v);
// A method of a class instance as a function value bound to it, or null.
Ref<Function> getMethod(const Value& o, const String& name);

namespace detail {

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

}  // namespace detail

// Declares what a class exposes, inside its QV_REFLECT block.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& c) : c_(c) {}

    template <class F>
    ClassBuilder& field(const char* name, F T::*member) {
        c_.addField({String(name), [member](Object* o) { return toValue(static_cast<T*>(o)->*member); },
                     [member](Object* o, const Value& v) { static_cast<T*>(o)->*member = fromValue<F>(v); }});
        return *this;
    }
    template <class M>
    ClassBuilder& method(const char* name, M m) {
        c_.addMethod({String(name), [m](Object* o, std::span<const Value> args) {
                          return detail::callMethod(static_cast<T*>(o), m, args);
                      }});
        return *this;
    }
    template <class F>
    ClassBuilder& staticField(const char* name, F* var) {
        c_.addStatic({String(name), [var] { return toValue(*var); }, [var](const Value& v) { *var = fromValue<F>(v); }});
        return *this;
    }
    template <class F>
    ClassBuilder& staticMethod(const char* name, F* f) {
        Ref<Function> fv = fn(f);
        c_.addStatic({String(name), [fv] { return Value(fv); }, nullptr});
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

// Inside a registered class's body: its base class and record.
#define QV_CLASS(Type, Base)                                        \
public:                                                             \
    using Super = Base;                                             \
    static ::rt::ClassInfo& staticClass();                          \
    ::rt::ClassInfo* getClass() const override { return &staticClass(); } \
                                                                    \
private:

// Inside an interface's body (interfaces do not derive from rt::Object).
#define QV_INTERFACE(Type)                 \
public:                                    \
    static ::rt::ClassInfo& staticClass(); \
                                           \
private:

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

// Links a plain C++ enumeration to its registered record; use at namespace scope in the header.
#define QV_ENUM(E)                                    \
    template <>                                       \
    struct rt::EnumLink<E> {                          \
        static ::rt::EnumInfo& info();                \
    };

// Registers the record of a plain C++ enumeration whose constructors carry no parameters; the
// names list the constructors in the C++ order, separated by commas.
#define QV_ENUM_IMPL(E, Name, CtorNames)                                                           \
    ::rt::EnumInfo& rt::EnumLink<E>::info() {                                                      \
        static ::rt::EnumInfo* e = ::rt::makeEnumRecord(Name, CtorNames);                          \
        return *e;                                                                                 \
    }                                                                                              \
    static const ::rt::detail::Registrar QV_CAT(qv_ereg_, __COUNTER__){[] { (void)::rt::EnumLink<E>::info(); }}

namespace rt {
// An enumeration record from "A,B,C" (no parameters) or a constructor list; registered by name.
EnumInfo* makeEnumRecord(const char* name, const char* ctorNames);
EnumInfo* makeEnumRecord(const char* name, std::vector<EnumInfo::Ctor> ctors);
}  // namespace rt
