// The table of the top-down monster factory (`ent.z.Mob.create`): every kind key it knows, the
// class that plays it and how the level entry's value reaches the constructor. Every row's class
// has a builder; a kind without a row makes the generic, script-locked monster.
#pragma once

#include <vector>

#include "rt/String.h"
#include "rt/Value.h"

namespace ent::z {

struct MobFactory {
    // The constructor arguments: kind and position; with the value as it is, as text, as a bool,
    // as an int or as an optional bool; without a kind; with the kind "ZGuard"; the position only.
    enum class Args { Kind, Value, Text, Bool, Int, OptBool, NoKind, Guard, PosOnly };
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

}  // namespace ent::z
