/*
 * Exposes the event record to reflection as "sdl.Event", tying each field's text name to a member
 * pointer. The strings are separate from the C++ names: renaming a member leaves its string as it
 * was, and a new member needs its own line.
 */
#include "sdl/Event.h"
#include "rt/Reflect.h"

QV_REFLECT(sdl::Event, "sdl.Event") {
    b.constructor<>();
    b.field("type", &sdl::Event::type);
    b.field("mouseX", &sdl::Event::mouseX);
    b.field("mouseY", &sdl::Event::mouseY);
    b.field("mouseXRel", &sdl::Event::mouseXRel);
    b.field("mouseYRel", &sdl::Event::mouseYRel);
    b.field("button", &sdl::Event::button);
    b.field("wheelDelta", &sdl::Event::wheelDelta);
    b.field("state", &sdl::Event::state);
    b.field("keyCode", &sdl::Event::keyCode);
    b.field("keyRepeat", &sdl::Event::keyRepeat);
    b.field("controller", &sdl::Event::controller);
    b.field("value", &sdl::Event::value);
    b.field("fingerIdHigh", &sdl::Event::fingerIdHigh);
    b.field("fingerIdLow", &sdl::Event::fingerIdLow);
    b.field("saveName", &sdl::Event::saveName);
    b.field("saveData", &sdl::Event::saveData);
}
