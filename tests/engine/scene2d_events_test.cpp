// Interactive areas of a 2D scene: which area takes a point (hit order, ellipses, masks, hidden
// ancestors, turned areas) and the event sequences the scene events make of synthetic pushes,
// moves and releases (clicks, releases outside, refusals, propagation, cursors), and drags on
// turned areas.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "h2d/Interactive.h"
#include "h2d/Mask.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/col/Point.h"
#include "hxd/Cursor.h"
#include "hxd/SceneEvents.h"
#include "hxd/System.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_events_test {

using hxd::Event;
using hxd::EventKind;
using rt::Ref;

namespace {

// A scene of 200 x 200 units fed by its own scene events.
struct World {
    Ref<h2d::Scene> scene;
    Ref<hxd::SceneEvents> events;
    std::string log;

    World() {
        scene2dtest::nullEngine();
        scene = rt::create<h2d::Scene>();
        scene->setFixedSize(200, 200);
        scene->stage = nullptr;  // events in scene units, whatever window another test opened
        events = rt::create<hxd::SceneEvents>(nullptr);
        events->addScene(scene.get());
    }
    ~World() {
        events->removeScene(scene.get());
        scene->dispose();
    }
    Ref<h2d::Interactive> area(const char* name, double x, double y, double w, double h, Ref<h2d::Sprite> parent = nullptr) {
        auto a = rt::create<h2d::Interactive>(w, h, parent ? parent : Ref<h2d::Sprite>(scene));
        a->name = name;
        a->setPos(x, y);
        std::string n = name;
        auto rec = [this, n](const char* what) {
            return h2d::Interactive::Handler([this, n, what](Ref<Event>) { log += n + ":" + what + " "; });
        };
        a->onPush = rec("push");
        a->onRelease = rec("release");
        a->onClick = rec("click");
        a->onOver = rec("over");
        a->onOut = rec("out");
        return a;
    }
    // Syncs the tree (registering the areas) and sends one event through the scene events.
    void send(EventKind k, double x, double y, int button = 0) {
        frame();
        auto e = rt::create<Event>(k, x, y);
        e->button = button;
        events->onEvent(e);
        events->checkEvents();
    }
    void frame() {
        scene->ctx->frame++;
        scene->sync(*scene->ctx);
    }
    // The area the scene answers for a push at (x, y), by name, or "-".
    std::string hit(double x, double y) {
        frame();
        auto e = rt::create<Event>(EventKind::EPush, x, y);
        auto* i = dynamic_cast<h2d::Interactive*>(scene->handleEvent(*e, nullptr));
        return i ? i->name.utf8() : "-";
    }
};

}  // namespace

TEST(Scene2dHit, TopmostAreaThatTakesThePoint) {
    World w;
    auto back = w.area("back", 0, 0, 100, 100);
    w.area("inner", 10, 10, 10, 10, back);
    w.area("front", 50, 50, 100, 100);
    w.area("ell", 0, 120, 100, 50)->isEllipse = true;
    auto mask = rt::create<h2d::Mask>(40, 40, w.scene);
    mask->setPos(150, 0);
    w.area("masked", 0, 0, 100, 100, mask);
    auto hidden = rt::create<h2d::Sprite>(w.scene);
    hidden->set_visible(false);
    w.area("hidden", 0, 180, 20, 20, hidden);
    auto rot = w.area("rot", 180, 100, 20, 10);
    rot->set_rotation(std::numbers::pi / 2);
    rot->setScale(2);  // covers x 160..180, y 100..140
    struct Case {
        double x, y;
        const char* expect;
    } cases[] = {
        {5, 5, "back"},      {15, 15, "inner"},  // an area inside another comes first
        {75, 75, "front"},   {140, 140, "front"},  // the later sibling is on top
        {5, 125, "-"},       {50, 145, "ell"},   // the ellipse refuses its corners
        {160, 10, "masked"}, {195, 10, "-"},     // outside the mask, though inside the area
        {5, 185, "-"},                           // an invisible ancestor hides the area
        {170, 120, "rot"},   {170, 99, "-"},     // a turned and scaled area
    };
    for (auto& c : cases) EXPECT_EQ(w.hit(c.x, c.y), c.expect) << c.x << "," << c.y;
}

