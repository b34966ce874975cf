/*
 * Turns stage events into signed frame stamps per key code and answers queries by comparing them
 * with the engine's current frame count. Queries about the current frame work between the arrival
 * of the events and the moment the engine counts the next frame. Press numbers are kept apart from
 * the stamps, so a release does not erase them.
 */
#include "hxd/Key.h"

#include "hxd/EngineApi.h"
#include "hxd/Stage.h"
#include "rt/StaticInit.h"

namespace hxd {

bool Key::initDone;
std::vector<int32_t> Key::keyPressed;
uint64_t Key::presses;
std::vector<uint64_t> Key::lastPress;
bool Key::ALLOW_KEY_REPEAT;

namespace {
// Kept in one place because dispose must hand the stage the same callback that initialize added.
rt::Callback<void(rt::Ref<Event>)>& listener() {
    static rt::Callback<void(rt::Ref<Event>)> l;
    return l;
}
}  // namespace

QV_STATIC_INIT("hxd.Key") {
    Key::initDone = false;
    Key::keyPressed.clear();
    Key::lastPress.clear();
    Key::ALLOW_KEY_REPEAT = false;
}

void Key::initialize() {
    // A second call first takes the old listener off the stage; otherwise each event would be
    // handled twice.
    if (initDone) dispose();
    initDone = true;
    keyPressed.clear();
    lastPress.clear();
    listener() = rt::Callback<void(rt::Ref<Event>)>([](rt::Ref<Event> e) { Key::onEvent(std::move(e)); });
    if (Stage* s = Stage::getInstance()) s->addEventTarget(listener());
}

void Key::dispose() {
    if (!initDone) return;
    if (Stage* s = Stage::getInstance()) s->removeEventTarget(listener());
    listener() = nullptr;
    initDone = false;
    keyPressed.clear();
    lastPress.clear();
}

int32_t Key::get(int32_t code) {
    return code >= 0 && size_t(code) < keyPressed.size() ? keyPressed[size_t(code)] : 0;
}

void Key::set(int32_t code, int32_t stamp) {
    if (code < 0) return;  // negative codes have no entry
    if (size_t(code) >= keyPressed.size()) keyPressed.resize(size_t(code) + 1, 0);
    keyPressed[size_t(code)] = stamp;
    // Only presses take a number; a release changes the stamp and leaves lastPress alone.
    if (stamp > 0) {
        if (size_t(code) >= lastPress.size()) lastPress.resize(size_t(code) + 1, 0);
        lastPress[size_t(code)] = ++presses;
    }
}

uint64_t Key::pressCount() { return presses; }

bool Key::pressedSince(int32_t code, uint64_t seen) {
    return code >= 0 && size_t(code) < lastPress.size() && lastPress[size_t(code)] > seen;
}

int32_t Key::frame() { return EngineApi::CURRENT ? EngineApi::CURRENT->getFrameCount() : 0; }

bool Key::isDown(int32_t code) { return get(code) > 0; }
// With frame count 10 a press is stamped 11 and matches here; once the count is 11 the test wants
// 12, and only isDown still holds.
bool Key::isPressed(int32_t code) { return get(code) == frame() + 1; }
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
        // A held key sends further key-down events; restamping them would make isPressed true
        // again and number a new press.
        if (!ALLOW_KEY_REPEAT && get(e.keyCode) > 0) break;
        set(e.keyCode, n + 1);
        break;
    case EventKind::EKeyUp: set(e.keyCode, -(n + 1)); break;
    default: break;
    }
}

}  // namespace hxd
