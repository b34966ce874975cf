/*
 * Holds the slower half of the dynamic value: string and object paths of copy, move and clear,
 * then conversions, text forms, comparisons and the container methods built on them. A value's
 * kind tells which union member is alive, so the assignment paths construct and destroy the string
 * by hand and keep the kind in step. Containers print through Value::toString, which calls back
 * into nested containers, so they share one depth counter. Conversions that do not apply end in
 * throwCastError.
 */
#include "rt/Value.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Class.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Map.h"

namespace rt {

// ---- Object ----

String Object::toString() const {
    if (ClassInfo* c = getClass()) return c->name();
    return String("#object");
}

namespace {
std::unordered_set<const Object*>& trackedObjects() {
    static auto* set = new std::unordered_set<const Object*>();  // outlives every object
    return *set;
}
// The hook of every object's creation and end (Object::tracking_): the tests' list of the objects
// made (setTracking).
bool listingObjects = false;
}  // namespace

void Object::setTracking(bool on) {
    listingObjects = on;
    tracking_ = on;
    // Objects that end while tracking is off are not erased from the set, so entries kept past
    // this point could dangle.
    if (!on) trackedObjects().clear();
}

std::vector<const Object*> Object::tracked() { return {trackedObjects().begin(), trackedObjects().end()}; }

void Object::track(const Object* o) {
    if (listingObjects) trackedObjects().insert(o);
}

void Object::untrack(const Object* o) {
    if (listingObjects) trackedObjects().erase(o);
}

void throwNullAccess() { throwError("Null access"); }
void throwOutsideBounds() { throwError("OutsideBounds"); }

// ---- Value ----

Value::Value(const String& s) noexcept : type_(s.isNull() ? Type::Null : Type::String) {
    // The union starts with its pointer member, so the string must be constructed in place. A null
    // String becomes the Null kind instead and constructs nothing.
    if (type_ == Type::String) new (&u_.s) String(s);
}

Value::Value(String&& s) noexcept : type_(s.isNull() ? Type::Null : Type::String) {
    if (type_ == Type::String) new (&u_.s) String(std::move(s));
}

Value::Value(Object* o) noexcept : type_(o ? o->valueType() : Type::Null) {
    if (o) {
        u_.o = o;
        o->retain();
    }
}

void Value::moveStringFrom(Value& o) noexcept {
    new (&u_.s) String(std::move(o.u_.s));
    // The union's destructor does nothing, so the emptied string is destroyed by hand before the
    // kind stops naming it.
    o.u_.s.~String();
    o.type_ = Type::Null;
}

Value& Value::assignSlow(const Value& o) noexcept {
    // Plain values need no destruction, so a string can be constructed straight over their bits;
    // an object on the left must be released and takes the longer way below.
    if (o.type_ == Type::String && type_ <= Type::String) {  // a string over a string or a plain value
        if (type_ == Type::String) {
            u_.s = o.u_.s;
        } else {
            new (&u_.s) String(o.u_.s);
            type_ = Type::String;
        }
        return *this;
    }
    if (this != &o) {
        // The copy holds its own reference before the old content goes, so `o` may live inside
        // what this value releases.
        Value tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}

Value& Value::moveAssignSlow(Value&& o) noexcept {
    if (type_ == Type::String && o.type_ == Type::String && this != &o) {
        u_.s = std::move(o.u_.s);  // (the moved-from string holds no buffer)
        o.type_ = Type::Null;
        return *this;
    }
    if (this != &o) {
        // The old content goes last: its destructor may drop what `o` lives in.
        Value old;
        // `old` takes over the content without touching an object's reference count; its
        // destructor gives that reference up at the end of this block, once both values are in
        // their final state.
        old.type_ = type_;
        if (type_ == Type::String) {
            new (&old.u_.s) String(std::move(u_.s));
            u_.s.~String();
        } else {
            old.u_.raw = u_.raw;
        }
        type_ = o.type_;
        if (type_ == Type::String) {
            new (&u_.s) String(std::move(o.u_.s));
            o.u_.s.~String();
        } else {
            u_.raw = o.u_.raw;
        }
        o.type_ = Type::Null;
    }
    return *this;
}

void Value::clearSlow() noexcept {
    if (type_ == Type::String) {
        u_.s.~String();
    } else {
        Object* o = u_.o;
        // The kind changes before the release, so a destructor that reaches this value again finds
        // null and not the object being destroyed.
        type_ = Type::Null;
        o->release();
    }
    type_ = Type::Null;
}

// Initialised at compile time, so asString can return a reference to it even while other static
// objects are being constructed.
constinit const String Value::noString_;

int32_t Value::toInt() const {
    switch (type_) {
        case Type::Null: return 0;
        case Type::Bool: return u_.b ? 1 : 0;
        case Type::Int: return u_.i;
        case Type::Float: return truncToInt(u_.f);
        // Strings are not parsed: even "12" fails here.
        default: throwCastError(*this, "Int");
    }
}

double Value::toFloat() const {
    switch (type_) {
        case Type::Null: return 0.0;
        case Type::Bool: return u_.b ? 1.0 : 0.0;
        case Type::Int: return double(u_.i);
        case Type::Float: return u_.f;
        default: throwCastError(*this, "Float");
    }
}

namespace {

// A string of ASCII characters, without going through UTF-8.
String asciiString(const char* p, size_t n) {
    // Callers must pass at most 32 characters. The longest come from "%.15g", such as
    // -1.23456789012345e-308 with 22.
    char16_t units[32];
    for (size_t i = 0; i < n; i++) units[i] = char16_t(p[i]);
    return String::fromUnits(units, n);
}

// Decimal digits of i, with "-" when negative, as "%.15g" writes a whole number of fewer than 16
// digits ("-0" for negative zero).
String integerString(int64_t i, bool negative) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Negating in unsigned arithmetic keeps the lowest int64_t from overflowing.
    uint64_t u = i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i);
    // Digits come out last first, so the buffer fills from its end; the test comes after the body
    // so that 0 still writes one digit.
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    // The sign is passed separately because -0.0 has already become the integer 0, which would
    // lose it.
    if (negative) *--p = '-';
    return asciiString(p, size_t(end - p));
}

}  // namespace

