/*
 * Builds enumeration records and hands out their values. A record makes one shared value per
 * constructor without parameters when it is constructed, and creation by name or index returns
 * that same value; constructors with parameters get a new value each time. Creation by name
 * resolves to an index first, so the checks on arguments live in createIndex alone. makeEnumRecord
 * makes a record, keeps it alive and enters it in the registry.
 */
#include "rt/Enum.h"

#include <string>

#include "rt/Class.h"
#include "rt/Error.h"

namespace rt {

const String& EnumValue::constructorName() const { return info->ctor(index).name; }

String EnumValue::toString() const {
    // Without arguments the text is just the name, with no parentheses; two arguments 1 and 2 on a
    // constructor A give "A(1,2)".
    String s = constructorName();
    if (params.empty()) return s;
    std::vector<String> parts;
    for (auto& p : params) parts.push_back(p.toString());
    return s + String("(") + String::join(parts, String(",")) + String(")");
}

EnumInfo::EnumInfo(String name, std::vector<Ctor> ctors) : name_(std::move(name)), ctors_(std::move(ctors)) {
    for (size_t i = 0; i < ctors_.size(); i++) {
        byName_.add(ctors_[i].name, int(i));
        Ref<EnumValue> c;
        if (ctors_[i].params == 0) {
            c = Ref<EnumValue>(new EnumValue());
            c->info = this;
            c->index = int(i);
        }
        // A null is pushed for a constructor with parameters too, so that constants_ and ctors_
        // share the same indexes.
        constants_.push_back(c);
    }
}

int EnumInfo::indexOf(const String& ctorName) const {
    return byName_.find(ctorName);
}

Ref<EnumValue> EnumInfo::create(const String& ctorName, std::span<const Value> params) const {
    int i = indexOf(ctorName);
    if (i < 0) throwError(Value(String("Unknown enum constructor ") + name_ + String(".") + ctorName));
    return createIndex(i, params);
}

Ref<EnumValue> EnumInfo::createIndex(int index, std::span<const Value> params) const {
    // Must come first, as the lookups below index the vectors unchecked.
    if (index < 0 || index >= count())
        throwError(Value(String("Invalid enum index ") + name_ + String(".") + String(std::to_string(index))));
    const Ctor& c = ctors_[size_t(index)];
    if (c.params == 0) {
        if (!params.empty())
            throwError(Value(String("Constructor ") + name_ + String(".") + c.name + String(" does not takes ") +
                             String(std::to_string(params.size())) + String(" parameters")));
        // The shared value itself, since constants are compared by identity.
        return constants_[size_t(index)];
    }
    // Passing no arguments has its own text; a wrong count, such as 1 where 2 are declared, gets
    // the one below.
    if (params.empty()) throwError(Value(String("Constructor ") + name_ + String(".") + c.name + String(" takes parameters")));
    if (int(params.size()) != c.params)
        throwError(Value(String("Constructor ") + name_ + String(".") + c.name + String(" does not takes ") +
                         String(std::to_string(params.size())) + String(" parameters")));
    Ref<EnumValue> v(new EnumValue());
    // The value's info pointer is not const, though creating a value leaves the record unchanged.
    v->info = const_cast<EnumInfo*>(this);
    v->index = index;
    v->params.assign(params.begin(), params.end());
    return v;
}

std::vector<String> EnumInfo::constructs() const {
    std::vector<String> out;
    for (auto& c : ctors_) out.push_back(c.name);
    return out;
}

std::vector<Ref<EnumValue>> EnumInfo::all() const {
    std::vector<Ref<EnumValue>> out;
    for (auto& c : constants_)
        if (c) out.push_back(c);
    return out;
}

void throwEnumCast(const Value& v, const EnumInfo& e) { throwCastError(v, e.name().utf8().c_str()); }

EnumInfo* makeEnumRecord(const char* name, std::vector<EnumInfo::Ctor> ctors) {
    auto* e = new EnumInfo(String(name), std::move(ctors));
    e->retain();  // records live for the whole run
    Registry::add(e);
    return e;
}

// Takes the names as one comma-separated list, all without parameters. Spaces around a name are
// trimmed and empty parts take no index: "A, B,,C" gives A 0, B 1, C 2. For a linked C++
// enumeration the order must match its numeric values, because Conv casts between value and index
// directly.
EnumInfo* makeEnumRecord(const char* name, const char* ctorNames) {
    std::vector<EnumInfo::Ctor> ctors;
    for (auto& part : String(ctorNames).split(String(","))) {
        auto v = part.view();
        while (!v.empty() && v.front() == u' ') v.remove_prefix(1);
        while (!v.empty() && v.back() == u' ') v.remove_suffix(1);
        if (!v.empty()) ctors.push_back({String(v), 0});
    }
    return makeEnumRecord(name, std::move(ctors));
}

}  // namespace rt
