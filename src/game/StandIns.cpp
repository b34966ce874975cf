// Registration and bodies of the touch pad stand-in (Input).
#include "game/Input.h"
#include "rt/Reflect.h"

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
