/*
 * Ties a sprite to the event system of the scene above it and sorts incoming events into handler
 * calls. onAdd stores the scene and registers with it, onParentChanged registers again, and
 * onRemove undoes both; the focus, hover and drag calls all read that scene pointer. In
 * handleEvent the mask and ellipse tests may cancel an event first, then the two flags are
 * applied, then a handler is picked by kind. The push state kept between events decides whether a
 * release is also a click.
 */
#include "h2d/Interactive.h"

#include "h2d/Mask.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "hxd/Cursor.h"
#include "hxd/System.h"
#include "rt/Reflect.h"

namespace h2d {

using hxd::EventKind;

void Interactive::construct(double w, double h, const rt::Ref<Sprite>& parent) {
    // -1 means no button is held. With 0, a release of button 0 that had no push before it would
    // count as a click.
    mouseDownButton = -1;
    cancelEvents = false;
    propagateEvents = false;
    Super::construct(parent);
    width = w;
    height = h;
    lastPushFingerID = hxd::kNoFinger;
    set_cursor(hxd::Cursor::get(hxd::Cursor::Button));
}

void Interactive::onAdd() {
    scene = getScene();
    if (scene) scene->addEventTarget(this);
    updateMask();
    Super::onAdd();
}

void Interactive::onRemove() {
    if (scene) {
        // Unregistering may drop the last other reference, and scene is still written after it.
        rt::Ref<Interactive> keep(this);
        scene->removeEventTarget(this, true);
        scene = nullptr;
    }
    Super::onRemove();
}

void Interactive::onParentChanged() {
    Super::onParentChanged();
    if (scene) {
        // Its place in the hit order may have changed.
        scene->removeEventTarget(this);
        scene->addEventTarget(this);
    }
    updateMask();
}

// Caches the nearest enclosing mask, so that handleEvent need not search the ancestors for each
// event. It has to run again whenever the parent changes.
void Interactive::updateMask() {
    parentMask = nullptr;
    for (Sprite* p = parent; p; p = p->parent)
        if (auto* m = dynamic_cast<Mask*>(p)) {
            parentMask = m;
            return;
        }
}

void Interactive::set_cursor(rt::Ref<rt::EnumValue> c) {
    cursor = std::move(c);
    // Takes effect at once only while the pointer is over the area; otherwise the next EOver
    // applies it.
    if (cursor && isOver() && hxd::System::setCursor) hxd::System::setCursor(cursor);
}

void Interactive::draw(RenderContext& ctx) {
    if (!backgroundColor) return;
    // Unsigned, so that the shift brings down the alpha byte without its sign: 0x80FF0000 gives
    // colour 0xFF0000 and alpha 128/255, about 0.5. A colour written without an alpha byte has
    // alpha 0.
    uint32_t c = uint32_t(*backgroundColor);
    auto t = Tile::fromColor(int(c & 0xFFFFFF), int(width), int(height), (c >> 24) / 255.0);
    emitTile(ctx, t.get());
}

void Interactive::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    // A size query counts the area even when it has no background to show.
    if (forSize || backgroundColor) addBounds(relativeTo, out, 0, 0, int(width), int(height));
}

// Leaving, losing focus and releasing outside have to reach their handlers even when the point
// lies outside the shape, so these kinds skip the tests that would cancel them.
bool Interactive::checkBounds(const hxd::Event& e) {
    switch (e.kind) {
        case EventKind::EMove:
        case EventKind::EOut:
        case EventKind::EFocus:
        case EventKind::EFocusLost:
        case EventKind::EReleaseOutside:
            return false;
        default:
            return true;
    }
}

void Interactive::call(const Handler& h, hxd::Event& e) {
    if (h) h(rt::Ref<hxd::Event>(&e));
}

void Interactive::resetPush() {
    lastPushFingerID = hxd::kNoFinger;
    mouseDownButton = -1;
}