String floatToString(double f) {
    if (std::isnan(f)) return String("NaN");
    if (std::isinf(f)) return String(f > 0 ? "Infinity" : "-Infinity");
    // Whole numbers below 10^15 are all their digits in "%.15g"; the formatter is slow.
    if (f > -1e15 && f < 1e15 && f == std::trunc(f)) return integerString(int64_t(f), std::signbit(f));
    char buf[32];
    // Fifteen significant digits hide rounding noise: 0.1 + 0.2 prints as 0.3. The value 1e15 is
    // just past the whole-number path and prints as 1e+15.
    int n = std::snprintf(buf, sizeof buf, "%.15g", f);
    return asciiString(buf, size_t(n));
}

String Value::toString() const {
    switch (type_) {
        case Type::Null: return String("null");
        case Type::Bool: return String(u_.b ? "true" : "false");
        case Type::Int: return integerString(u_.i, u_.i < 0);
        case Type::Float: return floatToString(u_.f);
        case Type::String: return u_.s;
        default: return u_.o->toString();
    }
}

bool Value::equals(const Value& o) const noexcept {
    if (isNumber() && o.isNumber()) {
        if (type_ == Type::Int && o.type_ == Type::Int) return u_.i == o.u_.i;
        // A double holds each 32-bit int exactly, so mixed kinds compare without loss. NaN is
        // unequal even to itself.
        return asNumber() == o.asNumber();
    }
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::Null: return true;
        case Type::Bool: return u_.b == o.u_.b;
        case Type::String: return u_.s == o.u_.s;
        case Type::Function: return sameFunction(static_cast<Function*>(u_.o), static_cast<Function*>(o.u_.o));
        default: return u_.o == o.u_.o;
    }
}

bool Value::same(const Value& o) const noexcept {
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::Null: return true;
        case Type::Bool: return u_.b == o.u_.b;
        case Type::Int: return u_.i == o.u_.i;
        // Comparing bits reverses two results of equals: a NaN is the same as one with equal bits,
        // and 0.0 differs from -0.0.
        case Type::Float: return std::memcmp(&u_.f, &o.u_.f, sizeof(double)) == 0;
        case Type::String: return u_.s == o.u_.s;
        default: return u_.o == o.u_.o;
    }
}

