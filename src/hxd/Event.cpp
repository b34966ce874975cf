/*
 * Registers the event kinds and the event class for reflection, and fills in a new event. The
 * 64-bit finger id is in neither the reflected constructor nor the reflected fields.
 */
#include "hxd/Event.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(hxd::EventKind, "hxd.EventKind", EPush, ERelease, EMove, EOver, EOut, EWheel, EFocus,
             EFocusLost, EKeyDown, EKeyUp, EReleaseOutside, ETextInput, ECheck, EWillEnterBackground,
             EDidEnterBackground, EWillEnterForeground, EDidEnterForeground);

QV_REFLECT(hxd::Event, "hxd.Event") {
    b.constructor<hxd::EventKind, double, double>();
    b.field("kind", &hxd::Event::kind);
    b.field("relX", &hxd::Event::relX);
    b.field("relY", &hxd::Event::relY);
    b.field("relZ", &hxd::Event::relZ);
    b.field("propagate", &hxd::Event::propagate);
    b.field("cancel", &hxd::Event::cancel);
    b.field("button", &hxd::Event::button);
    b.field("touchId", &hxd::Event::touchId);
    b.field("keyCode", &hxd::Event::keyCode);
    b.field("charCode", &hxd::Event::charCode);
    b.field("wheelDelta", &hxd::Event::wheelDelta);
}

namespace hxd {

// Fields not assigned here keep their in-class defaults, so calling this on a used event would
// leave its old propagate, cancel and key codes.
void Event::construct(EventKind k, double x, double y, int64_t finger) {
    kind = k;
    relX = x;
    relY = y;
    fingerId = finger;
    button = 0;
}

}  // namespace hxd