void Interactive::handleEvent(hxd::Event& e) {
    rt::Ref<Interactive> keep(this);  // a handler may drop the area
    if (parentMask && checkBounds(e)) {
        // The point is made global once and then tested against every enclosing mask, since an
        // outer mask can hide what an inner one lets through.
        auto pt = localToGlobal(rt::create<col::Point>(e.relX, e.relY));
        const double gx = pt->x, gy = pt->y;
        for (Mask* m = parentMask; m; m = m->parentMask) {
            // globalToLocal writes into pt, so each mask has to start again from the saved global
            // point.
            pt->x = gx, pt->y = gy;
            m->globalToLocal(pt);
            if (pt->x < 0 || pt->y < 0 || pt->x > m->width || pt->y > m->height) {
                e.cancel = true;
                return;
            }
        }
    }
    if (isEllipse && checkBounds(e)) {
        double cx = width / 2, cy = height / 2;
        // Offsets from the centre in units of the half axes, so the edge is at distance 1. In a
        // 100 by 50 area the point (90, 25) gives 0.8 and 0, inside; (90, 45) gives 0.8 and 0.8, a
        // sum of 1.28, outside.
        double dx = (e.relX - cx) / cx, dy = (e.relY - cy) / cy;
        if (dx * dx + dy * dy > 1) {
            e.cancel = true;
            return;
        }
    }
    // Set before the handler runs, so a handler can still change either flag for this event.
    if (propagateEvents) e.propagate = true;
    if (cancelEvents) e.cancel = true;
    switch (e.kind) {
        case EventKind::EPush:
            if (enableRightButton || e.button == 0) {
                mouseDownButton = e.button;
                lastPushFingerID = e.fingerId;
                call(onPush, e);
            }
            break;
        case EventKind::ERelease:
            if (enableRightButton || e.button == 0) {
                call(onRelease, e);
                // A click needs its push and release on the same button, and comes after
                // onRelease. resetPush must follow this comparison.
                if (mouseDownButton == e.button) call(onClick, e);
            }
            resetPush();
            break;
        case EventKind::EReleaseOutside:
            if (enableRightButton || e.button == 0) {
                // The handler sees an ordinary release, but no click follows. The kind is put back
                // afterwards for whoever passed the event in.
                e.kind = EventKind::ERelease;
                call(onRelease, e);
                e.kind = EventKind::EReleaseOutside;
            }
            resetPush();
            break;
        case EventKind::EMove:
            call(onMove, e);
            break;
        case EventKind::EOver:
            call(onOver, e);
            // Tested after the handler, which can keep the cursor unchanged by cancelling the
            // event.
            if (!e.cancel && cursor && hxd::System::setCursor) hxd::System::setCursor(cursor);
            break;
        case EventKind::EOut:
            // Leaving with the button down gives up the click: coming back and releasing calls
            // onRelease only.
            mouseDownButton = -1;
            call(onOut, e);
            if (!e.cancel && hxd::System::setCursor) hxd::System::setCursor(hxd::Cursor::get(hxd::Cursor::Default));
            break;
        case EventKind::EWheel:
            call(onWheel, e);
            break;
        case EventKind::EFocus:
            call(onFocus, e);
            break;
        case EventKind::EFocusLost:
            call(onFocusLost, e);
            break;
        case EventKind::EKeyDown:
            call(onKeyDown, e);
            break;
        case EventKind::EKeyUp:
            call(onKeyUp, e);
            break;
        case EventKind::ETextInput:
            call(onTextInput, e);
            break;
        case EventKind::ECheck:
            call(onCheck, e);
            break;
        default:
            break;
    }
}

hxd::InteractiveScene* Interactive::getInteractiveScene() { return scene; }

void Interactive::eventToLocal(hxd::Event& e) {
    // The true inverse of the node's transform (a turned area would otherwise come back mirrored).
    sceneToLocal(e.relX, e.relY);
}

void Interactive::startDrag(Handler callb, rt::Callback<void()> onCancel) {
    if (!scene) rt::throwError("Interactive is not in a scene");
    Interactive* self = this;
    scene->startDrag(
        [self, callb](rt::Ref<hxd::Event> e) {
            // The callback gets local coordinates in the same event object, so the scene's own
            // values are saved and put back after it.
            double x = e->relX, y = e->relY;
            self->eventToLocal(*e);
            callb(e);
            e->relX = x;
            e->relY = y;
        },
        std::move(onCancel));
}

void Interactive::stopDrag() {
    if (!scene) rt::throwError("Interactive is not in a scene");
    scene->stopDrag();
}

void Interactive::focus() {
    if (scene && scene->events) scene->events->focus(this);
}

void Interactive::blur() {
    // Only the holder of the focus may clear it, so a blur here cannot take it from another area.
    // hasFocus has also proved scene and events non-null.
    if (hasFocus()) scene->events->blur();
}

bool Interactive::hasFocus() const {
    return scene && scene->events && scene->events->currentFocus.is(this);
}

bool Interactive::isOver() const { return scene && scene->events && scene->events->currentOver.is(this); }

}  // namespace h2d

QV_REFLECT(h2d::Interactive, "h2d.Interactive") {
    using I = h2d::Interactive;
    b.constructor<double, double, rt::Ref<h2d::Sprite>>();
    b.field("width", &I::width);
    b.field("height", &I::height);
    b.field("isEllipse", &I::isEllipse);
    b.field("cancelEvents", &I::cancelEvents);
    b.field("propagateEvents", &I::propagateEvents);
    b.field("enableRightButton", &I::enableRightButton);
    b.field("onOver", &I::onOver);
    b.field("onOut", &I::onOut);
    b.field("onPush", &I::onPush);
    b.field("onRelease", &I::onRelease);
    b.field("onClick", &I::onClick);
    b.field("onMove", &I::onMove);
    b.method("focus", &I::focus);
    b.method("blur", &I::blur);
}