TEST(Scene2dEvents, DragGivesLocalPointsOfTurnedAreas) {
    // A drag on an area at (100, 100) reports the pointer in the area's own units, whatever its
    // turn and scale: each local point is placed in the scene and must come back as it was.
    struct Case {
        const char* what;
        double rotation, scaleX, scaleY;
        double localX, localY;
    } cases[] = {
        {"unturned", 0, 1, 1, 10, 5},
        {"a quarter turn", std::numbers::pi / 2, 1, 1, 10, 0},
        {"a quarter turn, off the axis", std::numbers::pi / 2, 1, 1, 3, 7},
        {"a half turn, scaled", std::numbers::pi, 2, 2, 5, 2},
        {"turned and stretched", std::numbers::pi / 6, 2, 0.5, 4, 6},
        {"a quarter turn the other way, stretched", -std::numbers::pi / 2, 1, 3, 8, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        auto a = w.area("a", 100, 100, 40, 20);
        a->set_rotation(c.rotation);
        a->set_scaleX(c.scaleX);
        a->set_scaleY(c.scaleY);
        w.frame();
        auto p = a->localToGlobal(rt::create<h2d::col::Point>(c.localX, c.localY));
        double gotX = -1e9, gotY = -1e9;
        a->startDrag([&](Ref<Event> e) {
            gotX = e->relX;
            gotY = e->relY;
        });
        w.send(EventKind::EMove, p->x, p->y);
        EXPECT_NEAR(gotX, c.localX, 1e-9);
        EXPECT_NEAR(gotY, c.localY, 1e-9);
        a->stopDrag();
    }
}

TEST(Scene2dEvents, SequencesFromSyntheticEvents) {
    struct Step {
        EventKind k;
        double x, y;
        int button = 0;
    };
    struct Case {
        const char* what;
        std::function<void(World&)> setup;
        std::vector<Step> steps;
        const char* expect;
    };
    using K = EventKind;
    auto two = [](World& w) {
        w.area("back", 0, 0, 100, 100);
        w.area("front", 50, 50, 100, 100);
    };
    const Case cases[] = {
        {"a click", two, {{K::EPush, 10, 10}, {K::ERelease, 12, 12}},
         "back:push back:over back:release back:click "},
        {"leaving cancels the click", two,
         {{K::EMove, 10, 10}, {K::EPush, 10, 10}, {K::EMove, 190, 10}, {K::EMove, 10, 10}, {K::ERelease, 10, 10}},
         "back:over back:push back:out back:over back:release "},
        {"release outside", two, {{K::EPush, 10, 10}, {K::ERelease, 190, 190}},
         "back:push back:over back:release back:out "},
        {"a press on one area released on another", two, {{K::EPush, 10, 10}, {K::ERelease, 120, 120}},
         "back:push back:over front:release back:release back:out front:over "},
        {"the secondary button is ignored", two, {{K::EPush, 10, 10, 1}, {K::ERelease, 10, 10, 1}}, "back:over "},
        {"a refusing area passes the push below",
         [](World& w) {
             w.area("back", 0, 0, 100, 100);
             w.area("front", 50, 50, 100, 100)->cancelEvents = true;
         },
         {{K::EPush, 75, 75}}, "front:push back:push back:over "},
        {"a propagating area shares the push",
         [](World& w) {
             w.area("back", 0, 0, 100, 100);
             w.area("front", 50, 50, 100, 100)->propagateEvents = true;
         },
         {{K::EPush, 75, 75}}, "front:push back:push front:over "},
        {"the secondary button with enableRightButton",
         [](World& w) { w.area("back", 0, 0, 100, 100)->enableRightButton = true; },
         {{K::EPush, 10, 10, 1}, {K::ERelease, 10, 10, 1}}, "back:push back:over back:release back:click "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        c.setup(w);
        for (auto& s : c.steps) w.send(s.k, s.x, s.y, s.button);
        // The per-frame check after each event keeps the over state under the resting pointer.
        EXPECT_EQ(w.log, c.expect);
    }
}

TEST(Scene2dEvents, PushStateAndCursors) {
    World w;
    auto a = w.area("a", 0, 0, 50, 50);
    std::vector<int> cursors;
    auto oldCursor = hxd::System::setCursor;
    hxd::System::setCursor = [&](Ref<rt::EnumValue> c) { cursors.push_back(c->index); };
    // A secondary push leaves the push state alone; its release resets it.
    w.send(EventKind::EPush, 5, 5);
    EXPECT_EQ(a->mouseDownButton, 0);
    w.send(EventKind::EPush, 5, 5, 1);
    EXPECT_EQ(a->mouseDownButton, 0);
    w.send(EventKind::ERelease, 5, 5, 1);
    EXPECT_EQ(a->mouseDownButton, -1);
    EXPECT_EQ(a->lastPushFingerID, hxd::kNoFinger);
    // Over sets the area's cursor, out the default; an area without cursor changes none on over.
    cursors.clear();
    w.send(EventKind::EMove, 60, 60);
    a->set_cursor(nullptr);
    w.send(EventKind::EMove, 5, 5);
    w.send(EventKind::EMove, 60, 60);
    a->set_cursor(hxd::Cursor::get(hxd::Cursor::Move));
    w.send(EventKind::EMove, 5, 5);
    hxd::System::setCursor = oldCursor;
    EXPECT_EQ(cursors, (std::vector<int>{hxd::Cursor::Default, hxd::Cursor::Default, hxd::Cursor::Move}));
    // Removing the area makes the scene and the scene events forget it.
    a->remove();
    EXPECT_TRUE(w.scene->interactive.empty());
    EXPECT_FALSE(w.events->currentOver);
}

}  // namespace scene2d_events_test
