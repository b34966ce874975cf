/*
 * Compares nullable functions by their own equality and converts dynamic values to functions, with
 * null staying null.
 */
#include "rt/Function.h"

namespace rt {

bool sameFunction(const Function* a, const Function* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->equals(*b);
}

Ref<Function> Conv<Ref<Function>>::from(const Value& v) {
    if (v.isNull()) return nullptr;
    auto f = v.as<Function>();
    if (!f) throwCastError(v, "Function");
    return f;
}

}  // namespace rt
