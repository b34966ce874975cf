// Stand-in until the allies' powers land: the level script sends a power to an object through
// its handle with the special "power" (value: the power's name), which calls the object's
// `powerAction` as an ally's power projectile will.
#pragma once

#include "ent/Actionable.h"

namespace ent::active {

// True when the special was "power" (handled and continued).
bool powerSpecialStandIn(Actionable& target, const rt::String& name, const rt::Value& value, rt::Callback<void()> onEnd);

}  // namespace ent::active
