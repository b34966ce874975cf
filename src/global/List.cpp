/*
 * Prints a List by joining the texts of its items, and registers its constructor and methods for
 * use by name.
 */
#include "global/List.h"
#include "rt/Reflect.h"

rt::String List::toString() const {
    std::vector<rt::String> parts;
    parts.reserve(items.size());
    for (auto& v : items) parts.push_back(v.toString());
    return rt::String("{") + rt::String::join(parts, rt::String(", ")) + rt::String("}");
}

QV_REFLECT(List, "List") {
    b.constructor<>();
    b.method("add", &List::add);
    b.method("get_length", &List::get_length);
}
