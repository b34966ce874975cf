/*
 * Keeps the registry of connected controllers and turns their events into button and axis arrays.
 * Pad::wait starts it all: it opens the controllers already present and adds a frame-loop step
 * that snapshots the buttons. Events then change the live arrays, and isPressed compares those
 * with the snapshot. The waitPad callback hears of new pads and also of button and axis activity,
 * so its owner can follow the pad in use.
 */
#include "hxd/Pad.h"

#include <algorithm>

#include "rt/MainLoop.h"
#include "rt/StaticInit.h"
#include "rt/Reflect.h"

namespace hxd {

Pad::Config Pad::CONFIG_SDL;
Pad::Thresholds Pad::ANALOG_BUTTON_THRESHOLDS;
Pad::Config Pad::DEFAULT_CONFIG;
bool Pad::initDone;
std::map<int32_t, rt::Ref<Pad>> Pad::pads;
rt::Callback<void(rt::Ref<Pad>)> Pad::waitPad;
std::vector<rt::Callback<void()>> Pad::controllerChanged;

QV_REFLECT(hxd::Pad, "hxd.Pad") {
    b.constructor<>();
    b.field("connected", &Pad::connected);
    b.field("index", &Pad::index);
    b.field("xAxis", &Pad::xAxis);
    b.field("yAxis", &Pad::yAxis);
    b.field("onDisconnect", &Pad::onDisconnect);
    b.method("isDown", &Pad::isDown);
    b.method("isPressed", &Pad::isPressed);
    b.method("value", &Pad::value);
}

QV_STATIC_INIT("hxd.Pad") {
    // Button indexes are 6 plus the library's number, so A is 6 and start is 12; 11 is skipped
    // here and has a null name below, which keeps names aligned with the indexes.
    Pad::Config c{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, {}};
    for (const char* n : {"LX", "LY", "RX", "RY", "LT", "RT", "A", "B", "X", "Y", "Back", "", "Start", "LCLK", "RCLK",
                          "LB", "RB", "DUp", "DDown", "DLeft", "DRight"})
        c.names.push_back(*n ? rt::String(n) : rt::String());
    Pad::CONFIG_SDL = c;
    Pad::ANALOG_BUTTON_THRESHOLDS = {0.3, 0.25};
    Pad::DEFAULT_CONFIG = c;
    Pad::initDone = false;
    Pad::pads.clear();
    Pad::waitPad = nullptr;
    Pad::controllerChanged.clear();
}

void Pad::construct() {
    connected = true;
    // No instance id yet; initPad sets it, and a dummy pad keeps -1.
    index = -1;
    xAxis = yAxis = 0;
    onDisconnect = [] {};
}

rt::Ref<Pad> Pad::createDummy() {
    auto p = rt::create<Pad>();
    p->connected = false;
    return p;
}

void Pad::setButton(int i, bool down) {
    if (i < 0) return;
    if (size_t(i) >= buttons.size()) buttons.resize(size_t(i) + 1, false);
    if (size_t(i) >= values.size()) values.resize(size_t(i) + 1, 0);
    buttons[size_t(i)] = down;
    // Buttons are mirrored as 1 or 0 so that value() works for any layout index.
    values[size_t(i)] = down ? 1 : 0;
}

// Unlike setButton this has no check for a negative index; the callers pass only 0 to 5.
void Pad::setAxis(int i, double v) {
    if (size_t(i) >= buttons.size()) buttons.resize(size_t(i) + 1, false);
    if (size_t(i) >= values.size()) values.resize(size_t(i) + 1, 0);
    // The previous reading, taken back from the stored value (y axes are stored inverted).
    bool inverted = i == 1 || i == 3;
    double prev = inverted ? -values[size_t(i)] : values[size_t(i)];
    // With thresholds 0.3 and 0.25, a rise from 0 to 0.28 leaves the button up and 0.31 presses
    // it; falling back to 0.28 keeps it down, and 0.2 releases it. The test uses the reading
    // before inversion, so a y axis counts as pressed when pushed down.
    if (v > ANALOG_BUTTON_THRESHOLDS.press && v > prev) buttons[size_t(i)] = true;
    if (v < ANALOG_BUTTON_THRESHOLDS.release && v < prev) buttons[size_t(i)] = false;
    values[size_t(i)] = inverted ? -v : v;
    if (i == 0) xAxis = v;
    if (i == 1) yAxis = v;
}

void Pad::wait(rt::Callback<void(rt::Ref<Pad>)> onPad) {
    // Set before the scan below, so controllers already connected are reported to it. Later calls
    // only replace the callback and do not report known pads again.
    waitPad = std::move(onPad);
    if (initDone) return;
    initDone = true;
    int n = sdl::GameController::countDevices();
    for (int i = 0; i < n; i++) initPad(i);
    // The button snapshot runs at the start of every frame-loop iteration, before the event pump.
    rt::MainLoop::add([] { Pad::syncPads(); });
}

void Pad::initPad(int deviceIndex) {
    auto c = rt::create<sdl::GameController>(deviceIndex);
    if (!c->ptr) return;
    auto p = rt::create<Pad>();
    // The parameter is a device index, but the registry is keyed by instance id, which button and
    // axis events are looked up by.
    p->index = c->getInstanceId();
    p->d = c;
    pads[p->index] = p;
    // Loads the current state, so a button held while connecting is down at once; prevButtons is
    // still empty, so it also counts as pressed until the next snapshot.
    for (int i = 0; i < 6; i++) p->setAxis(i, c->getAxis(i) / 32767.0);
    for (int i = 0; i < 15; i++) p->setButton(6 + i, c->getButton(i));
    onControllerChanged();
    if (waitPad) waitPad(p);
}

void Pad::disconnect() {
    // This drops the registry's reference, so the caller must hold its own for the lines below, as
    // onEvent does with its local pad.
    pads.erase(index);
    if (d) d->close();
    connected = false;
}

void Pad::onEvent(const sdl::Event& e) {
    using namespace sdl::EventType;
    auto it = pads.find(e.controller);
    rt::Ref<Pad> pad = it == pads.end() ? nullptr : it->second;
    switch (e.type) {
    case GControllerAdded:
        if (!initDone) return;
        if (pad) {
            pad->disconnect();
            if (pad->onDisconnect) pad->onDisconnect();
        }
        initPad(e.controller);
        break;
    case GControllerRemoved:
        if (pad) {
            pad->disconnect();
            if (pad->onDisconnect) pad->onDisconnect();
        }
        onControllerChanged();
        break;
    case GControllerDown:
    case GControllerUp:
        // Runs before the new state is stored, and passes null when the event's controller is not
        // registered.
        updateCurrentPad(pad);
        if (pad && e.button >= 0) pad->setButton(6 + e.button, e.type == GControllerDown);
        break;
    case GControllerAxis:
        updateCurrentPad(pad);
        if (pad && e.button >= 0 && e.button <= 5) pad->setAxis(e.button, e.value / 32767.0);
        break;
    default: break;
    }
}

void Pad::syncPads() {
    // A full copy, so a button that stays down is in both arrays from the next iteration on and
    // stops counting as pressed.
    for (auto& [id, p] : pads) p->prevButtons = p->buttons;
}

void Pad::updateCurrentPad(rt::Ref<Pad> p) {
    if (waitPad) waitPad(std::move(p));
}

int Pad::controllerCount() {
    return int(std::count_if(pads.begin(), pads.end(), [](auto& kv) { return bool(kv.second->d); }));
}

void Pad::addControllerChangedCallback(rt::Callback<void()> f) {
    // A callback already in the list is not added again, so one removal is enough.
    if (std::find(controllerChanged.begin(), controllerChanged.end(), f) == controllerChanged.end())
        controllerChanged.push_back(std::move(f));
}

void Pad::removeControllerChangedCallback(const rt::Callback<void()>& f) {
    auto it = std::find(controllerChanged.begin(), controllerChanged.end(), f);
    if (it != controllerChanged.end()) controllerChanged.erase(it);
}

void Pad::onControllerChanged() {
    // Iterates over a copy because a callback may add or remove entries, which would invalidate
    // iterators into the live list.
    auto list = controllerChanged;
    for (auto& f : list) f();
}

// Builds a new object on each call, so changing one result leaves the others alone; menu and ddrUp
// share the Y button.
rt::Ref<rt::Anon> Pad::defaultPadConfig() {
    const Config& c = DEFAULT_CONFIG;
    rt::Ref<rt::Anon> a(new rt::Anon());
    a->set("confirm", c.A);
    a->set("attack", c.X);
    a->set("cancel", c.B);
    a->set("menu", c.Y);
    a->set("L", c.LB);
    a->set("R", c.RB);
    a->set("ddrUp", c.Y);
    a->set("analogX", c.analogX);
    a->set("analogY", c.analogY);
    a->set("analogYInv", true);
    a->set("left", c.dpadLeft);
    a->set("right", c.dpadRight);
    a->set("up", c.dpadUp);
    a->set("down", c.dpadDown);
    return a;
}

}  // namespace hxd
