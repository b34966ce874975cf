#include "hscript/Values.h"

#include <algorithm>
#include <unordered_map>

#include "rt/Enum.h"
#include "rt/Error.h"

namespace hscript {

using rt::String;
using rt::Type;
using rt::Value;

// ---- comparison and addition ----

Order compare(const Value& a, const Value& b) {
    Type ta = a.type(), tb = b.type();
    if (a.isNumber() && b.isNumber()) {
        if (ta == Type::Int && tb == Type::Int) {
            int32_t x = a.asInt(), y = b.asInt();
            return x == y ? Order::Equal : x < y ? Order::Less : Order::Greater;
        }
        double x = a.asNumber(), y = b.asNumber();
        if (x == y) return Order::Equal;
        if (x < y) return Order::Less;
        if (x > y) return Order::Greater;
        return Order::Unordered;  // NaN
    }
    if (ta == Type::Null || tb == Type::Null) {
        if (ta == tb) return Order::Equal;
        return ta == Type::Null ? Order::Less : Order::Greater;
    }
    if (ta != tb) return Order::Unordered;
    switch (ta) {
        case Type::Bool:
            if (a.asBool() == b.asBool()) return Order::Equal;
            return a.asBool() ? Order::Greater : Order::Less;
        case Type::String: {
            int c = a.asString().compare(b.asString());
            return c == 0 ? Order::Equal : c < 0 ? Order::Less : Order::Greater;
        }
        case Type::Function:
            return a.equals(b) ? Order::Equal : Order::Unordered;
        case Type::EnumValue:
            return a.object() == b.object() ? Order::Equal : Order::Unordered;
        default: {
            rt::Object* x = a.object();
            rt::Object* y = b.object();
            if (x == y) return Order::Equal;
            // Two distinct objects of one kind differ; their order means nothing.
            if (ta == Type::Instance && x->getClass() != y->getClass()) return Order::Unordered;
            return x < y ? Order::Less : Order::Greater;
        }
    }
}

Value add(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return Value(int32_t(uint32_t(a.asInt()) + uint32_t(b.asInt())));
    if (a.isString() || b.isString()) return Value(a.toString() + b.toString());
    if (a.isNumber() && b.isNumber()) return Value(a.asNumber() + b.asNumber());
    if (a.isNumber() && b.isNull()) return a;
    if (a.isNull() && b.isNumber()) return b;
    if (a.isNull() && b.isNull()) return Value(0.0);
    rt::throwError(Value(String("Can't add ") + a.toString() + String("(") + a.typeName() + String(") and ") +
                         b.toString() + String("(") + b.typeName() + String(")")));
}

// ---- maps ----

bool isMap(const Value& v) {
    Type t = v.type();
    return t == Type::StringMap || t == Type::IntMap || t == Type::ObjectMap || t == Type::EnumMap;
}

Value mapGet(const Value& map, const Value& key) {
    switch (map.type()) {
        case Type::StringMap:
            return key.isString() ? static_cast<rt::StringMap*>(map.object())->get(key.asString()) : Value();
        case Type::IntMap:
            return key.isNumber() ? static_cast<rt::IntMap*>(map.object())->get(key.toInt()) : Value();
        case Type::ObjectMap: return static_cast<rt::ObjectMap*>(map.object())->get(key);
        case Type::EnumMap: return static_cast<rt::EnumMap*>(map.object())->get(key);
        default: return Value();
    }
}

void mapSet(const Value& map, const Value& key, const Value& v) {
    switch (map.type()) {
        case Type::StringMap:
            static_cast<rt::StringMap*>(map.object())->set(rt::fromValue<String>(key), v);
            break;
        case Type::IntMap: static_cast<rt::IntMap*>(map.object())->set(key.toInt(), v); break;
        case Type::ObjectMap:
            if (!key.isObject() && !key.isString()) rt::throwCastError(key, "Object");
            static_cast<rt::ObjectMap*>(map.object())->set(key, v);
            break;
        case Type::EnumMap:
            if (key.type() != Type::EnumValue) rt::throwCastError(key, "EnumValue");
            static_cast<rt::EnumMap*>(map.object())->set(key, v);
            break;
        default: break;
    }
}

static const rt::MapBase* asMap(const Value& v) { return isMap(v) ? static_cast<const rt::MapBase*>(v.object()) : nullptr; }

rt::Ref<Iterator> nativeIterator(const Value& v) {
    if (v.type() == Type::Array) return rt::Ref<Iterator>(new ArrayIterator(v.as<rt::Array>()));
    if (auto* m = asMap(v)) return rt::Ref<Iterator>(new ListIterator(m->valueList()));
    if (auto it = v.as<Iterator>()) return it;
    return nullptr;
}

// ---- members of the runtime's own kinds ----

namespace {

enum class M {
    length, push, pop, shift, unshift, insert, remove, indexOf, lastIndexOf, contains, join, copy,
    concat, slice, reverse, iterator, toString, charAt, charCodeAt, substr, substring, split,
    toUpperCase, toLowerCase, get, set, exists, keys, hasNext, next,
};

int memberId(const String& name) {
    static const std::unordered_map<String, int> ids = [] {
        const char* names[] = {"length", "push", "pop", "shift", "unshift", "insert", "remove", "indexOf",
                               "lastIndexOf", "contains", "join", "copy", "concat", "slice", "reverse",
                               "iterator", "toString", "charAt", "charCodeAt", "substr", "substring",
                               "split", "toUpperCase", "toLowerCase", "get", "set", "exists", "keys",
                               "hasNext", "next"};
        std::unordered_map<String, int> m;
        for (int i = 0; i < int(std::size(names)); i++) m.emplace(String(names[i]), i);
        return m;
    }();
    auto it = ids.find(name);
    return it == ids.end() ? -1 : it->second;
}

const Value& arg(std::span<const Value> args, size_t i) {
    static const Value none;
    return i < args.size() ? args[i] : none;
}

bool arrayCall(rt::Array& a, const Value& self, M m, std::span<const Value> args, Value& out) {
    auto& items = a.items;
    switch (m) {
        case M::push: out = Value(a.push(arg(args, 0))); return true;
        case M::pop: out = a.pop(); return true;
        case M::shift: out = a.shift(); return true;
        case M::unshift: a.insert(0, arg(args, 0)); return true;
        case M::insert: a.insert(arg(args, 0).toInt(), arg(args, 1)); return true;
        case M::remove: out = Value(a.remove(arg(args, 0))); return true;
        case M::indexOf: out = Value(int32_t(a.indexOf(arg(args, 0), arg(args, 1).toInt()))); return true;
        case M::lastIndexOf: {
            int32_t r = -1;
            for (size_t i = items.size(); i-- > 0;)
                if (items[i].equals(arg(args, 0))) {
                    r = int32_t(i);
                    break;
                }
            out = Value(r);
            return true;
        }
        case M::contains: out = Value(a.indexOf(arg(args, 0)) >= 0); return true;
        case M::join: {
            std::vector<String> parts;
            for (auto& v : items) parts.push_back(v.toString());
            out = Value(String::join(parts, arg(args, 0).toString()));
            return true;
        }
        case M::copy: out = Value(a.copy()); return true;
        case M::concat: {
            auto r = a.copy();
            if (auto b = arg(args, 0).as<rt::Array>()) r->items.insert(r->items.end(), b->items.begin(), b->items.end());
            out = Value(r);
            return true;
        }
        case M::slice: {
            int n = a.length();
            int from = arg(args, 0).toInt();
            int to = args.size() > 1 ? arg(args, 1).toInt() : n;
            if (from < 0) from = std::max(0, n + from);
            if (to < 0) to = std::max(0, n + to);
            from = std::min(from, n);
            to = std::min(to, n);
            std::vector<Value> v;
            if (from < to) v.assign(items.begin() + from, items.begin() + to);
            out = Value(rt::Array::of(std::move(v)));
            return true;
        }
        case M::reverse: std::reverse(items.begin(), items.end()); return true;
        case M::iterator: out = Value(rt::Ref<Iterator>(new ArrayIterator(self.as<rt::Array>()))); return true;
        case M::toString: out = Value(a.toString()); return true;
        default: return false;
    }
}

bool stringCall(const String& s, M m, std::span<const Value> args, Value& out) {
    switch (m) {
        case M::charAt: {
            int c = s.charCodeAt(arg(args, 0).toInt());
            out = Value(c < 0 ? String("") : String::fromUnits(s.data() + arg(args, 0).toInt(), 1));
            return true;
        }
        case M::charCodeAt: {
            int c = s.charCodeAt(arg(args, 0).toInt());
            out = c < 0 ? Value() : Value(int32_t(c));
            return true;
        }
        case M::indexOf: out = Value(int32_t(s.indexOf(rt::fromValue<String>(arg(args, 0)), arg(args, 1).toInt()))); return true;
        case M::lastIndexOf:
            out = Value(int32_t(s.lastIndexOf(rt::fromValue<String>(arg(args, 0)), args.size() > 1 ? arg(args, 1).toInt() : -1)));
            return true;
        case M::substr: out = Value(s.substr(arg(args, 0).toInt(), args.size() > 1 ? arg(args, 1).toInt() : -1)); return true;
        case M::substring:
            out = Value(s.substring(arg(args, 0).toInt(), args.size() > 1 ? arg(args, 1).toInt() : 0x7FFFFFFF));
            return true;
        case M::split: {
            std::vector<Value> parts;
            for (auto& p : s.split(rt::fromValue<String>(arg(args, 0)))) parts.push_back(Value(p));
            out = Value(rt::Array::of(std::move(parts)));
            return true;
        }
        case M::toUpperCase: out = Value(s.toUpperCase()); return true;
        case M::toLowerCase: out = Value(s.toLowerCase()); return true;
        case M::toString: out = Value(s); return true;
        default: return false;
    }
}

bool mapCall(const Value& self, M m, std::span<const Value> args, Value& out) {
    auto* map = static_cast<const rt::MapBase*>(self.object());
    switch (m) {
        case M::get: out = mapGet(self, arg(args, 0)); return true;
        case M::set: mapSet(self, arg(args, 0), arg(args, 1)); return true;
        case M::exists: {
            const Value& k = arg(args, 0);
            bool has = false;
            switch (self.type()) {
                case Type::StringMap: has = k.isString() && static_cast<const rt::StringMap*>(map)->has(k.asString()); break;
                case Type::IntMap: has = k.isNumber() && static_cast<const rt::IntMap*>(map)->has(k.toInt()); break;
                case Type::ObjectMap: has = static_cast<const rt::ObjectMap*>(map)->has(k); break;
                case Type::EnumMap: has = static_cast<const rt::EnumMap*>(map)->has(k); break;
                default: break;
            }
            out = Value(has);
            return true;
        }
        case M::remove: {
            const Value& k = arg(args, 0);
            bool removed = false;
            switch (self.type()) {
                case Type::StringMap: removed = k.isString() && static_cast<rt::StringMap*>(self.object())->remove(k.asString()); break;
                case Type::IntMap: removed = k.isNumber() && static_cast<rt::IntMap*>(self.object())->remove(k.toInt()); break;
                case Type::ObjectMap: removed = static_cast<rt::ObjectMap*>(self.object())->remove(k); break;
                case Type::EnumMap: removed = static_cast<rt::EnumMap*>(self.object())->remove(k); break;
                default: break;
            }
            out = Value(removed);
            return true;
        }
        case M::keys: out = Value(rt::Ref<Iterator>(new ListIterator(map->keyValues()))); return true;
        case M::iterator: out = Value(rt::Ref<Iterator>(new ListIterator(map->valueList()))); return true;
        case M::toString: out = Value(map->toString()); return true;
        default: return false;
    }
}

}  // namespace

bool builtinCall(const Value& o, const String& name, std::span<const Value> args, Value& out) {
    int id = memberId(name);
    if (id < 0) return false;
    M m = M(id);
    switch (o.type()) {
        case Type::Array: return arrayCall(*static_cast<rt::Array*>(o.object()), o, m, args, out);
        case Type::String: return stringCall(o.asString(), m, args, out);
        case Type::StringMap:
        case Type::IntMap:
        case Type::ObjectMap:
        case Type::EnumMap: return mapCall(o, m, args, out);
        case Type::Instance:
            if (auto it = o.as<Iterator>()) {
                if (m == M::hasNext) out = Value(it->hasNext());
                else if (m == M::next) out = it->next();
                else if (m == M::iterator) out = o;
                else return false;
                return true;
            }
            return false;
        default: return false;
    }
}

bool builtinGet(const Value& o, const String& name, Value& out) {
    int id = memberId(name);
    if (id < 0) return false;
    if (M(id) == M::length) {
        if (o.type() == Type::Array) out = Value(int32_t(static_cast<rt::Array*>(o.object())->length()));
        else if (o.isString()) out = Value(int32_t(o.asString().length()));
        else return false;
        return true;
    }
    // A method read as a value: probe that the kind has it, then bind it.
    Type t = o.type();
    bool kindHasMembers = t == Type::Array || t == Type::String || isMap(o) || o.as<Iterator>();
    if (!kindHasMembers) return false;
    Value self = o;
    String n = name;
    out = Value(rt::varargs([self, n](std::span<const Value> args) {
        Value r;
        if (!builtinCall(self, n, args, r)) rt::throwError(Value(self.typeName() + String(" has no method ") + n));
        return r;
    }));
    return true;
}

}  // namespace hscript
