// Enumerations: a record per enumeration, one shared value per constructor without parameters
// (compared by identity, carrying its index), fresh values for constructors with parameters.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "rt/NameIndex.h"
#include "rt/Value.h"

namespace rt {

class EnumInfo;

class EnumValue : public Object {
public:
    EnumInfo* info = nullptr;  // records live for the whole run
    int index = 0;
    std::vector<Value> params;

    Type valueType() const override { return Type::EnumValue; }
    // Constructor name, then the arguments in parentheses separated by "," when there are any.
    String toString() const override;
    const String& constructorName() const;
};

class EnumInfo : public Object {
public:
    struct Ctor {
        String name;
        int params;  // count of parameters; 0 for a shared constant
    };

    EnumInfo(String name, std::vector<Ctor> ctors);
    Type valueType() const override { return Type::Enum; }
    String toString() const override { return name_; }

    const String& name() const noexcept { return name_; }
    int count() const noexcept { return int(ctors_.size()); }
    const Ctor& ctor(int i) const { return ctors_.at(size_t(i)); }
    // Index of a constructor name, or -1.
    int indexOf(const String& ctorName) const;
    // The shared value of a constructor without parameters (null for one with parameters).
    const Ref<EnumValue>& constant(int index) const { return constants_.at(size_t(index)); }

    // By name or index, with the runtime's four failure texts.
    Ref<EnumValue> create(const String& ctorName, std::span<const Value> params = {}) const;
    Ref<EnumValue> createIndex(int index, std::span<const Value> params = {}) const;
    std::vector<String> constructs() const;
    // Shared values of the constructors without parameters, in declaration order.
    std::vector<Ref<EnumValue>> all() const;

private:
    String name_;
    std::vector<Ctor> ctors_;
    NameIndex byName_;
    std::vector<Ref<EnumValue>> constants_;
};

// Plain C++ enumerations that are also registered (their values are constructor indexes) convert
// to and from the shared values. QV_ENUM in the header declares the link; QV_ENUM_IMPL in a source
// file registers the record.
template <class E>
struct EnumLink;  // specialised by QV_ENUM: static EnumInfo& info();

template <class E>
struct Conv<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Value to(E e) { return Value(EnumLink<E>::info().constant(int(e))); }
    static E from(const Value& v);
};

[[noreturn]] void throwEnumCast(const Value& v, const EnumInfo& e);

template <class E>
E Conv<E, std::enable_if_t<std::is_enum_v<E>>>::from(const Value& v) {
    auto ev = v.as<EnumValue>();
    if (!ev) {
        if (v.isNull()) throwNullAccess();
        throwEnumCast(v, EnumLink<E>::info());
    }
    if (ev->info != &EnumLink<E>::info()) throwEnumCast(v, EnumLink<E>::info());
    return E(ev->index);
}

}  // namespace rt
