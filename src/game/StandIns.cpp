// Registration and bodies of the input and camera stand-ins (Scroll, Input).
#include "game/Input.h"
#include "game/Scroll.h"
#include "rt/Reflect.h"

QV_REFLECT(Scroll, "Scroll") {
    b.field("x", &Scroll::x);
    b.field("y", &Scroll::y);
}
QV_REFLECT(Input, "Input") {}

void Input::setInputState(const rt::String& s) {
    history.push_back(state);
    state = s;
}

void Input::rollbackInputState() {
    if (history.empty()) return;
    state = history.back();
    history.pop_back();
}
