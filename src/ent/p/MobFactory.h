// The table of the platform monster factory (`ent.p.Mob.create`): every kind key it knows, the
// class that plays it and how the level entry's value reaches the constructor. Every row's class
// has a builder; a row without one fails, named.
#pragma once

#include <vector>

#include "rt/String.h"
#include "rt/Value.h"

namespace ent::p {

struct MobFactory {
    // The constructor arguments: kind and position; with the value as a bool, an integer, a
    // record, as it is, or as text (nothing stays nothing); the value (an owner) in place of the kind.
    enum class Args { Kind, Bool, Int, Record, Value, Text, Owner };
    struct Row {
        const char* key;
        const char* cls;  // dotted class name
        Args args;
    };
    static const std::vector<Row>& table();
    // The row of an exact, case-sensitive key; null when none.
    static const Row* find(const rt::String& key);
    // The value as the row's constructor receives it.
    static rt::Value convert(Args a, const rt::Value& v);
    // Whether the class of the row has a builder (every row's must: `Mob::create` fails without).
    static bool built(const Row& r);
};

}  // namespace ent::p
