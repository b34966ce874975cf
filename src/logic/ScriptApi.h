// Helpers shared by the source files of the script API's groups: the game, argument reading with
// the script's defaults and continuation calls.
#pragma once

#include <cmath>
#include <span>

#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/String.h"
#include "rt/Value.h"

class Game;
namespace logic {
class ScriptGlobals;
}

namespace logic::script_api {

// The game the operation acts in, with its queue and state; "<op> needs the game" without one.
Game& gameOf(const ScriptGlobals& g, const char* op);

inline rt::Value arg(std::span<const rt::Value> a, size_t i) { return i < a.size() ? a[i] : rt::Value(); }
inline double num(std::span<const rt::Value> a, size_t i, double def = 0) {
    rt::Value v = arg(a, i);
    return v.isNull() ? def : v.toFloat();
}
// A volume factor from 0 to 1 (`def` when absent); any other is refused where the script gives
// it ("<op>: 3 is not a volume from 0 to 1"), so that its line is named.
inline double volumeArg(std::span<const rt::Value> a, size_t i, double def, const char* op) {
    double v = num(a, i, def);
    if (!(v >= 0 && v <= 1))
        rt::throwError(rt::Value(rt::String(op) + rt::String(": ") + rt::Value(v).toString() + rt::String(" is not a volume from 0 to 1")));
    return v;
}
inline int32_t intArg(std::span<const rt::Value> a, size_t i, int32_t def = 0) {
    rt::Value v = arg(a, i);
    return v.isNull() ? def : v.toInt();
}
inline bool flag(std::span<const rt::Value> a, size_t i, bool def = false) {
    rt::Value v = arg(a, i);
    return v.isNull() ? def : v.isTrue();
}
inline rt::String str(std::span<const rt::Value> a, size_t i) {
    rt::Value v = arg(a, i);
    return v.isString() ? v.asString() : v.isNull() ? rt::String() : v.toString();
}
// A number a script gives for a place, an offset, a height or a pace of an object or the camera,
// with its default when absent: one that is no place (NaN, infinite) is refused, since the object
// would be lost there and the camera with it when it follows the object. `what` names the
// operation or field in the failure, "<what>: NaN is not a position".
inline double coord(std::span<const rt::Value> a, size_t i, const char* what, double def = 0) {
    double v = num(a, i, def);
    if (!std::isfinite(v))
        rt::throwError(rt::Value(rt::String(what) + rt::String(": ") + rt::Value(v).toString() + rt::String(" is not a position")));
    return v;
}
inline void callK(const rt::Value& k, const rt::Value& v = rt::Value()) {
    auto fn = k.as<rt::Function>();
    if (!fn) rt::throwError(rt::Value(rt::String("Invalid function ") + k.toString()));
    fn->call(std::span<const rt::Value>(&v, 1));
}

}  // namespace logic::script_api
