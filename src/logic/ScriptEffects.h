// The effects a level script creates with `new` (portals, the jail water flow and puffs).
#pragma once

#include <span>

#include "rt/String.h"
#include "rt/Value.h"

namespace logic {
class ScriptGlobals;
}

namespace logic::script_globals {

// Whether `new cl(...)` makes an effect.
bool isEffectName(const rt::String& cl);
// The effect of `new cl(x, y, extra)` (a = cl, x, y, extra): the handle of the portals and the
// water flow, null for the puffs and for other names.
rt::Value newEffect(ScriptGlobals& g, const rt::String& cl, std::span<const rt::Value> a);

}  // namespace logic::script_globals
