/*
 * Turns a script special named "power" into a level 1 `powerAction` on the target, continuing the
 * script at once.
 */
#include "ent/active/PowerStandIn.h"

namespace ent::active {

bool powerSpecialStandIn(Actionable& target, const rt::String& name, const rt::Value& value, rt::Callback<void()> onEnd) {
    if (name != rt::String("power")) return false;
    target.powerAction(value.isString() ? value.asString() : value.toString(), 1, [] {});
    if (onEnd) onEnd();
    return true;
}

}  // namespace ent::active
