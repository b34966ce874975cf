/*
 * Buffers engine events from the stage and, on each checkEvents call, replays them through a drag
 * capture, the focused area and the list of scenes. Events no area keeps go to the scenes'
 * listeners. checkEvents swaps the queue out and passes each event to emitEvent, which walks the
 * scenes and updates the over, focus and pressed state. The over, out and focus-loss events are
 * requests: an area that sets cancel on one refuses the change, so the state is written only after
 * the handler returns. Scenes may change an event's position, so it is put back before the next
 * receiver sees it.
 */
#include "hxd/SceneEvents.h"

#include <algorithm>

#include "hxd/Stage.h"
#include "hxd/System.h"
#include "rt/Reflect.h"

QV_REFLECT_INTERFACE(hxd::InteractiveScene, "hxd.InteractiveScene");
QV_REFLECT_INTERFACE(hxd::Interactive, "hxd.Interactive");
QV_REFLECT(hxd::CustomCursor, "hxd.CustomCursor") {
    b.field("speed", &hxd::CustomCursor::speed);
    b.field("offsetX", &hxd::CustomCursor::offsetX);
    b.field("offsetY", &hxd::CustomCursor::offsetY);
}
QV_REFLECT(hxd::SceneEvents, "hxd.SceneEvents") {
    b.field("mouseX", &hxd::SceneEvents::mouseX);
    b.field("mouseY", &hxd::SceneEvents::mouseY);
    b.field("lastTouch", &hxd::SceneEvents::lastTouch);
    b.method("checkEvents", &hxd::SceneEvents::checkEvents);
    b.method("blur", &hxd::SceneEvents::blur);
    b.method("stopDrag", &hxd::SceneEvents::stopDrag);
}

