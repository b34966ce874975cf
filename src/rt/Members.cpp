// The members of arrays, strings, maps and bytes, each kind's in one member record.
#include "rt/Members.h"

#include <algorithm>

#include "rt/Bytes.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Iterator.h"
#include "rt/Map.h"

namespace rt {

// The four map types are separate instances of MapOf, so a value that passes here still needs the
// switch on its type before it is cast.
bool isMap(const Value& v) {
    Type t = v.type();
    return t == Type::StringMap || t == Type::IntMap || t == Type::ObjectMap || t == Type::EnumMap;
}

// A string or int map answers null for a key of another kind, just as for an absent key. A stored
// null looks the same too; mapHas tells the two apart.
Value mapGet(const Value& map, const Value& key) {
    switch (map.type()) {
        case Type::StringMap: return key.isString() ? static_cast<StringMap*>(map.object())->get(key.asString()) : Value();
        // Number keys go through toInt, here as in mapSet, so numbers that convert to the same int
        // name one entry.
        case Type::IntMap: return key.isNumber() ? static_cast<IntMap*>(map.object())->get(key.toInt()) : Value();
        case Type::ObjectMap: return static_cast<ObjectMap*>(map.object())->get(key);
        case Type::EnumMap: return static_cast<EnumMap*>(map.object())->get(key);
        default: return Value();
    }
}

// True for a key stored with a null value as well, since only the entry's presence counts.
bool mapHas(const Value& map, const Value& key) {
    switch (map.type()) {
        case Type::StringMap: return key.isString() && static_cast<const StringMap*>(map.object())->has(key.asString());
        case Type::IntMap: return key.isNumber() && static_cast<const IntMap*>(map.object())->has(key.toInt());
        case Type::ObjectMap: return static_cast<const ObjectMap*>(map.object())->has(key);
        case Type::EnumMap: return static_cast<const EnumMap*>(map.object())->has(key);
        default: return false;
    }
}

// Tells whether an entry was there to remove; a key of the wrong kind for a string or int map, or
// a value that is no map, gives false.
bool mapRemove(const Value& map, const Value& key) {
    switch (map.type()) {
        case Type::StringMap: return key.isString() && static_cast<StringMap*>(map.object())->remove(key.asString());
        case Type::IntMap: return key.isNumber() && static_cast<IntMap*>(map.object())->remove(key.toInt());
        case Type::ObjectMap: return static_cast<ObjectMap*>(map.object())->remove(key);
        case Type::EnumMap: return static_cast<EnumMap*>(map.object())->remove(key);
        default: return false;
    }
}

// Stricter than the lookups: object and enumeration maps raise a cast error for a key of the wrong
// kind instead of passing over it. A value that is no map is left alone without an error.
void mapSet(const Value& map, const Value& key, const Value& v) {
    switch (map.type()) {
        case Type::StringMap: static_cast<StringMap*>(map.object())->set(fromValue<String>(key), v); break;
        case Type::IntMap: static_cast<IntMap*>(map.object())->set(key.toInt(), v); break;
        case Type::ObjectMap:
            // ObjectKeyHash and ObjectKeyEq handle just two cases, strings by text and objects by
            // identity, so other keys must be stopped before they reach the map.
            if (!key.isObject() && !key.isString()) throwCastError(key, "Object");
            static_cast<ObjectMap*>(map.object())->set(key, v);
            break;
        case Type::EnumMap:
            if (key.type() != Type::EnumValue) throwCastError(key, "EnumValue");
            static_cast<EnumMap*>(map.object())->set(key, v);
            break;
        default: break;
    }
}

// Distinct names: a unity build puts this file's helpers beside other files'.
namespace {
namespace kindmembers {

using Args = std::span<const Value>;
using Body = Value (*)(const Value& self, Args args);

// Lets the bodies below read arguments without checking the count: a missing one is null, so
// push() without arguments appends a null. The static null outlives the call, which keeps the
// returned reference good.
const Value& argAt(Args args, size_t i) {
    static const Value none;
    return i < args.size() ? args[i] : none;
}

// Adds the members to `existing` when it is given, otherwise to a new record. Body is a plain
// function pointer, so the lambdas in the tables cannot capture anything; the object they work on
// arrives as `self`.
ClassInfo* kindRecord(const char* name, std::initializer_list<std::pair<const char*, Body>> members,
                      ClassInfo* existing = nullptr) {
    ClassInfo* c = existing;
    if (!c) {
        c = new ClassInfo(String(name), nullptr, false);
        c->retain();  // records live for the whole run
    }
    for (auto& [n, body] : members) {
        ClassInfo::Method m;
        m.name = String(n);
        m.callOn = body;
        c->addMethod(std::move(m));
    }
    return c;
}

// These casts do not test the type: a record's bodies must be called with a `self` of the kind
// that kindClass pairs with that record.
Array& arr(const Value& v) { return *static_cast<Array*>(v.object()); }
const MapBase& mapOf(const Value& v) { return *static_cast<const MapBase*>(v.object()); }
Bytes& bytes(const Value& v) { return *static_cast<Bytes*>(v.object()); }
int intAt(Args a, size_t i) { return argAt(a, i).toInt(); }

// Extends the record that Registry::builtin gives for "Array", or makes a new one when that is
// null. Several bodies work on `items` directly, so they must keep it a plain list in element
// order.
ClassInfo* arrayRecord() {
    return kindRecord("Array", {
        {"get_length", [](const Value& s, Args) { return Value(int32_t(arr(s).length())); }},
        {"push", [](const Value& s, Args a) { return Value(arr(s).push(argAt(a, 0))); }},
        {"pop", [](const Value& s, Args) { return arr(s).pop(); }},
        {"shift", [](const Value& s, Args) { return arr(s).shift(); }},
        {"unshift", [](const Value& s, Args a) { arr(s).insert(0, argAt(a, 0)); return Value(); }},
        {"insert", [](const Value& s, Args a) { arr(s).insert(intAt(a, 0), argAt(a, 1)); return Value(); }},
        {"remove", [](const Value& s, Args a) { return Value(arr(s).remove(argAt(a, 0))); }},
        {"indexOf", [](const Value& s, Args a) { return Value(int32_t(arr(s).indexOf(argAt(a, 0), intAt(a, 1)))); }},
        {"lastIndexOf", [](const Value& s, Args a) {
             auto& items = arr(s).items;
             // The test comes before the decrement, so three items are visited as 2, 1, 0, an
             // empty array is not entered and the unsigned index is not used after it wraps.
             for (size_t i = items.size(); i-- > 0;)
                 if (items[i].equals(argAt(a, 0))) return Value(int32_t(i));
             return Value(int32_t(-1));
         }},
        {"contains", [](const Value& s, Args a) { return Value(arr(s).indexOf(argAt(a, 0)) >= 0); }},
        {"join", [](const Value& s, Args a) {
             std::vector<String> parts;
             for (auto& v : arr(s).items) parts.push_back(v.toString());
             return Value(String::join(parts, argAt(a, 0).toString()));
         }},
        {"copy", [](const Value& s, Args) { return Value(arr(s).copy()); }},
        {"concat", [](const Value& s, Args a) {
             // The elements are added to a copy, so the array itself is unchanged and may also be
             // its own argument. An argument that is no array adds nothing.
             auto r = arr(s).copy();
             if (auto b = argAt(a, 0).as<Array>()) r->items.insert(r->items.end(), b->items.begin(), b->items.end());
             return Value(r);
         }},
        {"slice", [](const Value& s, Args a) {
             // Negative bounds count from the end: with 5 items, slice(-3, -1) gives from 2 and to
             // 4, so items 2 and 3. One that reaches before the start becomes 0, as -9 does.
             auto& items = arr(s).items;
             int n = int(items.size());
             int from = intAt(a, 0);
             // The argument count is tested, not the value, so only an absent end means the whole
             // rest; a null passed for it goes through toInt.
             int to = a.size() > 1 ? intAt(a, 1) : n;
             if (from < 0) from = std::max(0, n + from);
             if (to < 0) to = std::max(0, n + to);
             // Both bounds are held to n before they become iterator offsets: slice(2, 9) of 5
             // items ends at 5.
             from = std::min(from, n);
             to = std::min(to, n);
             std::vector<Value> v;
             // Bounds that meet or cross, such as slice(4, 2), leave the new array empty; without
             // the test the range would run backwards.
             if (from < to) v.assign(items.begin() + from, items.begin() + to);
             return Value(Array::of(std::move(v)));
         }},
        {"reverse", [](const Value& s, Args) {
             // Reverses the array in place and returns null, not a new array.
             std::reverse(arr(s).items.begin(), arr(s).items.end());
             return Value();
         }},
        {"iterator", [](const Value& s, Args) { return Value(Ref<Iterator>(new ArrayIterator(s.as<Array>()))); }},
        {"toString", [](const Value& s, Args) { return Value(arr(s).toString()); }},
    }, Registry::builtin("Array"));
}

// These members leave the string as it is and return new values; toString hands back the same
// value.
ClassInfo* stringRecord() {
    return kindRecord("String", {
        {"get_length", [](const Value& s, Args) { return Value(int32_t(s.asString().length())); }},
        {"charAt", [](const Value& s, Args a) {
             const String& t = s.asString();
             int i = intAt(a, 0);
             // The range check comes first, so data() + i is formed only for an index inside the
             // string. One UTF-16 unit is taken, which for a character outside the basic plane is
             // half of its pair.
             return Value(t.charCodeAt(i) < 0 ? String("") : String::fromUnits(t.data() + i, 1));
         }},
        {"charCodeAt", [](const Value& s, Args a) {
             int c = s.asString().charCodeAt(intAt(a, 0));
             // An index outside the string gives null here, where charAt gives an empty string.
             return c < 0 ? Value() : Value(int32_t(c));
         }},
        {"indexOf", [](const Value& s, Args a) {
             return Value(int32_t(s.asString().indexOf(fromValue<String>(argAt(a, 0)), intAt(a, 1))));
         }},
        {"lastIndexOf", [](const Value& s, Args a) {
             return Value(int32_t(s.asString().lastIndexOf(fromValue<String>(argAt(a, 0)), a.size() > 1 ? intAt(a, 1) : -1)));
         }},
        {"substr", [](const Value& s, Args a) { return Value(s.asString().substr(intAt(a, 0), a.size() > 1 ? intAt(a, 1) : -1)); }},
        {"substring", [](const Value& s, Args a) {
             // The second argument is an end position, so an absent one becomes the largest int,
             // which no string's length exceeds.
             return Value(s.asString().substring(intAt(a, 0), a.size() > 1 ? intAt(a, 1) : 0x7FFFFFFF));
         }},
        {"split", [](const Value& s, Args a) {
             std::vector<Value> parts;
             // Each part is wrapped as a Value because script arrays hold values, not strings.
             for (auto& p : s.asString().split(fromValue<String>(argAt(a, 0)))) parts.push_back(Value(p));
             return Value(Array::of(std::move(parts)));
         }},
        {"toUpperCase", [](const Value& s, Args) { return Value(s.asString().toUpperCase()); }},
        {"toLowerCase", [](const Value& s, Args) { return Value(s.asString().toLowerCase()); }},
        {"toString", [](const Value& s, Args) { return s; }},
    });
}

// One record serves all four map types, because its bodies go through mapGet, mapSet and the like,
// which switch on the type, or through the virtual methods of MapBase. Both "keys" and "iterator"
// copy their list first, so changes to the map during the iteration do not show in it.
ClassInfo* mapRecord() {
    return kindRecord("Map", {
        {"get", [](const Value& s, Args a) { return mapGet(s, argAt(a, 0)); }},
        {"set", [](const Value& s, Args a) {
             mapSet(s, argAt(a, 0), argAt(a, 1));
             return Value();
         }},
        {"exists", [](const Value& s, Args a) { return Value(mapHas(s, argAt(a, 0))); }},
        {"remove", [](const Value& s, Args a) { return Value(mapRemove(s, argAt(a, 0))); }},
        {"keys", [](const Value& s, Args) { return Value(Ref<Iterator>(new ListIterator(mapOf(s).keyValues()))); }},
        {"iterator", [](const Value& s, Args) { return Value(Ref<Iterator>(new ListIterator(mapOf(s).valueList()))); }},
        {"toString", [](const Value& s, Args) { return Value(mapOf(s).toString()); }},
    });
}

// Numbers cross between script values and the buffer's own widths here, with the position as the
// first argument of each read and write.
ClassInfo* bytesRecord() {
    return kindRecord("Bytes", {
        {"get_length", [](const Value& s, Args) { return Value(int32_t(bytes(s).length())); }},
        {"get", [](const Value& s, Args a) { return Value(int32_t(bytes(s).get(intAt(a, 0)))); }},
        {"set", [](const Value& s, Args a) {
             bytes(s).set(intAt(a, 0), intAt(a, 1));
             return Value();
         }},
        {"getUInt16", [](const Value& s, Args a) { return Value(int32_t(bytes(s).getUInt16(intAt(a, 0)))); }},
        {"setUInt16", [](const Value& s, Args a) {
             bytes(s).setUInt16(intAt(a, 0), intAt(a, 1));
             return Value();
         }},
        {"getInt32", [](const Value& s, Args a) { return Value(bytes(s).getInt32(intAt(a, 0))); }},
        {"setInt32", [](const Value& s, Args a) {
             bytes(s).setInt32(intAt(a, 0), intAt(a, 1));
             return Value();
         }},
        {"getFloat", [](const Value& s, Args a) { return Value(double(bytes(s).getFloat(intAt(a, 0)))); }},
        {"setFloat", [](const Value& s, Args a) {
             // The value is narrowed to 32 bits before it is stored, so 0.1 reads back through
             // getFloat as about 0.1000000015; setting and getting the same number need not
             // compare equal.
             bytes(s).setFloat(intAt(a, 0), float(argAt(a, 1).toFloat()));
             return Value();
         }},
        {"getDouble", [](const Value& s, Args a) { return Value(bytes(s).getDouble(intAt(a, 0))); }},
        {"blit", [](const Value& s, Args a) {
             Ref<Bytes> src = fromValue<Ref<Bytes>>(argAt(a, 1));
             // Must come before *src below, which would dereference null; a null source is
             // reported as a null access instead.
             if (!src) throwNullAccess();
             bytes(s).blit(intAt(a, 0), *src, intAt(a, 2), intAt(a, 3));
             return Value();
         }},
        {"sub", [](const Value& s, Args a) { return Value(bytes(s).sub(intAt(a, 0), intAt(a, 1))); }},
        {"getString", [](const Value& s, Args a) { return Value(bytes(s).getString(intAt(a, 0), intAt(a, 1))); }},
        {"toString", [](const Value& s, Args) { return Value(bytes(s).toString()); }},
    });
}

}  // namespace kindmembers
}  // namespace

// Gives the member record for a built-in kind, the same pointer on each call, or null for a type
// that has none here, which callers must expect.
ClassInfo* kindClass(Type t) {
    using namespace kindmembers;
    // All four records are built on the first call, whatever type it asks for, and not at program
    // start, so the registry is not read during static initialization on their account.
    static ClassInfo* const array = arrayRecord();
    static ClassInfo* const string = stringRecord();
    static ClassInfo* const map = mapRecord();
    static ClassInfo* const byteRecord = bytesRecord();
    switch (t) {
        case Type::Array: return array;
        case Type::String: return string;
        case Type::StringMap:
        case Type::IntMap:
        case Type::ObjectMap:
        case Type::EnumMap: return map;
        case Type::Bytes: return byteRecord;
        default: return nullptr;
    }
}

}  // namespace rt
