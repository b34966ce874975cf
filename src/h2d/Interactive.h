// A rectangular (or elliptic) area of a 2D scene that receives pointer, focus and key events: it
// registers with its scene while it hangs under it, and turns the events the scene hands it into
// calls of its handler fields. It can show a background colour, set the cursor while the pointer
// is over it, take the keyboard focus, be clipped by enclosing masks and start a drag.
#pragma once

#include <optional>

#include "h2d/Drawable.h"
#include "hxd/Event.h"
#include "hxd/SceneEvents.h"
#include "rt/Enum.h"

namespace h2d {

class Mask;

class Interactive : public Drawable, public hxd::Interactive {
    QV_CLASS(Interactive, Drawable)
public:
    using Handler = rt::Callback<void(rt::Ref<hxd::Event>)>;

    double width = 0, height = 0;
    rt::Ref<rt::EnumValue> cursor;  // an hxd.Cursor, or null: the cursor is left alone
    bool isEllipse = false;
    bool cancelEvents = false;
    bool propagateEvents = false;
    std::optional<int> backgroundColor;  // 0xAARRGGBB
    bool enableRightButton = false;
    Scene* scene = nullptr;  // the scene it is registered with
    int mouseDownButton = 0;
    int64_t lastPushFingerID = 0;
    Mask* parentMask = nullptr;
    Handler onOver, onOut, onPush, onRelease, onClick, onMove, onWheel, onFocus, onFocusLost, onKeyUp,
        onKeyDown, onCheck, onTextInput;

    void construct(double width, double height, const rt::Ref<Sprite>& parent = nullptr);

    void onAdd() override;
    void onRemove() override;
    void onParentChanged() override;
    void updateMask();
    void set_cursor(rt::Ref<rt::EnumValue> c);
    void draw(RenderContext& ctx) override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;

    // e.relX, e.relY in the area's local units.
    void handleEvent(hxd::Event& e) override;
    hxd::InteractiveScene* getInteractiveScene() override;
    // Whether the shape tests apply to this kind of event.
    static bool checkBounds(const hxd::Event& e);
    // Scene coordinates to local ones.
    void eventToLocal(hxd::Event& e);
    void startDrag(Handler callb, rt::Callback<void()> onCancel = nullptr);
    void stopDrag();
    void focus();
    void blur();
    bool hasFocus() const;
    bool isOver() const;

private:
    static void call(const Handler& h, hxd::Event& e);
    void resetPush();
};

}  // namespace h2d
