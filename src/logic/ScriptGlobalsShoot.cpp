// The script API's group of the shoot-em-up level: its parts (the next one, the current one),
// the sideways band, the flying height, the rows' place and spacing, the scrolling speed and the
// waits for a new row and for every row cleared.
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"
#include "map/ShootLevel3d.h"

namespace logic {

using rt::Value;
using Args = ScriptGlobals::Args;

namespace script_shoot {
namespace {

map::ShootLevel3d& level() { return map::ShootLevel3d::current(); }

}  // namespace
}  // namespace script_shoot

using script_shoot::level;

Value ScriptGlobals::a_nextShootPart(Args a) {
    Value k = script_api::arg(a, 0);
    // Without a further part the continuation is never called, as the level's rule says.
    level().toNextPart([k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::getMinX(Args) { return Value(level().minX()); }
Value ScriptGlobals::getMaxX(Args) { return Value(level().maxX()); }
Value ScriptGlobals::getOZ(Args) { return Value(level().getZ()); }
Value ScriptGlobals::getOY(Args) { return Value(level().oy); }
Value ScriptGlobals::getHSpacing(Args) { return Value(level().dh); }

// The level scrolls forwards only, and each part must pass through the view in several updates
// (a part's height is 64 rows or more): any other speed is refused where the script gives it.
Value ScriptGlobals::scrollSpeed(Args a) {
    double v = script_api::num(a, 0);
    if (!(v >= 0 && v <= map::ShootLevel3d::MAX_SCROLL_SPEED))
        rt::throwError(Value(rt::String("scrollSpeed: ") + Value(v).toString() + rt::String(" is not a speed from 0 to ") +
                             Value(map::ShootLevel3d::MAX_SCROLL_SPEED).toString()));
    level().scrollSpeed = v;
    return Value();
}

Value ScriptGlobals::getShootPart(Args) { return Value(level().nextPart); }

Value ScriptGlobals::setShootPart(Args a) {
    level().setPart(script_api::intArg(a, 0));
    return Value();
}

Value ScriptGlobals::a_nextWave(Args a) {
    Value k = script_api::arg(a, 0);
    level().nextWave([k] { script_api::callK(k); }, script_api::num(a, 1));
    return Value();
}

Value ScriptGlobals::a_waitCleared(Args a) {
    Value k = script_api::arg(a, 0);
    level().waveCleared([k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::getCurrentRow(Args) { return Value(level().getCurrentRow()); }

}  // namespace logic
