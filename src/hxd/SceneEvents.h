// Queues the stage's engine events and hands them once per frame to a list of scenes, topmost
// first, keeping the pointer state they need: the area under the pointer, the focused area, the
// pressed areas and an optional drag capture. Also the two interfaces the scenes implement and the
// description of a bitmap cursor.
#pragma once

#include <optional>
#include <vector>

#include "hxd/Event.h"
#include "hxd/InterfaceRef.h"
#include "rt/Function.h"

namespace hxd {

class SceneEvents;
class Stage;
class Interactive;

class InteractiveScene {
    QV_INTERFACE(InteractiveScene)
public:
    virtual ~InteractiveScene() = default;
    // The dispatcher, or null to detach.
    virtual void setEvents(SceneEvents* events) = 0;
    virtual bool isInteractiveVisible(Interactive* i) = 0;
    // The next area after `last` (null at first) that takes the event, after handing it the event;
    // null when none is left.
    virtual Interactive* handleEvent(Event& e, Interactive* last) = 0;
    virtual void dispatchListeners(Event& e) = 0;
    virtual void dispatchEvent(Event& e, Interactive* to) = 0;
};

class Interactive {
    QV_INTERFACE(Interactive)
public:
    virtual ~Interactive() = default;
    virtual void handleEvent(Event& e) = 0;
    virtual InteractiveScene* getInteractiveScene() = 0;
};

// A bitmap cursor: BGRA frames (width x 4 bytes per row), a speed and a hot spot. The native
// cursor is made on first use.
class CustomCursor : public rt::Object {
    QV_CLASS(CustomCursor, rt::Object)
public:
    struct Frame {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> bgra;
    };
    std::vector<Frame> frames;
    double speed = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    void* alloc = nullptr;  // the native cursor

    void construct(std::vector<Frame> frames, double speed, int offsetX, int offsetY);
};

class SceneEvents : public rt::Object {
    QV_CLASS(SceneEvents, rt::Object)
public:
    struct Drag {
        rt::Callback<void(rt::Ref<Event>)> f;
        std::optional<int32_t> ref;  // the touch id it follows; none follows every touch
        rt::Callback<void()> onCancel;
    };

    Stage* stage = nullptr;
    std::vector<IRef<InteractiveScene>> scenes;
    IRef<Interactive> currentOver;
    IRef<Interactive> currentFocus;
    std::vector<rt::Ref<Event>> pendingEvents;
    std::vector<IRef<Interactive>> pushList;  // a null entry stands for the scenes' listeners
    std::optional<Drag> currentDrag;
    double mouseX = 0;
    double mouseY = 0;
    int32_t lastTouch = 0;
    rt::Ref<Event> focusLost;
    rt::Ref<Event> checkPos;
    rt::Ref<Event> onOut;

    // Listens to the given stage, or to the stage of the program.
    void construct(Stage* stage = nullptr);

    void onEvent(rt::Ref<Event> e);
    void addScene(InteractiveScene* s, int index = -1);
    void removeScene(InteractiveScene* s);
    void dispose();
    void focus(Interactive* i);
    void blur();
    void checkFocus();
    void startDrag(rt::Callback<void(rt::Ref<Event>)> f, rt::Callback<void()> onCancel = nullptr,
                   Event* refEvent = nullptr);
    void stopDrag();
    void onRemove(Interactive* i);
    // The per-frame dispatch of the events queued since the last call.
    void checkEvents();
    void emitEvent(Event& e);
    void dispatchListeners(Event& e);
};

}  // namespace hxd
