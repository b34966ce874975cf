/*
 * Keeps the class and enum records by name and answers access to members by name on top of them.
 * At start-up registerAll makes the built-in records, runs the registrars and then builds the
 * member tables, in which a class's own members are merged with its bases'. get, set and call look
 * in that table first and honour accessors; getField and setField go to the stored fields without
 * running them, and also serve anonymous objects, dynamic objects and class statics. A stamp
 * raised by addField and addMethod tells when a record's table must be built again.
 */
#include <unordered_map>

#include "rt/Dynamic.h"
#include "rt/Reflect.h"

#include "rt/Error.h"
#include "rt/Map.h"
#include "rt/Members.h"
#include "rt/Number.h"

namespace rt {

// ---- class records ----

struct ClassInfo::Table {
    std::unordered_map<String, Member> members;
};

ClassInfo::ClassInfo(String name, ClassInfo* super, bool isInterface)
    : name_(std::move(name)), super_(super), isInterface_(isInterface) {}

// Table is defined in this source file, so the delete has to stand where its full type is known.
ClassInfo::~ClassInfo() { delete table_; }

// The returned pointer lies inside the table, so it must not be kept across an addField or
// addMethod: the next lookup then clears and refills the table. An unknown name gives null.
const ClassInfo::Member* ClassInfo::member(const String& name) const {
    if (tableStamp_ != stamp_) buildTable();
    auto& members = table_->members;
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

bool ClassInfo::is(const ClassInfo* c) const noexcept {
    if (!c) return false;
    if (c->isInterface_) {
        // An interface knows its implementers, not the other way round, so each class up the chain
        // is looked for in that list. A class thus passes when only its base is listed as an
        // implementer.
        for (const ClassInfo* k = this; k; k = k->super_) {
            if (k == c) return true;
            for (ClassInfo* impl : c->implementers_)
                if (impl == k) return true;
        }
        return false;
    }
    for (const ClassInfo* k = this; k; k = k->super_)
        if (k == c) return true;
    return false;
}

// Gives null, without raising an error, when the record has no constructor function.
Ref<Object> ClassInfo::createInstance(std::span<const Value> args) const {
    return construct_ ? construct_(args) : nullptr;
}

Ref<Object> ClassInfo::createEmptyInstance() const { return empty_ ? empty_() : nullptr; }

void ClassInfo::addField(Field f) {
    fields_.push_back(std::move(f));
    // Adding to the list may move its elements, and the table holds their addresses; the new stamp
    // makes member() rebuild before it uses them.
    ++stamp_;
}

void ClassInfo::addMethod(Method m) {
    methods_.push_back(std::move(m));
    ++stamp_;
}

void ClassInfo::buildTable() const {
    if (!table_) table_ = new Table();
    auto& table = table_->members;
    table.clear();
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* k = this; k; k = k->super_) chain.push_back(k);
    // Bases first, so that a derived class's member replaces its base's.
    for (auto k = chain.rbegin(); k != chain.rend(); ++k) {
        // Only the field slot is replaced, so one name can hold a field, a method and accessors
        // side by side; get, set and call choose between them.
        for (auto& f : (*k)->fields_) table[f.name].field = &f;
        for (auto& m : (*k)->methods_) {
            table[m.name].method = &m;
            const String& n = m.name;
            // An accessor is filed twice: "get_width" is a method under its full name and the
            // getter of "width". The length test leaves out a bare "get_", which would name an
            // empty property.
            if (n.length() > 4 && n[3] == u'_' && (n[0] == u'g' || n[0] == u's') && n[1] == u'e' && n[2] == u't') {
                Member& p = table[n.substr(4)];
                (n[0] == u'g' ? p.getter : p.setter) = &m;
            }
        }
    }
    // Set last, once the table is complete; this is what lets member() skip the build.
    tableStamp_ = stamp_;
}

// The nearest class wins: a static declared again in a derived class hides the one of its base.
const ClassInfo::Static* ClassInfo::findStatic(const String& name) const {
    for (const ClassInfo* k = this; k; k = k->super_)
        for (auto& s : k->statics_)
            if (s.name == name) return &s;
    return nullptr;
}

Value ClassInfo::getStatic(const String& name) const {
    const Static* s = findStatic(name);
    return s ? s->get() : Value();
}

// Stricter than getStatic, which gives null for an unknown name: a missing static, or one without
// a setter, raises an error.
void ClassInfo::setStatic(const String& name, const Value& v) const {
    const Static* s = findStatic(name);
    if (!s || !s->set) throwError(Value(name_ + String(" does not have field ") + name));
    s->set(v);
}

ClassInfo* makeClassRecord(const char* name, ClassInfo* super, bool isInterface) {
    auto* c = new ClassInfo(String(name), super, isInterface);
    // This extra reference is never given back, so a Ref that comes and goes cannot delete the
    // record.
    c->retain();  // records live for the whole run
    Registry::add(c);
    return c;
}

// ---- registry ----

namespace {
struct Names {
    std::unordered_map<String, ClassInfo*> classes;
    std::unordered_map<String, EnumInfo*> enums;
};
// Never destroyed: records outlive every static destructor.
Names& names() {
    static Names* n = new Names();
    return *n;
}
}  // namespace

// f is the address of a place that holds a Function pointer, not of the function itself, hence the
// additional dereference.
Value detail::readFunction(const void* f) { return Value(*static_cast<Function* const*>(f)); }

String detail::accessorName(const char* prefix, const char* name) { return String(prefix) + String(name); }

std::vector<void (*)()>& detail::registrars() {
    // Made on the first call, so the list is ready even for code that adds to it during static
    // initialization, in whatever order the source files are initialized.
    static std::vector<void (*)()> r;
    return r;
}

namespace Registry {

void registerAll() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call that comes back here from a registrar returns at once.
    done = true;
    for (const char* b : {"Float", "Int", "Bool", "Dynamic", "Array"}) builtin(b);
    kindClass(Type::Array);  // the value kinds' member records, before the tables are built
    // Copy: registering may load more records, never more registrars.
    auto list = detail::registrars();
    for (auto f : list) f();
    ClassInfo::buildTables();
}

void add(ClassInfo* c) {
    auto [it, fresh] = names().classes.emplace(c->name(), c);
    // emplace leaves the first record in place, so a second class of the same name is reported and
    // does not replace it.
    if (!fresh) throwError(Value(String("Class registered twice: ") + c->name()));
}

void add(EnumInfo* e) {
    auto [it, fresh] = names().enums.emplace(e->name(), e);
    if (!fresh) throwError(Value(String("Enum registered twice: ") + e->name()));
}

// Finds or makes: asking again for "Int" returns the same record and never reaches the duplicate
// error in add.
ClassInfo* builtin(const char* name) {
    auto it = names().classes.find(String(name));
    if (it != names().classes.end()) return it->second;
    return makeClassRecord(name, nullptr, false);
}

ClassInfo* resolveClass(const String& name) {
    auto it = names().classes.find(name);
    return it == names().classes.end() ? nullptr : it->second;
}

EnumInfo* resolveEnum(const String& name) {
    auto it = names().enums.find(name);
    return it == names().enums.end() ? nullptr : it->second;
}

size_t classCount() { return names().classes.size(); }
size_t enumCount() { return names().enums.size(); }

}  // namespace Registry

