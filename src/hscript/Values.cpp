/*
 * Gives script values their comparison and addition rules and lets scripts walk through native
 * collections. Both operators try the types in a fixed order, and the first rule that fits
 * decides. Iterators are reached either as objects, through nativeIterator, or by method name,
 * where iteratorGet wraps iteratorCall in a function value.
 */
#include "hscript/Values.h"

#include <algorithm>
#include <unordered_map>

#include "hscript/Expr.h"
#include "rt/Enum.h"
#include "rt/Error.h"

namespace hscript {

using rt::String;
using rt::Type;
using rt::Value;

// ---- comparison and addition ----

Order compare(const Value& a, const Value& b) {
    // Numbers come first so that an Int and a Float can meet: 1 and 1.0 are Equal. After that null
    // is settled, and any other pair of different types is Unordered.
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
        // Null sorts below everything else: null against -5 is Less.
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
            // Identity decides, so two enum values built separately are Unordered even with the
            // same constructor and parameters.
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
    // The sum is taken unsigned because signed overflow is undefined in C++: 2147483647 + 1 wraps
    // to -2147483648. The general number rule below would turn two ints into a float.
    if (a.isInt() && b.isInt()) return Value(int32_t(uint32_t(a.asInt()) + uint32_t(b.asInt())));
    // Tested before the null rules, so null beside a string is joined as text and not dropped.
    if (a.isString() || b.isString()) return Value(a.toString() + b.toString());
    if (a.isNumber() && b.isNumber()) return Value(a.asNumber() + b.asNumber());
    if (a.isNumber() && b.isNull()) return a;
    if (a.isNull() && b.isNumber()) return b;
    if (a.isNull() && b.isNull()) return Value(0.0);
    rt::throwError(Value(String("Can't add ") + a.toString() + String("(") + a.typeName() + String(") and ") +
                         b.toString() + String("(") + b.typeName() + String(")")));
}

// ---- iterators ----

static const rt::MapBase* asMap(const Value& v) { return isMap(v) ? static_cast<const rt::MapBase*>(v.object()) : nullptr; }

rt::Ref<Iterator> nativeIterator(const Value& v) {
    if (v.type() == Type::Array) return rt::Ref<Iterator>(new ArrayIterator(v.as<rt::Array>()));
    if (auto* m = asMap(v)) return rt::Ref<Iterator>(new ListIterator(m->valueList()));
    // The iterator itself comes back, not a fresh one, so a second loop over it goes on where the
    // first stopped.
    if (auto it = v.as<Iterator>()) return it;
    return nullptr;
}

// ---- members of iterators ----

bool iteratorCall(const Value& o, const String& name, std::span<const Value> args, Value& out) {
    (void)args;
    auto it = o.as<Iterator>();
    if (!it) return false;
    // next does not ask hasNext first: a RangeIterator from 0 to 2 returns 2 on its third call. An
    // unknown name leaves out untouched.
    if (eqAscii(name, "hasNext")) out = Value(it->hasNext());
    else if (eqAscii(name, "next")) out = it->next();
    else if (eqAscii(name, "iterator")) out = o;
    else return false;
    return true;
}

bool iteratorGet(const Value& o, const String& name, Value& out) {
    // These names must match those of iteratorCall, since the function built below ignores its
    // result and would return an unset Value for a name unknown there.
    if (!o.as<Iterator>() || !(eqAscii(name, "hasNext") || eqAscii(name, "next") || eqAscii(name, "iterator"))) return false;
    // Copies are captured because the function value can outlive the references o and name.
    Value self = o;
    String n = name;
    out = Value(rt::varargs([self, n](std::span<const Value> args) {
        Value r;
        iteratorCall(self, n, args, r);
        return r;
    }));
    return true;
}

}  // namespace hscript