String Value::typeName() const {
    switch (type_) {
        case Type::Null: return String("null");
        case Type::Bool: return String("Bool");
        case Type::Int: return String("Int");
        case Type::Float: return String("Float");
        case Type::String: return String("String");
        case Type::Array: return String("Array");
        case Type::Anon: return String("Dynamic");
        case Type::Class: return String("Class");
        case Type::Enum: return String("Enum");
        case Type::EnumValue: return static_cast<EnumValue*>(u_.o)->info->name();
        case Type::Function: return String("Function");
        case Type::StringMap:
        case Type::IntMap:
        case Type::ObjectMap:
        case Type::EnumMap: return String("Map");
        case Type::Bytes: return String("Bytes");
        case Type::Instance: {
            ClassInfo* c = u_.o->getClass();
            return c ? c->name() : String("Object");
        }
    }
    return String("Dynamic");
}

void throwCastError(const Value& v, const char* target) {
    char buf[256];
    // A message longer than 255 bytes is cut to fit.
    std::snprintf(buf, sizeof buf, "Can't cast %s to %s", v.typeName().utf8().c_str(), target);
    throwError(buf);
}

const char* classNameOf(const ClassInfo* c) {
    static thread_local std::string s;
    // The returned pointer lasts only until the next call on the same thread, which overwrites
    // this string.
    s = c ? c->name().utf8() : std::string("Object");
    return s.c_str();
}

bool Conv<bool>::from(const Value& v) {
    if (v.isNull()) return false;
    // Numbers are refused, though toInt accepts a boolean the other way round.
    if (!v.isBool()) throwCastError(v, "Bool");
    return v.asBool();
}

String Conv<String>::from(const Value& v) {
    if (v.isNull()) return String();
    // Only real strings pass; an int is not turned into its text here.
    if (!v.isString()) throwCastError(v, "String");
    return v.asString();
}

// ---- containers ----

// Nested containers print at most this deep, so that a cycle cannot recurse without end.
static int textDepth = 0;
// Eight levels print and the ninth gives the placeholder, so an array holding itself ends as eight
// brackets around [...]. The destructor also counts down when the limit was hit or an exception
// passes through.
struct DepthGuard {
    bool over;
    DepthGuard() : over(++textDepth > 8) {}
    ~DepthGuard() { --textDepth; }
};

String Array::toString() const {
    DepthGuard g;
    if (g.over) return String("[...]");
    std::vector<String> parts;
    for (auto& v : items) parts.push_back(v.toString());
    return String("[") + String::join(parts, String(",")) + String("]");
}

void Array::set(int i, Value v) {
    if (i < 0) throwOutsideBounds();
    // Writing past the end fills the gap with nulls: index 5 in an array of 2 makes the length 6,
    // with 2 to 4 null. As `v` is a copy, it survives the reallocation even if it came from this
    // array.
    if (size_t(i) >= items.size()) items.resize(size_t(i) + 1);
    items[size_t(i)] = std::move(v);
}

Value Array::pop() {
    if (items.empty()) return Value();
    Value v = std::move(items.back());
    items.pop_back();
    return v;
}

Value Array::shift() {
    if (items.empty()) return Value();
    Value v = std::move(items.front());
    // The remaining elements all move down one place, so the cost grows with the length, unlike
    // pop.
    items.erase(items.begin());
    return v;
}

void Array::insert(int pos, Value v) {
    int n = length();
    // With 3 elements, -1 inserts at 2, before the last one, and -5 is clamped to 0; a position
    // past the end appends.
    if (pos < 0) pos = std::max(0, n + pos);
    if (pos > n) pos = n;
    items.insert(items.begin() + pos, std::move(v));
}

bool Array::remove(const Value& v) {
    // Removes the first match only, by the rules of equals, so 1 can remove 1.0.
    int i = indexOf(v);
    if (i < 0) return false;
    items.erase(items.begin() + i);
    return true;
}

int Array::indexOf(const Value& v, int from) const {
    for (size_t i = size_t(std::max(0, from)); i < items.size(); i++)
        if (items[i].equals(v)) return int(i);
    return -1;
}

String Anon::toString() const {
    DepthGuard g;
    if (g.over) return String("{...}");
    std::vector<String> parts;
    for (auto& [k, v] : fields_) parts.push_back(k + String(" : ") + v.toString());
    return String("{") + String::join(parts, String(", ")) + String("}");
}

int Anon::find(const String& name) const {
    // An empty index means the object has few fields, and a linear scan finds the name.
    if (!index_.empty()) return index_.find(name);
    for (size_t i = 0; i < fields_.size(); i++)
        if (fields_[i].first == name) return int(i);
    return -1;
}