void ClassInfo::buildTables() {
    for (auto& [name, c] : names().classes) c->buildTable();
}

// ---- reflection ----

ClassInfo* resolveClass(const String& name) { return Registry::resolveClass(name); }
EnumInfo* resolveEnum(const String& name) { return Registry::resolveEnum(name); }

// Null, numbers, arrays and anonymous objects have no class here and give null.
ClassInfo* getClass(const Value& v) {
    if (v.type() != Type::Instance) return nullptr;
    return v.object()->getClass();
}

ClassInfo* getSuperClass(const ClassInfo* c) { return c ? c->super() : nullptr; }

// A null class is an error, but a class that cannot be constructed gives a null object, so the
// result still needs a test.
Ref<Object> createInstance(const ClassInfo* c, std::span<const Value> args) {
    if (!c) throwNullAccess();
    return c->createInstance(args);
}

Ref<Object> createEmptyInstance(const ClassInfo* c) {
    if (!c) throwNullAccess();
    return c->createEmptyInstance();
}

Value createEnum(const EnumInfo* e, const String& ctor, std::span<const Value> params) {
    if (!e) throwNullAccess();
    return Value(e->create(ctor, params));
}

Value createEnumIndex(const EnumInfo* e, int index, std::span<const Value> params) {
    if (!e) throwNullAccess();
    return Value(e->createIndex(index, params));
}

std::vector<String> getEnumConstructs(const EnumInfo* e) {
    if (!e) throwNullAccess();
    return e->constructs();
}

std::vector<Ref<EnumValue>> allEnums(const EnumInfo* e) {
    if (!e) throwNullAccess();
    return e->all();
}

bool isOfType(const Value& v, const ClassInfo* c) {
    if (!c) return false;
    // The built-in value types.
    const String& n = c->name();
    // The built-in records have no base and are not interfaces. A program's own root class gets in
    // here too, matches none of the names and goes on to the chain test below.
    if (c->super() == nullptr && !c->isInterface()) {
        if (n == String("Dynamic")) return !v.isNull();
        if (n == String("Int")) return isWholeInt(v);
        if (n == String("Float")) return v.isNumber();
        if (n == String("Bool")) return v.isBool();
        if (n == String("Array")) return v.type() == Type::Array;
    }
    ClassInfo* k = getClass(v);
    return k && k->is(c);
}

