// Scene event dispatch over fake scenes made of rectangles: over and out, pushes and releases
// outside, focus, drag capture, the per-frame check.
#include <gtest/gtest.h>

#include "hxd/SceneEvents.h"
#include "platform_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace platform_scene_events_test {

using namespace qvtest;
using hxd::Event;
using hxd::EventKind;

namespace {

// Points at the running fixture's log, from SetUp until TearDown has disposed the dispatcher.
// Areas and scenes write through it without a null check, so events may reach them only within
// that span.
std::vector<std::string>* journal = nullptr;

// The kind's integer value is the index, so the names must stay in the order of EventKind's
// values. A kind inserted in the middle of the enum needs its name at the same position here.
const char* kindName(EventKind k) {
    static const char* names[] = {"push", "release", "move", "over", "out", "wheel", "focus", "focusLost", "keyDown",
                                  "keyUp", "releaseOutside", "text", "check", "wbg", "dbg", "wfg", "dfg"};
    return names[int(k)];
}

class Scene;

// Each handled event is journalled as "name:kind" before the answer is set, so refused events show
// up too. propagate is overwritten on every call, while cancel is only ever set here; clearing it
// is left to the caller.
class Area : public rt::Object, public hxd::Interactive {
public:
    std::string name;
    // Left and top edges are inside, right and bottom edges outside: with 0 to 10, a pointer at 10
    // misses. Scene::add fills these in, as they have no defaults.
    double x0, y0, x1, y1;
    bool keep = true;          // takes the event (propagate stays false)
    int cancelKind = -1;       // kind it cancels
    // A plain back pointer, because the scene already holds its areas by reference and a counted
    // one would make a cycle.
    Scene* scene = nullptr;
    void handleEvent(Event& e) override {
        journal->push_back(name + ":" + kindName(e.kind));
        e.propagate = !keep;
        if (int(e.kind) == cancelKind) e.cancel = true;
    }
    hxd::InteractiveScene* getInteractiveScene() override;
};

class Scene : public rt::Object, public hxd::InteractiveScene {
public:
    std::vector<rt::Ref<Area>> areas;
    hxd::SceneEvents* events = nullptr;
    bool visible = true;
    double zoom = 1;  // like a zoomed 2D scene, the search converts the event to its own units

    Area* add(const std::string& name, double x0, double y0, double x1, double y1) {
        auto a = rt::create<Area>();
        a->name = name;
        a->x0 = x0, a->y0 = y0, a->x1 = x1, a->y1 = y1;
        a->scene = this;
        areas.push_back(a);
        return a.get();
    }
    void setEvents(hxd::SceneEvents* e) override { events = e; }
    bool isInteractiveVisible(hxd::Interactive*) override { return visible; }
    // Searches in the order the areas were added, starting after last, or from the first area when
    // last is null or not in this scene. The coordinates are divided in place and stay converted
    // on return, even when nothing is found, so the dispatcher has to cope with that.
    hxd::Interactive* handleEvent(Event& e, hxd::Interactive* last) override {
        e.relX /= zoom;
        e.relY /= zoom;
        size_t start = 0;
        for (size_t i = 0; i < areas.size(); i++)
            if (last && static_cast<hxd::Interactive*>(areas[i].get()) == last) start = i + 1;
        for (size_t i = start; i < areas.size(); i++) {
            Area* a = areas[i].get();
            if (e.relX < a->x0 || e.relX >= a->x1 || e.relY < a->y0 || e.relY >= a->y1) continue;
            a->handleEvent(e);
            // A refusal concerns this area only. The flag is cleared so that the next hit area
            // gets a fresh event and its own say.
            if (e.cancel) {
                e.cancel = false;
                continue;
            }
            return a;
        }
        return nullptr;
    }
    void dispatchListeners(Event& e) override { journal->push_back(std::string("listeners:") + kindName(e.kind)); }
    void dispatchEvent(Event& e, hxd::Interactive* to) override { to->handleEvent(e); }
};

// Defined down here because turning a Scene pointer into its InteractiveScene base needs the
// complete class.
hxd::InteractiveScene* Area::getInteractiveScene() { return scene; }

struct Dispatch : ::testing::Test {
    std::vector<std::string> log;
    rt::Ref<Scene> scene = rt::create<Scene>();
    rt::Ref<hxd::SceneEvents> ev;

