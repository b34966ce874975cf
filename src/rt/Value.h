// The one dynamic value of the system, used only at the dynamic seams: scripts, the tagged text
// serialization, database rows, settings. Ints (32-bit, wrapping) and floats stay distinct kinds.
#pragma once

#include <cstdint>

#include "rt/Object.h"

namespace rt {

class Value {
public:
    Value() noexcept : type_(Type::Null) {}
    Value(std::nullptr_t) noexcept : type_(Type::Null) {}
    // The whole word is written, so that a copy reading it right after does not stall.
    Value(bool b) noexcept : type_(Type::Bool) { u_.raw = b ? 1 : 0; }
    Value(int32_t i) noexcept : type_(Type::Int) { u_.raw = uint32_t(i); }
    Value(double f) noexcept : type_(Type::Float) { u_.f = f; }
    Value(const String& s) noexcept;
    Value(String&& s) noexcept;
    Value(const char* utf8) : Value(String(utf8)) {}
    Value(const char16_t* units) : Value(String(units)) {}
    Value(Object* o) noexcept;
    template <class T>
    Value(const Ref<T>& r) noexcept : Value(static_cast<Object*>(r.get())) {}
    // No silent conversions from other pointers or integer widths.
    Value(const void*) = delete;
    Value(int64_t) = delete;
    Value(uint32_t) = delete;

    // A plain value (null, a boolean, an int or a float) from its kind and the bits of its member:
    // an int zero-extended, a float's bits, a boolean 0 or 1.
    static Value plain(Type t, uint64_t raw) noexcept {
        Value v;
        v.type_ = t;
        v.u_.raw = raw;
        return v;
    }

    // Copy, move and clear are inline for null, booleans, ints and floats (the common case in
    // scripts), copies and assignments for objects too; strings take the out-of-line paths.
    Value(const Value& o) noexcept : type_(o.type_) {
        if (type_ < Type::String) {
            u_.raw = o.u_.raw;
        } else if (type_ > Type::String) {
            u_.o = o.u_.o;
            u_.o->retain();
        } else {
            new (&u_.s) String(o.u_.s);
        }
    }
    Value(Value&& o) noexcept : type_(o.type_) {
        if (type_ == Type::String) {
            moveStringFrom(o);
        } else {
            u_.raw = o.u_.raw;
            o.type_ = Type::Null;
        }
    }
    // Objects are copied and moved in place too, past the first test that keeps plain values'
    // assignments as short as they were; the old object is released last, as its destructor may
    // drop what `o` lives in.
    Value& operator=(const Value& o) noexcept {
        if (type_ < Type::String && o.type_ < Type::String) {
            type_ = o.type_;
            u_.raw = o.u_.raw;
            return *this;
        }
        if (type_ != Type::String && o.type_ != Type::String) {
            if (o.type_ > Type::String) o.u_.o->retain();
            Object* old = type_ > Type::String ? u_.o : nullptr;
            type_ = o.type_;
            u_.raw = o.u_.raw;
            if (old) old->release();
            return *this;
        }
        return assignSlow(o);
    }
    // The same with a string over a string in line too, for the few places that copy strings
    // by the million (a variable given a field's or a map's text).
    void assignInline(const Value& o) noexcept {
        if (type_ == Type::String && o.type_ == Type::String) u_.s = o.u_.s;
        else *this = o;
    }
    Value& operator=(Value&& o) noexcept {
        if (type_ < Type::String && o.type_ != Type::String && this != &o) {
            type_ = o.type_;
            u_.raw = o.u_.raw;
            o.type_ = Type::Null;
            return *this;
        }
        if (type_ < Type::String && o.type_ == Type::String) {
            // A string into a plain value (an emptied slot, say): its buffer changes hands; the
            // moved-from string holds none, so it needs no destruction.
            new (&u_.s) String(std::move(o.u_.s));
            type_ = Type::String;
            o.type_ = Type::Null;
            return *this;
        }
        if (type_ != Type::String && o.type_ != Type::String && this != &o) {
            Object* old = type_ > Type::String ? u_.o : nullptr;
            type_ = o.type_;
            u_.raw = o.u_.raw;
            o.type_ = Type::Null;
            if (old) old->release();
            return *this;
        }
        return moveAssignSlow(std::move(o));
    }
    ~Value() {
        if (type_ >= Type::String) clearSlow();
    }

    Type type() const noexcept { return type_; }
    bool isNull() const noexcept { return type_ == Type::Null; }
    bool isBool() const noexcept { return type_ == Type::Bool; }
    bool isInt() const noexcept { return type_ == Type::Int; }
    bool isFloat() const noexcept { return type_ == Type::Float; }
    bool isNumber() const noexcept { return type_ == Type::Int || type_ == Type::Float; }
    bool isString() const noexcept { return type_ == Type::String; }
    bool isObject() const noexcept { return type_ > Type::String; }
    // Only the boolean true is true.
    bool isTrue() const noexcept { return type_ == Type::Bool && u_.b; }

