#include "hxd/Key.h"

#include "hxd/EngineApi.h"
#include "hxd/Stage.h"
#include "rt/StaticInit.h"

namespace hxd {

bool Key::initDone;
std::vector<int32_t> Key::keyPressed;
std::vector<int32_t> Key::pressStamps;
bool Key::ALLOW_KEY_REPEAT;

namespace {
rt::Callback<void(rt::Ref<Event>)>& listener() {
    static rt::Callback<void(rt::Ref<Event>)> l;
    return l;
}
}  // namespace

QV_STATIC_INIT("hxd.Key") {
    Key::initDone = false;
    Key::keyPressed.clear();
    Key::pressStamps.clear();
    Key::ALLOW_KEY_REPEAT = false;
}

void Key::initialize() {
    if (initDone) dispose();
    initDone = true;
    keyPressed.clear();
    pressStamps.clear();
    listener() = rt::Callback<void(rt::Ref<Event>)>([](rt::Ref<Event> e) { Key::onEvent(std::move(e)); });
    if (Stage* s = Stage::getInstance()) s->addEventTarget(listener());
}

void Key::dispose() {
    if (!initDone) return;
    if (Stage* s = Stage::getInstance()) s->removeEventTarget(listener());
    listener() = nullptr;
    initDone = false;
    keyPressed.clear();
    pressStamps.clear();
}

int32_t Key::get(int32_t code) {
    return code >= 0 && size_t(code) < keyPressed.size() ? keyPressed[size_t(code)] : 0;
}

void Key::set(int32_t code, int32_t stamp) {
    if (code < 0) return;  // negative codes have no entry
    if (size_t(code) >= keyPressed.size()) keyPressed.resize(size_t(code) + 1, 0);
    keyPressed[size_t(code)] = stamp;
    if (stamp > 0) {
        if (size_t(code) >= pressStamps.size()) pressStamps.resize(size_t(code) + 1, 0);
        pressStamps[size_t(code)] = stamp;
    }
}

bool Key::pressedThisFrame(int32_t code) {
    return code >= 0 && size_t(code) < pressStamps.size() && pressStamps[size_t(code)] == frame() + 1;
}

int32_t Key::frame() { return EngineApi::CURRENT ? EngineApi::CURRENT->getFrameCount() : 0; }

// A key that went down and up again within one frame's events (a quick tap on a slow frame) still
// reads as down and pressed for that frame, so that the tap is not lost; it reads as released too.
bool Key::isDown(int32_t code) { return get(code) > 0 || pressedThisFrame(code); }
bool Key::isPressed(int32_t code) { return pressedThisFrame(code); }
bool Key::isReleased(int32_t code) { return get(code) == -(frame() + 1); }

void Key::onEvent(rt::Ref<Event> ev) {
    const Event& e = *ev;
    int32_t n = frame();
    switch (e.kind) {
    case EventKind::EPush:
        if (e.button >= 0 && e.button < 5) set(e.button, n + 1);
        break;
    case EventKind::ERelease:
        if (e.button >= 0 && e.button < 5) set(e.button, -(n + 1));
        break;
    case EventKind::EWheel: set(e.wheelDelta > 0 ? MOUSE_WHEEL_DOWN : MOUSE_WHEEL_UP, n + 1); break;
    case EventKind::EKeyDown:
        if (!ALLOW_KEY_REPEAT && get(e.keyCode) > 0) break;
        set(e.keyCode, n + 1);
        break;
    case EventKind::EKeyUp: set(e.keyCode, -(n + 1)); break;
    default: break;
    }
}

}  // namespace hxd