    // The stage must exist before the dispatcher is made, since the dispatcher listens to it.
    void SetUp() override {
        platform();
        journal = &log;
        ev = rt::create<hxd::SceneEvents>();
        ev->addScene(scene.get());
    }
    void TearDown() override {
        ev->dispose();
        journal = nullptr;
    }
    // Only queues the event; nothing is journalled until frame() runs the checks.
    void send(EventKind k, double x = 0, double y = 0) { ev->onEvent(rt::create<Event>(k, x, y)); }
    // Clears the log first, so the result holds just what this pass dispatched, in order. It is a
    // copy and survives the next call.
    std::vector<std::string> frame() {
        log.clear();
        ev->checkEvents();
        return log;
    }
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(Dispatch, AFrameWithoutMovementChecksTheRestingPointer) {
    Area* a = scene->add("a", -5, -5, 5, 5);
    EXPECT_EQ(frame(), (Log{"a:check", "a:over"}));  // at -1, -1 before any touch
    EXPECT_TRUE(ev->currentOver.is(a));
    // x0 now lies right of x1, so the rectangle contains no point at all and no check reaches it.
    a->x0 = 10;  // the area moves away under the resting pointer
    EXPECT_EQ(frame(), (Log{"a:out"}));
    EXPECT_FALSE(ev->currentOver);
}

TEST_F(Dispatch, ReleaseOutsideGoesToThePressedAreaAndTheListeners) {
    scene->add("a", 0, 0, 10, 10);
    send(EventKind::EPush, 5, 5);
    send(EventKind::EMove, 50, 50);
    // The release hits no area, so the listeners hear it first; the area remembered from the push
    // is told afterwards.
    send(EventKind::ERelease, 50, 50);
    EXPECT_EQ(frame(), (Log{"a:push", "listeners:move", "listeners:release", "a:releaseOutside"}));
    EXPECT_TRUE(ev->pushList.empty());
}

// A zoomed scene in front that finds nothing hands the next scene the window's coordinates.
TEST_F(Dispatch, ASceneThatFindsNothingLeavesTheCoordinatesAlone) {
    // The hud sees 110 / 4 = 27.5, outside its 0 to 10. Were that value passed on, the button at
    // 100 to 120 would be missed too.
    scene->zoom = 4;
    scene->add("hud", 0, 0, 10, 10);
    auto pad = rt::create<Scene>();
    pad->add("button", 100, 100, 120, 120);
    ev->addScene(pad.get());
    send(EventKind::EPush, 110, 110);
    EXPECT_EQ(frame(), (Log{"button:push", "button:check", "button:over"}));
    send(EventKind::ERelease, 110, 110);
    EXPECT_EQ(frame(), (Log{"button:release", "button:check"}));
}

TEST_F(Dispatch, APushNoAreaTakesReachesTheListenersOnce) {
    scene->add("a", 0, 0, 10, 10);
    send(EventKind::EPush, 50, 50);
    EXPECT_EQ(frame(), (Log{"listeners:push"}));
    ASSERT_EQ(ev->pushList.size(), 1u);
    // A push nobody took is still remembered, as a null entry, so its release can be paired with
    // it and no area gets a releaseOutside.
    EXPECT_FALSE(ev->pushList[0]);
    send(EventKind::ERelease, 50, 50);
    EXPECT_EQ(frame(), (Log{"listeners:release"}));
    EXPECT_TRUE(ev->pushList.empty());
}

TEST_F(Dispatch, AnAreaThatCancelsOverNeverBecomesCurrent) {
    Area* top = scene->add("top", 0, 0, 10, 10);
    // Only the over is refused; the move before it is still delivered to this area.
    top->cancelKind = int(EventKind::EOver);
    top->keep = false;  // lets the search go on to the next area
    Area* below = scene->add("below", 0, 0, 10, 10);
    send(EventKind::EMove, 5, 5);
    EXPECT_EQ(frame(), (Log{"top:move", "top:over", "below:move", "below:over"}));
    EXPECT_TRUE(ev->currentOver.is(below));
}

TEST_F(Dispatch, FocusRefusalKeepsTheFocus) {
    Area* a = scene->add("a", 0, 0, 10, 10);
    Area* b = scene->add("b", 20, 0, 30, 10);
    ev->focus(a);
    EXPECT_TRUE(ev->currentFocus.is(a));
    a->cancelKind = int(EventKind::EFocusLost);
    // focus() dispatches at once rather than through the queue, so the entry from focusing a is
    // already in the log.
    log.clear();
    ev->focus(b);
    EXPECT_EQ(log, (Log{"a:focusLost"}));
    EXPECT_TRUE(ev->currentFocus.is(a));
    // Keys go to the focused area first and reach the scenes only when it lets them through.
    send(EventKind::EKeyDown, 100, 100);
    EXPECT_EQ(frame(), (Log{"a:keyDown"}));
    a->keep = false;
    send(EventKind::EKeyDown, 100, 100);
    EXPECT_EQ(frame(), (Log{"a:keyDown", "listeners:keyDown"}));
    // A hidden focused area loses the focus before keys are handled.
    a->cancelKind = -1;
    scene->visible = false;
    send(EventKind::EKeyDown, 100, 100);
    auto got = frame();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "a:focusLost");
    EXPECT_FALSE(ev->currentFocus);
}

TEST_F(Dispatch, APushOutsideTheFocusedAreaBlursIt) {
    Area* a = scene->add("a", 0, 0, 10, 10);
    scene->add("b", 20, 0, 30, 10);
    ev->focus(a);
    // The push lands in b, which handles it before a is blurred. Being pushed does not by itself
    // give b the focus.
    send(EventKind::EPush, 25, 5);
    EXPECT_EQ(frame(), (Log{"b:push", "a:focusLost", "b:check", "b:over"}));
    EXPECT_FALSE(ev->currentFocus);
}

TEST_F(Dispatch, DragCaptureFollowsItsTouch) {
    scene->add("a", 0, 0, 10, 10);
    auto ref = rt::create<Event>(EventKind::EPush);
    ref->touchId = 2;
    std::vector<int> dragged;
    int cancels = 0;
    // The reference event ties the drag to touch 2, so the push of touch 1 goes to the area as
    // usual. In a drag handler propagate = true means consumed, the reverse of its meaning in an
    // area.
    ev->startDrag([&](rt::Ref<Event> e) {
        dragged.push_back(e->touchId);
        e->propagate = true;  // consumes the event
    }, [&] { cancels++; }, ref.get());
    auto other = rt::create<Event>(EventKind::EPush, 5, 5);
    other->touchId = 1;
    ev->onEvent(other);
    auto mine = rt::create<Event>(EventKind::EMove, 5, 5);
    mine->touchId = 2;
    ev->onEvent(mine);
    EXPECT_EQ(frame(), (Log{"a:push"}));  // the move was consumed; no check while dragging
    EXPECT_EQ(dragged, (std::vector<int>{2}));
    // Starting a second drag cancels the first, which runs its cancel callback. The new one has
    // none, so the count stays at 1 after stopDrag.
    ev->startDrag([](rt::Ref<Event>) {});
    EXPECT_EQ(cancels, 1);
    ev->stopDrag();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(ev->currentDrag);
}

TEST_F(Dispatch, TheStageFeedsTheQueueAndDisposeStopsIt) {
    scene->add("a", -5, -5, 5, 5);
    hxd::Stage::inst->event(rt::create<Event>(EventKind::EPush, 1, 1));
    EXPECT_EQ(ev->pendingEvents.size(), 1u);
    ev->dispose();
    hxd::Stage::inst->event(rt::create<Event>(EventKind::EPush, 1, 1));
    // The push sent after dispose was not queued, and the earlier one is still there. TearDown
    // disposes again, so a second dispose has to be harmless.
    EXPECT_EQ(ev->pendingEvents.size(), 1u);
}

}  // namespace platform_scene_events_test