    // Raw access for a known kind (callers test the kind first).
    bool asBool() const noexcept { return type_ == Type::Bool && u_.b; }
    int32_t asInt() const noexcept { return type_ == Type::Int ? u_.i : 0; }
    double asNumber() const noexcept { return type_ == Type::Int ? double(u_.i) : type_ == Type::Float ? u_.f : 0.0; }
    const String& asString() const noexcept { return type_ == Type::String ? u_.s : noString_; }
    Object* object() const noexcept { return isObject() ? u_.o : nullptr; }

    // Conversions of the dynamic rules: null gives 0, a boolean 0 or 1, a float is truncated toward
    // zero; anything else fails with "Can't cast %s to %s".
    int32_t toInt() const;
    double toFloat() const;

    // The object as a T, or null when it is not one.
    template <class T>
    Ref<T> as() const noexcept {
        return Ref<T>(dynamic_cast<T*>(object()));
    }

    // The text form: "null", "true", decimal ints, floats like "%.15g" ("NaN", "Infinity"),
    // enumeration values as Ctor(arg,arg), strings as themselves.
    String toString() const;
    std::string utf8() const;

    // Equality of the dynamic rules: numbers by value (1 == 1.0), strings by content, booleans,
    // null with null, every other value only with itself.
    bool equals(const Value& o) const noexcept;
    bool operator==(const Value& o) const noexcept { return equals(o); }
    // The same value: identity for objects, equal bits for primitives (an int is not a float).
    bool same(const Value& o) const noexcept;

    // The type name used in messages: "null", "Bool", "Int", "Float", "String", or the class or
    // enumeration name.
    String typeName() const;

    // Makes the value null, releasing what it held.
    void clear() noexcept {
        if (type_ >= Type::String) clearSlow();
        type_ = Type::Null;
    }
    // The same with an object's release in line, for the loops that drop values by the frame.
    void clearInline() noexcept {
        if (type_ > Type::String) {
            Object* o = u_.o;
            type_ = Type::Null;
            o->release();
        } else if (type_ == Type::String) {
            clearSlow();
        }
        type_ = Type::Null;
    }

private:
    void clearSlow() noexcept;
    static const String noString_;  // asString of what is no string
    void moveStringFrom(Value& o) noexcept;
    Value& assignSlow(const Value& o) noexcept;
    Value& moveAssignSlow(Value&& o) noexcept;
    Type type_;
    union U {
        bool b;
        int32_t i;
        double f;
        Object* o;
        uint64_t raw;  // the bits of any of the plain members, for copies
        String s;
        U() noexcept : o(nullptr) {}
        ~U() {}
    } u_;
};

// Float to int the way the runtime converts: truncation toward zero; NaN and values out of range
// give the lowest int, as the processor's conversion does.
inline int32_t truncToInt(double f) noexcept {
    if (!(f > -2147483649.0 && f < 2147483648.0)) return INT32_MIN;
    return int32_t(f);
}

// Text of a float as the system prints it.
String floatToString(double f);

// Conversions between C++ types and values, for reflection and callbacks. Specialised for the
// runtime's own types here and for enumerations and functions in their headers.
template <class T, class = void>
struct Conv;

template <>
struct Conv<Value> {
    static Value to(const Value& v) { return v; }
    static Value from(const Value& v) { return v; }
};
template <>
struct Conv<bool> {
    static Value to(bool b) { return Value(b); }
    static bool from(const Value& v);
};
template <>
struct Conv<int32_t> {
    static Value to(int32_t i) { return Value(i); }
    static int32_t from(const Value& v) { return v.toInt(); }
};
template <>
struct Conv<double> {
    static Value to(double f) { return Value(f); }
    static double from(const Value& v) { return v.toFloat(); }
};
template <>
struct Conv<float> {
    static Value to(float f) { return Value(double(f)); }
    static float from(const Value& v) { return float(v.toFloat()); }
};
template <>
struct Conv<String> {
    static Value to(const String& s) { return Value(s); }
    static String from(const Value& v);
};

[[noreturn]] void throwCastError(const Value& v, const char* target);
const char* classNameOf(const ClassInfo* c);

template <class T>
struct Conv<Ref<T>> {
    static Value to(const Ref<T>& r) { return Value(r); }
    static Ref<T> from(const Value& v) {
        if (v.isNull()) return nullptr;
        Ref<T> r = v.as<T>();
        if (!r) {
            if constexpr (requires { T::staticClass(); }) {
                throwCastError(v, classNameOf(&T::staticClass()));
            } else {
                throwCastError(v, "Object");
            }
        }
        return r;
    }
};

template <class T>
Value toValue(const T& x) {
    return Conv<std::decay_t<T>>::to(x);
}
template <class T>
T fromValue(const Value& v) {
    return Conv<std::decay_t<T>>::from(v);
}

}  // namespace rt
