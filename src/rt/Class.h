// Class records and the name registry: every registered class and enumeration is found by its full
// dotted name ("h3d.mat.Texture", "State"), and the dynamic operations on them. Each class declares
// what the dynamic side may reach in one QV_REFLECT block in its own source file (rt/Reflect.h).
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassDecl.h"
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

    // Registration side (used by rt::ClassBuilder in rt/Reflect.h).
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

}  // namespace rt
