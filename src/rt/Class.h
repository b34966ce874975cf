// Class records and the name registry: every registered class and enumeration is found by its full
// dotted name ("h3d.mat.Texture", "State"), and the dynamic operations on them. Each class declares
// what the dynamic side may reach in one QV_REFLECT block in its own source file (rt/Reflect.h).
#pragma once

#include <span>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassDecl.h"
#include "rt/Enum.h"
#include "rt/Function.h"
#include "rt/Thunk.h"

namespace rt {

class ClassInfo : public Object {
public:
    // Accessors are small thunks (rt/Thunk.h): a function shared by every member of the same
    // type, and the member pointer or object it reads.
    struct Field {
        String name;
        Thunk<Value(Object*)> get;
        Thunk<void(Object*, const Value&)> set;  // converts by the dynamic rules
    };
    struct Method {
        String name;
        Thunk<Value(Object*, std::span<const Value>)> call;
        // Set instead of `call` for the members of value kinds that are not objects (strings).
        Thunk<Value(const Value&, std::span<const Value>)> callOn;
        Value invoke(const Value& self, std::span<const Value> args) const {
            return callOn ? callOn(self, args) : call(self.object(), args);
        }
    };
    struct Static {
        String name;
        Thunk<Value()> get;
        Thunk<void(const Value&)> set;
    };
    using Construct = Thunk<Ref<Object>(std::span<const Value>)>;
    using CreateEmpty = Thunk<Ref<Object>()>;

    ClassInfo(String name, ClassInfo* super, bool isInterface);
    ~ClassInfo() override;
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

    // What one name reaches on instances of this class: its own members and its bases', flattened
    // (a derived class's member hides its base's). The accessor rule is resolved here once:
    // reading the property f calls the method get_f when there is one, writing it calls set_f.
    struct Member {
        const Field* field = nullptr;    // the instance field of that name
        const Method* method = nullptr;  // the method of that name
        const Method* getter = nullptr;  // get_<name>
        const Method* setter = nullptr;  // set_<name>
    };
    // The member table's entry for a name, or null: one hash lookup (a string caches its hash).
    const Member* member(const String& name) const;

    // Own instance fields in declaration order (the base class's are on its record).
    const std::vector<Field>& fields() const noexcept { return fields_; }
    // A field or method of this class or a base, or null.
    const Field* findField(const String& name) const {
        const Member* m = member(name);
        return m ? m->field : nullptr;
    }
    const Method* findMethod(const String& name) const {
        const Member* m = member(name);
        return m ? m->method : nullptr;
    }
    const Static* findStatic(const String& name) const;
    const std::vector<Method>& methods() const noexcept { return methods_; }

    // Class-level fields by name, walking to the base class when this one lacks it; reading a
    // missing one gives null, writing one fails.
    Value getStatic(const String& name) const;
    void setStatic(const String& name, const Value& v) const;

    // Registration side (used by rt::ClassBuilder in rt/Reflect.h).
    void addField(Field f);
    void addMethod(Method m);
    void addStatic(Static s) { statics_.push_back(std::move(s)); }
    // Builds the member table of every class registered so far (registerAll does it once; a
    // lookup after a later registration rebuilds the table it needs).
    static void buildTables();
    void addImplementer(ClassInfo* c) { implementers_.push_back(c); }
    void setFactories(Construct construct, CreateEmpty empty) {
        construct_ = construct;
        empty_ = empty;
    }

private:
    String name_;
    ClassInfo* super_;
    bool isInterface_;
    std::vector<ClassInfo*> implementers_;
    std::vector<Field> fields_;
    std::vector<Method> methods_;
    std::vector<Static> statics_;
    Construct construct_;
    CreateEmpty empty_;
    // The member table, kept out of line (rt/Class.cpp).
    struct Table;
    void buildTable() const;
    mutable Table* table_ = nullptr;
    mutable unsigned tableStamp_ = ~0u;
    // Raised by every registration of a field or method: tables built before it are stale.
    static inline unsigned stamp_ = 0;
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

// Members by name: the one lookup every seam uses (the script interpreter, serialization, tools).
// `get` reads by the accessor rule: the getter when the class has get_<name>, else the field, else
// the method bound to the object; anonymous objects answer with their own fields, class records
// with their class-level fields; a missing member reads as null.
Value get(const Value& o, const String& name);
// Writes by the accessor rule: the setter when the class has set_<name> (its result goes to
// *result when asked), else the field. False when there is no such member (anonymous objects
// always accept).
bool set(const Value& o, const String& name, const Value& v, Value* result = nullptr);
// Calls the method `name` of a class instance, or the function its field `name` holds; false,
// calling nothing, when it has neither or the field holds null. With `viaGetter`, a class's
// get_<name> stands first: its result is the function called. Calling a value that is not a
// function fails with "Invalid function ...".
bool call(const Value& o, const String& name, std::span<const Value> args, Value& out, bool viaGetter = false);

// Raw access: the field itself, without the accessor rule.
Value getField(const Value& o, const String& name);
// False when the object has no such field (anonymous objects always accept).
bool setField(const Value& o, const String& name, const Value& v);
// A method of a class instance as a function value bound to it, or null.
Ref<Function> getMethod(const Value& o, const String& name);

}  // namespace rt