namespace {
// The member table of a class instance, or of one of the runtime's value kinds (rt/Members.h).
ClassInfo::Member const* memberOf(const Value& o, const String& name) {
    // Instances use the table of their own class, so inherited members are found with one lookup.
    ClassInfo* c = o.type() == Type::Instance ? o.object()->getClass() : kindClass(o.type());
    return c ? c->member(name) : nullptr;
}
}  // namespace

Value get(const Value& o, const String& name) {
    if (o.isNull()) throwNullAccess();
    if (auto* m = memberOf(o, name)) {
        // The getter goes before the field: where "width" has both, reading it runs get_width.
        if (m->getter) return m->getter->invoke(o, {});
        if (m->field) return m->field->get(o.object());
        if (m->method) return Value(getMethod(o, name));
        // A name with just a setter reads as null.
        return Value();
    }
    return getField(o, name);
}

bool set(const Value& o, const String& name, const Value& v, Value* result) {
    if (o.isNull()) throwNullAccess();
    if (auto* m = memberOf(o, name)) {
        if (m->setter) {
            // The result is what the setter returns, which may differ from v; a plain field gives
            // v itself.
            Value r = m->setter->invoke(o, std::span<const Value>(&v, 1));
            if (result) *result = std::move(r);
            return true;
        }
        if (m->field) {
            m->field->set(o.object(), v);
            if (result) *result = v;
            return true;
        }
        // The name is known but cannot be written, as with a method; setField is not tried.
        return false;
    }
    if (!setField(o, name, v)) return false;
    if (result) *result = v;
    return true;
}

// Returns false when there is nothing to call, and then leaves out untouched. A method is invoked
// directly; a getter, when asked for, or a field must supply a function value.
bool call(const Value& o, const String& name, std::span<const Value> args, Value& out, bool viaGetter) {
    if (o.isNull()) throwNullAccess();
    const ClassInfo::Member* m = memberOf(o, name);
    if (!m) return false;
    Value f;
    if (viaGetter && m->getter) {
        f = m->getter->invoke(o, {});
    } else if (m->method) {
        out = m->method->invoke(o, args);
        return true;
    } else if (m->field) {
        f = m->field->get(o.object());
        // A null field counts as not found, while a null from a getter goes on to the "Invalid
        // function" error.
        if (f.isNull()) return false;
    } else {
        return false;
    }
    if (f.type() != Type::Function) throwError(Value(String("Invalid function ") + f.toString()));
    out = static_cast<Function*>(f.object())->call(args);
    return true;
}

Value getField(const Value& o, const String& name) {
    if (o.isNull()) throwNullAccess();
    if (auto a = o.as<Anon>()) return a->get(name);
    if (auto* d = asDynamic(o.object())) return d->getDynamic(name);
    if (auto* m = memberOf(o, name)) {
        // Accessors are passed over: a name with only a getter or setter gives null here, where
        // get would run the getter.
        if (m->field) return m->field->get(o.object());
        if (m->method) return Value(getMethod(o, name));
        return Value();
    }
    if (o.type() == Type::Class) return static_cast<ClassInfo*>(o.object())->getStatic(name);
    return Value();
}

bool setField(const Value& o, const String& name, const Value& v) {
    if (o.isNull()) throwNullAccess();
    if (auto a = o.as<Anon>()) {
        a->set(name, v);
        return true;
    }
    if (auto* d = asDynamic(o.object())) {
        d->setDynamic(name, v);
        return true;
    }
    if (o.type() == Type::Instance) {
        auto* m = memberOf(o, name);
        // Only a stored field can be written; methods and names that have just accessors give
        // false.
        if (!m || !m->field) return false;
        m->field->set(o.object(), v);
        return true;
    }
    if (o.type() == Type::Class) {
        auto* c = static_cast<ClassInfo*>(o.object());
        auto* s = c->findStatic(name);
        // Tests what setStatic tests, but answers false where that one raises an error.
        if (!s || !s->set) return false;
        s->set(v);
        return true;
    }
    return false;
}

namespace {
// A method looked up by name, bound to its object (or string); equal to any other binding of the
// same pair.
class NamedMethod : public Function {
public:
    NamedMethod(Value self, const ClassInfo::Method* m) : self_(std::move(self)), m_(m) {}
    Value call(std::span<const Value> args) override { return m_->invoke(self_, args); }
    bool equals(const Function& f) const override {
        auto* n = dynamic_cast<const NamedMethod*>(&f);
        // Each lookup makes a new NamedMethod, so comparing addresses would never match; the
        // object and the method entry are compared instead.
        return n && n->self_.same(self_) && n->m_ == m_;
    }

private:
    Value self_;
    const ClassInfo::Method* m_;
};
}  // namespace

// Null when the name is unknown or stands only for a field or accessor. The binding holds the
// object's value, so it can be called later without naming the object again.
Ref<Function> getMethod(const Value& o, const String& name) {
    const ClassInfo::Member* m = memberOf(o, name);
    if (!m || !m->method) return nullptr;
    return Ref<Function>(new NamedMethod(o, m->method));
}

}  // namespace rt
