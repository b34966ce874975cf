// Objects that keep named fields in a layout of their own (the game database's records) and
// answer reads and writes by name, as anonymous objects do.
#pragma once

#include <typeinfo>
#include <utility>
#include <vector>

#include "rt/Array.h"

namespace rt {

// Seen from the dynamic side as an anonymous object (valueType Anon, type name "Dynamic", text
// `{a : 1, b : x}`), though it is not an rt::Anon: whoever handles Type::Anon asks asDynamic
// first. A missing field reads as null; writing a missing field adds it after the others.
class DynamicObject : public Object {
public:
    Type valueType() const override { return Type::Anon; }
    String toString() const override;

    virtual Value getDynamic(const String& name) const = 0;
    virtual void setDynamic(const String& name, Value v) = 0;
    virtual bool hasDynamic(const String& name) const = 0;
    // Every field with its value, in order.
    virtual std::vector<std::pair<String, Value>> dynamicFields() const = 0;
};

// The object as a DynamicObject, or null; cheap for a plain anonymous object.
inline DynamicObject* asDynamic(Object* o) noexcept {
    if (!o || typeid(*o) == typeid(Anon)) return nullptr;
    return dynamic_cast<DynamicObject*>(o);
}

}  // namespace rt