void Anon::reindex() {
    // The index maps names to positions in fields_. Erasing a field shifts the later positions, so
    // remove rebuilds it; at or below kIndexedFields it stays empty, which sends find back to
    // scanning.
    index_.clear();
    if (fields_.size() > kIndexedFields)
        for (size_t i = 0; i < fields_.size(); i++) index_.add(fields_[i].first, int(i));
}

bool Anon::isAccessorName(const String& name) noexcept {
    std::u16string_view v = name.view();
    return v.size() >= 4 && (v[0] == u'g' || v[0] == u's') && v[1] == u'e' && v[2] == u't' && v[3] == u'_';
}

Value Anon::get(const String& name) const {
    int i = find(name);
    return i < 0 ? Value() : fields_[size_t(i)].second;
}

void Anon::set(const String& name, Value v) {
    int i = find(name);
    if (i >= 0) {
        // An existing field keeps its place in the order, so no position in the index changes.
        fields_[size_t(i)].second = std::move(v);
        return;
    }
    add(name, std::move(v));
}

void Anon::add(const String& name, Value v) {
    // Does not look for an existing field of this name; set does that first.
    fields_.emplace_back(name, std::move(v));
    // The count must follow the fields, so remove lowers it by the same test.
    if (isAccessorName(name)) accessorFields_++;
    // Once an index exists it gains just the new entry; the field that crosses the limit builds it
    // for all fields.
    if (!index_.empty())
        index_.add(name, int(fields_.size() - 1));
    else if (fields_.size() > kIndexedFields)
        reindex();
}

bool Anon::remove(const String& name) {
    int i = find(name);
    if (i < 0) return false;
    // `name` is last read before the erase, as it may refer to the key stored in that field.
    if (isAccessorName(name)) accessorFields_--;
    fields_.erase(fields_.begin() + i);
    reindex();
    return true;
}

std::vector<String> Anon::keys() const {
    std::vector<String> out;
    for (auto& f : fields_) out.push_back(f.first);
    return out;
}

String MapBase::toString() const {
    DepthGuard g;
    if (g.over) return String("{...}");
    auto ks = keyValues();
    auto vs = valueList();
    std::vector<String> parts;
    // Keys and values are paired by position, so both lists must come in the same order.
    for (size_t i = 0; i < ks.size(); i++) parts.push_back(ks[i].toString() + String(" => ") + vs[i].toString());
    return String("{") + String::join(parts, String(", ")) + String("}");
}

size_t EnumKeyHash::operator()(const Value& v) const noexcept {
    auto* e = dynamic_cast<EnumValue*>(v.object());
    if (!e) return 0;
    size_t h = std::hash<const void*>()(e->info) * 31 + size_t(e->index);
    // Keys that EnumKeyEq finds equal must hash alike: 1 and 1.0 both add 1, and strings hash by
    // content. Other parameters, nested enumeration values among them, add 0 and are told apart by
    // EnumKeyEq.
    for (auto& p : e->params) h = h * 31 + (p.isString() ? p.asString().hash() : size_t(p.asNumber()));
    return h;
}

bool EnumKeyEq::operator()(const Value& a, const Value& b) const noexcept {
    auto* x = dynamic_cast<EnumValue*>(a.object());
    auto* y = dynamic_cast<EnumValue*>(b.object());
    // Covers the same object and also two null keys.
    if (x == y) return true;
    if (!x || !y || x->info != y->info || x->index != y->index || x->params.size() != y->params.size()) return false;
    for (size_t i = 0; i < x->params.size(); i++) {
        const Value& p = x->params[i];
        const Value& q = y->params[i];
        // Nested enumeration values are compared by their parts, since Value::equals would accept
        // only the identical object.
        bool eq = (p.type() == Type::EnumValue && q.type() == Type::EnumValue) ? (*this)(p, q) : p.equals(q);
        if (!eq) return false;
    }
    return true;
}

Ref<Bytes> Bytes::ofString(const String& s) {
    std::string u = s.utf8();
    // The count is of UTF-8 bytes, not of characters: "é" gives two.
    return of(std::vector<uint8_t>(u.begin(), u.end()));
}

String Bytes::toString() const {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (uint8_t b : data) {
        // The high half comes first and zeros are kept, so the byte 10 gives "0a" and the text is
        // twice as long as the data.
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    return String(s);
}

}  // namespace rt

// Works on the text form, so a null value gives "null", not an empty string.
std::string rt::Value::utf8() const { return toString().utf8(); }
