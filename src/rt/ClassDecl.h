// What a header needs to declare a registered class, interface or enumeration: the in-class
// macros and nothing of the registration machinery (that is rt/Reflect.h, included only by the
// source files that register; the records and dynamic lookups are rt/Class.h).
#pragma once

#include <type_traits>

#include "rt/Object.h"

namespace rt {

class ClassInfo;
class EnumInfo;
template <class T>
class ClassBuilder;

// Specialised by QV_ENUM: static EnumInfo& info().
template <class E>
struct EnumLink;

}  // namespace rt

// Inside a registered class's body: its base class and record. The checks make a copied or
// forgotten declaration fail to compile: the class named must be the class being declared, and
// the base named must be its nearest registered base (which itself declares QV_CLASS). A class
// that forgets QV_CLASS altogether cannot define its record with QV_REFLECT.
#define QV_CLASS(Type, Base)                                                                       \
public:                                                                                            \
    static_assert(std::is_same_v<typename Type::QvSelf, Base>,                                     \
                  "QV_CLASS: the base named is not the nearest registered base of " #Type);        \
    using QvSelf = Type;                                                                           \
    using Super = Base;                                                                            \
    static ::rt::ClassInfo& staticClass();                                                         \
    ::rt::ClassInfo* getClass() const override {                                                   \
        static_assert(std::is_same_v<std::remove_cvref_t<decltype(*this)>, Type>,                  \
                      "QV_CLASS: the class named is not the class being declared");                \
        return &staticClass();                                                                     \
    }                                                                                              \
                                                                                                   \
private:

// Inside an interface's body (interfaces do not derive from rt::Object).
#define QV_INTERFACE(Type)                 \
public:                                    \
    static ::rt::ClassInfo& staticClass(); \
                                           \
private:

// Links a plain C++ enumeration to its registered record; use at namespace scope in the header.
#define QV_ENUM(E)                                    \
    template <>                                       \
    struct rt::EnumLink<E> {                          \
        static ::rt::EnumInfo& info();                \
    };
