/*
 * Translates platform events into engine events and passes them to the registered listeners in the
 * order they were added. onEvent updates the pointer, size, blur and background state first, then
 * builds one engine event and hands it to event, so listeners read current values from the stage.
 * Controller events go to Pad instead, and window state changes only touch the stage and its
 * resize listeners. Keys go through CODEMAP, which static initialization fills with identity
 * values and initChars then overwrites in part.
 */
#include "hxd/Stage.h"

#include <algorithm>

#include "hxd/Pad.h"
#include "hxd/System.h"
#include "rt/StaticInit.h"
#include "rt/Reflect.h"
#include "sdl/Sdl.h"

namespace hxd {

std::vector<int32_t> Stage::CODEMAP;
rt::Ref<Stage> Stage::inst;

QV_REFLECT(hxd::Stage, "hxd.Stage") {
    b.field("fullScreenMode", &Stage::fullScreenMode);
    b.field("windowWidth", &Stage::windowWidth);
    b.field("windowHeight", &Stage::windowHeight);
    b.field("curMouseX", &Stage::curMouseX);
    b.field("curMouseY", &Stage::curMouseY);
    b.field("wasBlurred", &Stage::wasBlurred);
    b.method("get_mouseX", &Stage::get_mouseX);
    b.method("get_mouseY", &Stage::get_mouseY);
    b.method("get_width", &Stage::get_width);
    b.method("get_height", &Stage::get_height);
    b.method("setFullScreen", &Stage::setFullScreen);
}

// Every code maps to itself until initChars runs. Running this after initChars would undo its
// mappings.
QV_STATIC_INIT("hxd.Stage") {
    Stage::CODEMAP.resize(2048);
    for (int i = 0; i < 2048; i++) Stage::CODEMAP[size_t(i)] = i;
}

// The requested size holds only until a window exists; the window's real size then replaces it.
// Without a window, the requested size stays and still scales touch positions.
void Stage::construct(const rt::String& title, int width, int height, bool openWindow) {
    onClose = [] { return true; };
    curMouseX = curMouseY = 0;
    fullScreenMode = 2;
    windowWidth = width;
    windowHeight = height;
    if (!openWindow) return;
    window = rt::create<sdl::Window>(title, width, height);
    takeWindowSize();
}

void Stage::takeWindowSize() {
    if (!window) return;
    windowWidth = window->get_width();
    windowHeight = window->get_height();
}

// Ids are matched to callbacks by position, so both vectors change together, after syncTargetIds
// has repaired any mismatch.
void Stage::addEventTarget(rt::Callback<void(rt::Ref<Event>)> f) {
    syncTargetIds();
    eventTargets.push_back(std::move(f));
    targetIds_.push_back(++nextTargetId_);
}

// Removes the first equal callback. An unknown one is ignored.
void Stage::removeEventTarget(const rt::Callback<void(rt::Ref<Event>)>& f) {
    syncTargetIds();
    auto it = std::find(eventTargets.begin(), eventTargets.end(), f);
    if (it == eventTargets.end()) return;
    targetIds_.erase(targetIds_.begin() + (it - eventTargets.begin()));
    eventTargets.erase(it);
}

void Stage::syncTargetIds() {
    // The list was replaced as a whole: its entries count as added now, in their order.
    if (targetIds_.size() == eventTargets.size()) return;
    targetIds_.clear();
    for (size_t i = 0; i < eventTargets.size(); i++) targetIds_.push_back(++nextTargetId_);
}

// The newest resize listener runs first, the reverse of eventTargets.
void Stage::addResizeEvent(rt::Callback<void()> f) { resizeEvents.insert(resizeEvents.begin(), std::move(f)); }

void Stage::onResize() {
    // A copy is walked, so listeners added or removed during a resize take effect at the next one.
    auto list = resizeEvents;
    for (auto& f : list) f();
}

void Stage::event(const rt::Ref<Event>& e) {
    // The next entry is taken before each call: a listener removed by an earlier one is not
    // called, one added during the dispatch is, and one may remove itself.
    uint64_t last = 0;
    // With ids 1, 2, 3, suppose listener 2 removes listener 1. The list is then 2, 3 and i is 2,
    // but the entry before i is 3 rather than 2, so the search for the first id above 2 gives
    // index 1 and listener 3 is still called. The search relies on ids only ever growing.
    size_t i = 0;
    for (;;) {
        syncTargetIds();
        // Usually the entry after the last one called; when the list changed before it, the
        // first entry added after it.
        if (i > 0 && (i > targetIds_.size() || targetIds_[i - 1] != last))
            i = size_t(std::upper_bound(targetIds_.begin(), targetIds_.end(), last) - targetIds_.begin());
        if (i >= targetIds_.size()) return;
        last = targetIds_[i];
        // The callback is copied because the call may add or remove listeners and so move or
        // destroy the stored one.
        auto f = eventTargets[i++];
        f(e);
    }
}

void Stage::setFullScreen(bool on) {
    // A desktop's window keeps the mode the program chose (full screen, or the window --window
    // asked for); the engine's toggles apply to a device's borderless window.
    if (sdl::Sdl::windowRequest.mode != sdl::Sdl::WindowRequest::Borderless) return;
    if (window) window->set_displayMode(on ? fullScreenMode : 0);
}

// The first byte of the text sits in the lowest 8 bits, and its value tells the length of the
// sequence. Bytes C3 A9 arrive as 0xA9C3 and give (3 << 6) | 0x29 = 233, the letter é. Only the
// first character of the packed bytes is decoded.
int32_t Stage::decodeTextInput(int32_t k) {
    int32_t b0 = k & 0xFF, b1 = (k >> 8) & 0xFF, b2 = (k >> 16) & 0xFF, b3 = (k >> 24) & 0xFF;
    if (b0 < 0x80) return b0;
    if (b0 < 0xE0) return ((b0 & 0x3F) << 6) | (b1 & 0x7F);
    if (b0 < 0xF0) return ((b0 & 0x1F) << 12) | ((b1 & 0x7F) << 6) | (b2 & 0x7F);
    return ((b0 & 0x0F) << 18) | ((b1 & 0x7F) << 12) | ((b2 & 0x7F) << 6) | (b3 & 0x7F);
}

bool Stage::onEvent(sdl::Event& e) {
    using namespace sdl::EventType;
    rt::Ref<Event> ev;
    switch (e.type) {
    case Quit: return onClose();
    case MouseMove:
    case MouseDown:
    case MouseUp: {
        curMouseX = e.mouseX;
        curMouseY = e.mouseY;
        EventKind k = e.type == MouseMove ? EventKind::EMove : e.type == MouseDown ? EventKind::EPush : EventKind::ERelease;
        ev = rt::create<Event>(k, double(curMouseX), double(curMouseY));
        // Platform buttons 1, 2, 3 become 0, 2, 1, and higher ones just drop by one, so 4 becomes
        // 3.
        if (e.type != MouseMove) ev->button = e.button == 1 ? 0 : e.button == 2 ? 2 : e.button == 3 ? 1 : e.button - 1;
        break;
    }
    case MouseWheel:
        ev = rt::create<Event>(EventKind::EWheel, double(curMouseX), double(curMouseY));
        ev->wheelDelta = -e.wheelDelta;
        break;
    case WindowState:
        switch (e.state) {
        case sdl::WindowStateCode::Blur: wasBlurred = true; break;
        case sdl::WindowStateCode::Focus: wasBlurred = false; break;
        case sdl::WindowStateCode::Resize:
            // The size is refreshed first so that resize listeners read the new one.
            takeWindowSize();
            onResize();
            break;
        default: break;
        }
        return true;
    case KeyDown:
    case KeyUp: {
        int32_t code = e.keyCode;
        // SDL sets bit 30 on keys that have no character. The bit is removed and 1000 added, which
        // keeps these keys in the small table: 0x400000E0 becomes 224 + 1000 = 1224.
        if (code & 0x40000000) {
            code = (code & 0x3FFFFFFF) + 1000;
            e.keyCode = code;
        }
        // A code outside the table is still sent, with key code 0.
        int32_t mapped = code >= 0 && size_t(code) < CODEMAP.size() ? CODEMAP[size_t(code)] : 0;
        if (mapped & 0x300) {
            // A sided modifier: listeners get the plain modifier first, then the sided code.
            e.keyCode = mapped & 0xFF;
            onEvent(e);
        }
        ev = rt::create<Event>(e.type == KeyDown ? EventKind::EKeyDown : EventKind::EKeyUp);
        ev->keyCode = mapped;
        break;
    }
    case TextInput:
        ev = rt::create<Event>(EventKind::ETextInput, double(curMouseX), double(curMouseY));
        ev->charCode = decodeTextInput(e.keyCode);
        break;
    case GControllerAdded:
    case GControllerRemoved:
    case GControllerDown:
    case GControllerUp:
    case GControllerAxis: Pad::onEvent(e); return true;
    case TouchDown:
    case TouchUp:
    case TouchMove: {
        // A 32-bit product, then a division in double precision, truncated.
        int32_t x = int32_t(double(e.mouseX * windowWidth) / 100.0);
        // Touch positions are hundredths of the window size: 50 in a window 720 high gives 36000 /
        // 100 = 360.
        int32_t y = int32_t(double(e.mouseY * windowHeight) / 100.0);
        curMouseX = x;
        curMouseY = y;
        EventKind k = e.type == TouchDown ? EventKind::EPush : e.type == TouchUp ? EventKind::ERelease : EventKind::EMove;
        ev = rt::create<Event>(k, double(x), double(y), Event::makeFingerId(e.fingerIdHigh, e.fingerIdLow));
        break;
    }
    case WillEnterBackground:
    case DidEnterBackground:
        System::appInBackground = true;
        ev = rt::create<Event>(e.type == WillEnterBackground ? EventKind::EWillEnterBackground
                                                             : EventKind::EDidEnterBackground);
        break;
    case WillEnterForeground:
    case DidEnterForeground:
        System::appInBackground = false;
        ev = rt::create<Event>(e.type == WillEnterForeground ? EventKind::EWillEnterForeground
                                                             : EventKind::EDidEnterForeground);
        break;
    default: return true;
    }
    // Every case that reaches this point has created ev; a new case must do so too or return
    // earlier.
    event(ev);
    return true;
}

// Overwrites selected entries and leaves the rest as they are. A shorter table is first extended
// with identity values, so the fixed indices below exist.
void Stage::initChars() {
    auto& m = CODEMAP;
    if (m.size() < 2048) {
        size_t old = m.size();
        m.resize(2048);
        for (size_t i = old; i < 2048; i++) m[i] = int32_t(i);
    }
    // Lower-case letter symbols become upper-case codes: 97 (a) gives 65 (A).
    for (int i = 0; i < 26; i++) m[size_t(97 + i)] = 65 + i;
    m[127] = 46;
    for (int i = 0; i < 12; i++) m[size_t(1058 + i)] = 112 + i;
    m[1073] = 45;
    m[1074] = 36;
    m[1075] = 33;
    m[1077] = 35;
    m[1078] = 34;
    m[1079] = 39;
    m[1080] = 37;
    m[1081] = 40;
    m[1082] = 38;
    m[1084] = 111;
    m[1085] = 106;
    m[1086] = 109;
    m[1087] = 107;
    m[1088] = 108;
    for (int i = 0; i < 9; i++) m[size_t(1089 + i)] = 97 + i;
    m[1098] = 96;
    m[1099] = 110;
    // The low byte is the plain modifier, and 256 or 512 tells its two sides apart. onEvent tests
    // these bits to send both forms.
    m[1224] = 17 + 256;
    m[1225] = 16 + 256;
    m[1226] = 18 + 256;
    m[1228] = 17 + 512;
    m[1229] = 16 + 512;
    m[1230] = 18 + 512;
}

}  // namespace hxd
