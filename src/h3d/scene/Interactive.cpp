/*
 * Turns the events a scene routes to a 3D object into calls of that object's handler fields.
 * Entering a tree whose root is a Scene registers the object as an event target, and leaving
 * unregisters it, so the stored scene pointer is set just for that span. In between, handleEvent
 * filters by button, pairs a push with its release to make a click, and shows or resets the
 * cursor. Handlers receive the same event object the caller passed, so what they write to it
 * steers the steps that follow.
 */
#include "h3d/scene/Interactive.h"

#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "hxd/Cursor.h"
#include "hxd/System.h"
#include "rt/Reflect.h"

namespace h3d::scene {

using hxd::EventKind;

void Interactive::construct(hxd::IRef<col::Collider> s, const rt::Ref<Object>& parent) {
    hitPoint = rt::create<Vector>();
    mouseDownButton = -1;
    Super::construct(parent);
    shape = std::move(s);
    set_cursor(hxd::Cursor::get(hxd::Cursor::Button));
}

void Interactive::onAdd() {
    // The cast gives null when the root is not a Scene; the object then stays unregistered and
    // onRemove has nothing to undo.
    scene = dynamic_cast<Scene*>(getScene());
    if (scene) scene->addEventTarget(this);
    Super::onAdd();
}

void Interactive::onRemove() {
    if (scene) {
        // Holds a reference while the target entry is removed, since scene is still written after
        // that call.
        rt::Ref<Interactive> keep(this);
        scene->removeEventTarget(this);
        scene = nullptr;
    }
    Super::onRemove();
}

void Interactive::set_cursor(rt::Ref<rt::EnumValue> c) {
    cursor = std::move(c);
    // A null cursor is stored without touching the one on screen.
    if (cursor && isOver() && hxd::System::setCursor) hxd::System::setCursor(cursor);
}

bool Interactive::isOver() const { return scene && scene->events && scene->events->currentOver.is(this); }

hxd::InteractiveScene* Interactive::getInteractiveScene() { return scene; }

void Interactive::call(const Handler& h, hxd::Event& e) {
    if (h) h(rt::Ref<hxd::Event>(&e));
}

void Interactive::handleEvent(hxd::Event& e) {
    rt::Ref<Interactive> keep(this);  // a handler may drop the object
    // Both flags are raised before the handler runs, so a handler can still clear them for a
    // single event.
    if (propagateEvents) e.propagate = true;
    if (cancelEvents) e.cancel = true;
    switch (e.kind) {
        case EventKind::EPush:
            if (enableRightButton || e.button == 0) {
                // Remembered before onPush runs. A button that is filtered out is not recorded and
                // so cannot start a click.
                mouseDownButton = e.button;
                call(onPush, e);
            }
            break;
        case EventKind::ERelease:
            if (enableRightButton || e.button == 0) {
                call(onRelease, e);
                // A click needs the release of the button pushed last, and it follows onRelease.
                // Push 0 then release 0 gives onRelease and onClick; a release with no push before
                // it compares with -1 and gives onRelease alone.
                if (mouseDownButton == e.button) call(onClick, e);
            }
            // Outside the button test, so the release of an ignored button also ends a pending
            // click.
            mouseDownButton = -1;
            break;
        case EventKind::EReleaseOutside:
            if (enableRightButton || e.button == 0) {
                // The handler sees a plain ERelease, then the real kind is put back for the
                // caller. No click follows, because the pointer is no longer on the shape.
                e.kind = EventKind::ERelease;
                call(onRelease, e);
                e.kind = EventKind::EReleaseOutside;
            }
            mouseDownButton = -1;
            break;
        case EventKind::EMove: call(onMove, e); break;
        case EventKind::EOver:
            call(onOver, e);
            // Read after onOver, so a handler that cancels the event keeps the present cursor.
            if (!e.cancel && cursor && hxd::System::setCursor) hxd::System::setCursor(cursor);
            break;
        case EventKind::EOut:
            // Forgetting the button means that leaving and coming back with it held down does not
            // end in a click.
            mouseDownButton = -1;
            call(onOut, e);
            if (!e.cancel && hxd::System::setCursor) hxd::System::setCursor(hxd::Cursor::get(hxd::Cursor::Default));
            break;
        case EventKind::EWheel: call(onWheel, e); break;
        case EventKind::EFocus: call(onFocus, e); break;
        case EventKind::EFocusLost: call(onFocusLost, e); break;
        case EventKind::EKeyDown: call(onKeyDown, e); break;
        case EventKind::EKeyUp: call(onKeyUp, e); break;
        case EventKind::ETextInput: call(onTextInput, e); break;
        case EventKind::ECheck: call(onCheck, e); break;
        default: break;
    }
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::Interactive, "h3d.scene.Interactive") {
    using I = h3d::scene::Interactive;
    b.field("priority", &I::priority);
    b.field("cancelEvents", &I::cancelEvents);
    b.field("propagateEvents", &I::propagateEvents);
    b.field("enableRightButton", &I::enableRightButton);
    b.field("bestMatch", &I::bestMatch);
    b.field("onOver", &I::onOver);
    b.field("onOut", &I::onOut);
    b.field("onPush", &I::onPush);
    b.field("onRelease", &I::onRelease);
    b.field("onClick", &I::onClick);
    b.field("onMove", &I::onMove);
    b.method("isOver", &I::isOver);
}
