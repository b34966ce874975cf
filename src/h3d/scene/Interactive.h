// An invisible 3D object that receives pointer and keyboard events for a collision shape: while it
// hangs under a live scene it is one of the scene's event targets; the scene casts the pointer's
// ray against the targets' shapes and hands the event to the nearest hit of the highest priority.
// The event becomes calls of its handler fields, and the cursor changes while the pointer is over.
#pragma once

#include "h3d/col/Collider.h"
#include "h3d/scene/Object.h"
#include "hxd/Event.h"
#include "hxd/SceneEvents.h"

namespace h3d {
class Vector;
}
namespace rt {
class EnumValue;
}

namespace h3d::scene {

class Scene;

class Interactive : public Object, public hxd::Interactive {
    QV_CLASS(Interactive, Object)
public:
    using Handler = rt::Callback<void(rt::Ref<hxd::Event>)>;

    hxd::IRef<col::Collider> shape;         // tested against the pointer ray, in local space
    hxd::IRef<col::Collider> preciseShape;  // only orders several hits; may be null
    int32_t priority = 0;                   // only the hits of the highest priority take part
    rt::Ref<rt::EnumValue> cursor;          // an hxd.Cursor, or null: the cursor is left alone
    bool cancelEvents = false;
    bool propagateEvents = false;
    bool enableRightButton = false;
    bool bestMatch = false;
    Scene* scene = nullptr;  // the scene it is registered with
    int32_t mouseDownButton = -1;
    rt::Ref<Vector> hitPoint;  // the last hit in local space; w is the depth the scene sorts by
    Handler onOver, onOut, onPush, onRelease, onClick, onMove, onWheel, onFocus, onFocusLost, onKeyUp,
        onKeyDown, onCheck, onTextInput;

    void construct(hxd::IRef<col::Collider> shape, const rt::Ref<Object>& parent = nullptr);
    void onAdd() override;
    void onRemove() override;
    // Stores c and shows it at once when the pointer is over this object.
    void set_cursor(rt::Ref<rt::EnumValue> c);
    bool isOver() const;

    // e.relX, relY, relZ hold the hit point in local space.
    void handleEvent(hxd::Event& e) override;
    hxd::InteractiveScene* getInteractiveScene() override;

private:
    static void call(const Handler& h, hxd::Event& e);
};

}  // namespace h3d::scene
