// Registration and bodies of the input stand-ins (Keys, Input).
#include "game/Input.h"
#include "game/Keys.h"
#include "rt/Reflect.h"

QV_REFLECT(Keys, "Keys") {}
QV_REFLECT(Input, "Input") {}

void Keys::reset() {
    pressed = {};
    down = {};
    resets++;
}

void Input::setInputState(const rt::String& s) {
    history.push_back(state);
    state = s;
}

void Input::rollbackInputState() {
    if (history.empty()) return;
    state = history.back();
    history.pop_back();
}