namespace hxd {

void CustomCursor::construct(std::vector<Frame> f, double s, int ox, int oy) {
    frames = std::move(f);
    speed = s;
    offsetX = ox;
    offsetY = oy;
}

// These three events are created once and reused, so their flags are reset before each sending.
// The pointer starts at -1, -1, which is what the resting check sends until a real pointer event
// arrives. With neither a given stage nor a program stage, nothing is registered and the queue
// stays empty unless onEvent is called directly.
void SceneEvents::construct(Stage* st) {
    focusLost = rt::create<Event>(EventKind::EFocusLost);
    checkPos = rt::create<Event>(EventKind::ECheck);
    onOut = rt::create<Event>(EventKind::EOut);
    mouseX = -1;
    mouseY = -1;
    lastTouch = 0;
    stage = st ? st : Stage::getInstance();
    if (stage) stage->addEventTarget(rt::bind(this, &SceneEvents::onEvent));
}

void SceneEvents::onEvent(rt::Ref<Event> e) { pendingEvents.push_back(std::move(e)); }

void SceneEvents::addScene(InteractiveScene* s, int index) {
    s->setEvents(this);
    // A negative index or one past the last scene appends. With two scenes, index 1 inserts
    // between them, while 2 and -1 both add at the end.
    if (index < 0 || size_t(index) >= scenes.size())
        scenes.emplace_back(s);
    else
        scenes.insert(scenes.begin() + index, IRef<InteractiveScene>(s));
}

void SceneEvents::removeScene(InteractiveScene* s) {
    auto it = std::find_if(scenes.begin(), scenes.end(), [&](auto& x) { return x.is(s); });
    // A scene that is not in the list keeps its dispatcher, as it may belong to another one.
    if (it == scenes.end()) return;
    scenes.erase(it);
    s->setEvents(nullptr);
}

void SceneEvents::dispose() {
    // Another binding of the same method compares equal; removing it drops the stage's hold.
    if (stage) stage->removeEventTarget(rt::bind(this, &SceneEvents::onEvent));
}

// Moves the focus in two steps that can each be refused: the old area must accept its loss, then
// the new one must accept EFocus. If the new one cancels, nothing is focused, because the old area
// has already let go. A null area is the same as blur.
void SceneEvents::focus(Interactive* i) {
    if (currentFocus.is(i)) return;
    if (!i) {
        blur();
        return;
    }
    if (currentFocus) {
        blur();
        if (currentFocus) return;  // the focused area refused to let go
    }
    auto e = rt::create<Event>(EventKind::EFocus);
    IRef<Interactive> keep(i);
    i->handleEvent(*e);
    if (!e->cancel) currentFocus = keep;
}

void SceneEvents::blur() {
    if (!currentFocus) return;
    // The event is shared by every blur, so a refusal left from an earlier one would otherwise
    // keep the focus in place.
    focusLost->cancel = false;
    auto f = currentFocus;
    f->handleEvent(*focusLost);
    if (!focusLost->cancel) currentFocus = nullptr;
}

void SceneEvents::checkFocus() {
    if (!currentFocus) return;
    InteractiveScene* s = currentFocus->getInteractiveScene();
    // An area without a scene is dropped with no event and no chance to refuse. One that is merely
    // invisible goes through blur and may keep the focus.
    if (!s) {
        currentFocus = nullptr;
        return;
    }
    if (!s->isInteractiveVisible(currentFocus.get())) blur();
}

void SceneEvents::startDrag(rt::Callback<void(rt::Ref<Event>)> f, rt::Callback<void()> onCancel, Event* refEvent) {
    // A new drag replaces the running one, whose cancel callback runs first. It is called through
    // a copy because it may call stopDrag, which destroys the stored one.
    if (currentDrag && currentDrag->onCancel) {
        auto cancel = currentDrag->onCancel;
        cancel();
    }
    Drag d;
    d.f = std::move(f);
    // With a reference event, only events with the same touch id reach the drag; others are
    // emitted as usual.
    if (refEvent) d.ref = refEvent->touchId;
    d.onCancel = std::move(onCancel);
    currentDrag = std::move(d);
}

// Ends the drag without calling onCancel, which is reserved for a drag displaced by another.
void SceneEvents::stopDrag() { currentDrag.reset(); }

// Forgets a removed area without sending it EOut or EFocusLost. The cursor is reset here because
// no out handler will run to do it.
void SceneEvents::onRemove(Interactive* i) {
    if (currentFocus.is(i)) currentFocus = nullptr;
    if (currentOver.is(i)) {
        currentOver = nullptr;
        System::setCursor(Cursor::get(Cursor::Default));
    }
    // Null entries stand for listeners and must stay, so they are skipped.
    auto it = std::find_if(pushList.begin(), pushList.end(), [&](auto& x) { return x && x.is(i); });
    if (it != pushList.end()) pushList.erase(it);
}

static bool isKeyLike(EventKind k) {
    return k == EventKind::EWheel || k == EventKind::EKeyDown || k == EventKind::EKeyUp || k == EventKind::ETextInput;
}

void SceneEvents::checkEvents() {
    // With nothing focused there is nothing to check. Otherwise the check runs once per call:
    // before the first key-like event, so that a hidden area can lose the focus before the key is
    // routed, or after the queue when no such event came.
    bool focusChecked = !currentFocus;
    bool moved = false;
    if (!pendingEvents.empty()) {
        // Events arriving meanwhile wait for the next frame.
        std::vector<rt::Ref<Event>> events;
        events.swap(pendingEvents);
        for (auto& ev : events) {
            Event& e = *ev;
            if (isKeyLike(e.kind)) {
                if (!focusChecked) checkFocus();
                focusChecked = true;
            } else if (e.kind == EventKind::EPush || e.kind == EventKind::ERelease || e.kind == EventKind::EMove) {
                mouseX = e.relX;
                mouseY = e.relY;
                lastTouch = e.touchId;
                if (e.kind == EventKind::EMove) moved = true;
            }
            // The drag sees the event before any scene. It goes on to emitEvent only if the drag
            // function leaves both cancel and propagate false; setting either one ends its
            // handling here.
            if (currentDrag && (!currentDrag->ref || *currentDrag->ref == e.touchId)) {
                e.propagate = false;
                e.cancel = false;
                double x = e.relX, y = e.relY;
                auto f = currentDrag->f;  // the drag function may stop the drag
                f(ev);
                e.relX = x;
                e.relY = y;
                if (e.cancel || e.propagate) {
                    e.cancel = false;
                    e.propagate = false;
                    continue;
                }
            }
            emitEvent(e);
        }
    }
    if (!focusChecked) checkFocus();
    // So that the over state follows areas that move under a resting pointer.
    if (!moved && !currentDrag) {
        // A move in this call has already updated the over state, and a running drag suspends it,
        // so the synthetic check is sent only when neither applies.
        checkPos->relX = mouseX;
        checkPos->relY = mouseY;
        checkPos->touchId = lastTouch;
        checkPos->cancel = false;
        checkPos->propagate = false;
        emitEvent(*checkPos);
    }
}

void SceneEvents::emitEvent(Event& event) {
    const double x0 = event.relX, y0 = event.relY;
    bool checkOver = event.kind == EventKind::EMove || event.kind == EventKind::ECheck;
    bool checkPush = event.kind == EventKind::EPush || event.kind == EventKind::ERelease;
    bool cancelFocus = event.kind == EventKind::EPush;

    // Key-like events go to the focused area first, with a zero position. The scenes see them only
    // if that area sets propagate.
    if (isKeyLike(event.kind) && currentFocus) {
        event.relX = event.relY = 0;
        auto f = currentFocus;
        f->handleEvent(event);
        event.relX = x0;
        event.relY = y0;
        if (!event.propagate) return;
    }

    bool taken = false;
    auto list = scenes;  // areas may add or remove scenes while handling
    for (auto& scene : list) {
        Interactive* last = nullptr;
        // Each pass resumes after the last area found. An area that leaves propagate false keeps
        // the event; one that sets it lets the search go on below.
        for (;;) {
            Interactive* found = scene->handleEvent(event, last);
            if (!found) break;
            IRef<Interactive> i(found);
            last = found;
            if (checkOver) {
                if (currentOver.is(found)) {
                    checkOver = false;
                } else {
                    onOut->cancel = false;
                    if (currentOver) {
                        auto over = currentOver;
                        over->handleEvent(*onOut);
                    }
                    // The old area must accept EOut before the new one is offered EOver. The same
                    // event object carries EOver, so its kind and propagate flag are saved and
                    // restored, or the remaining areas would see the wrong kind. If the new area
                    // cancels, checkOver stays true and an area below may still become the over
                    // area.
                    if (!onOut->cancel) {
                        bool oldPropagate = event.propagate;
                        EventKind oldKind = event.kind;
                        event.kind = EventKind::EOver;
                        event.cancel = false;
                        found->handleEvent(event);
                        if (event.cancel) {
                            currentOver = nullptr;
                        } else {
                            currentOver = i;
                            checkOver = false;
                        }
                        event.kind = oldKind;
                        event.cancel = false;
                        event.propagate = oldPropagate;
                    }
                }
            } else {
                if (checkPush) {
                    if (event.kind == EventKind::EPush) {
                        pushList.push_back(i);
                    } else {
                        auto it = std::find_if(pushList.begin(), pushList.end(), [&](auto& x) { return x && x.is(found); });
                        if (it != pushList.end()) pushList.erase(it);
                    }
                }
                // Pressing on the focused area, even when it passes the push on, keeps its focus.
                if (cancelFocus && currentFocus.is(found)) cancelFocus = false;
            }
            event.relX = x0;
            event.relY = y0;
            if (!event.propagate) {
                taken = true;
                break;
            }
            event.propagate = false;
        }
        // A scene that found no area leaves the event in its own units: the next scene reads
        // the window's.
        event.relX = x0;
        event.relY = y0;
        if (taken) break;
    }

    // A push outside the focused area takes the focus away.
    if (cancelFocus && currentFocus) blur();

    // No area claimed the pointer, so it has left the last one, which stays current if it cancels
    // the out event.
    if (checkOver && currentOver) {
        onOut->cancel = false;
        auto over = currentOver;
        over->handleEvent(*onOut);
        if (!onOut->cancel) currentOver = nullptr;
    }

    // Listeners never see the synthetic position check. An untaken push leaves a null entry, and
    // an untaken release removes one so that the loop below does not deliver it to the listeners
    // twice.
    if (!taken && &event != checkPos.get()) {
        if (event.kind == EventKind::EPush) {
            pushList.emplace_back(nullptr);
        } else if (event.kind == EventKind::ERelease) {
            auto it = std::find_if(pushList.begin(), pushList.end(), [](auto& x) { return !x; });
            if (it != pushList.end()) pushList.erase(it);
        }
        dispatchListeners(event);
    }

    // What is still listed was pressed but did not get this release. For example, a push on empty
    // space released over a button leaves the null entry, so the listeners get the release
    // although the button took it. Areas get EReleaseOutside through their own scene, and those
    // without a scene are skipped. The copy lets handlers change pushList through onRemove.
    if (event.kind == EventKind::ERelease && !pushList.empty()) {
        auto pressed = pushList;
        for (auto& i : pressed) {
            if (!i) {
                dispatchListeners(event);
                continue;
            }
            InteractiveScene* s = i->getInteractiveScene();
            if (!s) continue;
            event.kind = EventKind::EReleaseOutside;
            s->dispatchEvent(event, i.get());
            event.kind = EventKind::ERelease;
            event.relX = x0;
            event.relY = y0;
        }
        pushList.clear();
    }
}

void SceneEvents::dispatchListeners(Event& event) {
    const double x = event.relX, y = event.relY;
    // Propagation starts true here, unlike for areas: every scene is reached unless a listener
    // clears the flag.
    event.propagate = true;
    auto list = scenes;
    for (auto& s : list) {
        event.cancel = false;
        s->dispatchListeners(event);
        event.relX = x;
        event.relY = y;
        if (!event.propagate) break;
    }
}

}  // namespace hxd
