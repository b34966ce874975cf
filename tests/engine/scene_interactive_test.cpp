// 3D interactive objects reached through the scene's pointer ray: the handler order of presses,
// releases, clicks, pointer-out and release-outside; the cursor; nearest-first dispatch with
// cancel and propagate, priorities and hidden parents; and the scene under the real dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Sphere.h"
#include "h3d/scene/Interactive.h"
#include "h3d/scene/Scene.h"
#include "hxd/Cursor.h"
#include "hxd/Event.h"
#include "hxd/SceneEvents.h"
#include "hxd/System.h"
#include "rt/Enum.h"

namespace scene_interactive_test {

using h3d::scene::Interactive;
using h3d::scene::Scene;
using hxd::Event;
using hxd::EventKind;
using rt::Ref;

namespace {

// The scene needs an engine (its renderer), so the GL context is made even though nothing is drawn.
class Scene3dEvents : public gputest::GpuTest {
protected:
    Ref<Scene> s3d;
    std::string log;
    rt::Callback<void(rt::Ref<rt::EnumValue>)> savedCursor;
    std::vector<std::string> cursors;

    void SetUp() override {
        GpuTest::SetUp();
        s3d = rt::create<Scene>();
        s3d->camera->pos->set(0, -10, 0);
        s3d->camera->target->set(0, 0, 0);
        s3d->camera->update();
        s3d->onAdd();  // live, as after its first frame
        savedCursor = hxd::System::setCursor;
        hxd::System::setCursor = [this](rt::Ref<rt::EnumValue> c) { cursors.push_back(c->constructorName().utf8()); };
    }
    void TearDown() override {
        hxd::System::setCursor = savedCursor;
        s3d->dispose();
        s3d = nullptr;
        GpuTest::TearDown();
    }
    // A unit sphere around (x, y, z) whose handlers write "<tag>.<handler>" to the log.
    Ref<Interactive> target(const std::string& tag, double x, double y, double z, Ref<h3d::scene::Object> parent = nullptr) {
        auto i = rt::create<Interactive>(hxd::IRef<h3d::col::Collider>(rt::create<h3d::col::Sphere>(0, 0, 0, 1).get()),
                                         parent ? parent : Ref<h3d::scene::Object>(s3d));
        i->setPosition(x, y, z);
        auto rec = [this, tag](const char* h) {
            return [this, tag, h](Ref<Event> e) {
                log += (log.empty() ? "" : " ") + tag + "." + h;
                if (e->kind == EventKind::ERelease && std::string(h) == "release") log += "(ERelease)";
            };
        };
        i->onOver = rec("over"), i->onOut = rec("out"), i->onPush = rec("push"), i->onRelease = rec("release");
        i->onClick = rec("click"), i->onMove = rec("move");
        return i;
    }
    // An event of that kind with the pointer where the world point (x, y, z) shows.
    Ref<Event> eventAt(EventKind k, double x, double y, double z, int button = 0) {
        double w, h;
        EXPECT_TRUE(s3d->pointerArea(w, h));
        const h3d::Matrix& m = *s3d->camera->m;
        double cx = x * m._11 + y * m._21 + z * m._31 + m._41;
        double cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        auto e = rt::create<Event>(k, (cx / cw + 1) / 2 * w, (1 - cy / cw) / 2 * h);
        e->button = button;
        return e;
    }
};

}  // namespace

// Press, release, leave and release outside on one target, as the dispatcher delivers them: the
// pointer events through the ray, pointer-out and release-outside straight to the target.
TEST_F(Scene3dEvents, HandlerOrderOfPressReleaseAndClick) {
    struct Step {
        EventKind kind;
        int button;
    };
    struct Row {
        const char* what;
        bool rightButton;
        std::vector<Step> steps;
        std::string log;
    };
    const Row rows[] = {
        {"press and release", false, {{EventKind::EPush, 0}, {EventKind::ERelease, 0}}, "a.push a.release(ERelease) a.click"},
        {"the pointer leaves between", false, {{EventKind::EPush, 0}, {EventKind::EOut, 0}, {EventKind::ERelease, 0}},
         "a.push a.out a.release(ERelease)"},
        {"second button ignored", false, {{EventKind::EPush, 1}, {EventKind::ERelease, 0}}, "a.release(ERelease)"},
        {"second button taken", true, {{EventKind::EPush, 1}, {EventKind::ERelease, 1}}, "a.push a.release(ERelease) a.click"},
        {"another button released", true, {{EventKind::EPush, 1}, {EventKind::ERelease, 0}}, "a.push a.release(ERelease)"},
        {"released outside, then inside", false,
         {{EventKind::EPush, 0}, {EventKind::EReleaseOutside, 0}, {EventKind::ERelease, 0}},
         "a.push a.release(ERelease) a.release(ERelease)"},
        {"second button released outside", false, {{EventKind::EPush, 0}, {EventKind::EReleaseOutside, 1}, {EventKind::ERelease, 0}},
         "a.push a.release(ERelease)"},
        {"over, move, out", false, {{EventKind::EOver, 0}, {EventKind::EMove, 0}, {EventKind::EOut, 0}}, "a.over a.move a.out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto a = target("a", 0, 0, 0);
        a->enableRightButton = row.rightButton;
        log.clear();
        for (const Step& s : row.steps) {
            auto e = eventAt(s.kind, 0, 0, 0, s.button);
            if (s.kind == EventKind::EOut || s.kind == EventKind::EReleaseOutside) {
                s3d->dispatchEvent(*e, a.get());
                EXPECT_EQ(e->kind, s.kind);  // restored after the release handler
            } else {
                EXPECT_EQ(s3d->handleEvent(*e, nullptr), a.get());
                EXPECT_DOUBLE_EQ(e->relY, -1);  // the local hit point: the sphere's front
            }
        }
        EXPECT_EQ(log, row.log);
        a->remove();
    }
    // Over and out set the button cursor and the default one; a cancelling target leaves it.
    auto b = target("b", 0, 0, 0);
    cursors.clear();
    s3d->handleEvent(*eventAt(EventKind::EOver, 0, 0, 0), nullptr);
    s3d->dispatchEvent(*eventAt(EventKind::EOut, 0, 0, 0), b.get());
    b->cancelEvents = true;
    s3d->dispatchEvent(*eventAt(EventKind::EOver, 0, 0, 0), b.get());
    EXPECT_EQ(cursors, (std::vector<std::string>{"Button", "Default"}));
    // A pointer beside the sphere hits nothing.
    log.clear();
    EXPECT_EQ(s3d->handleEvent(*eventAt(EventKind::EPush, 3, 0, 0), nullptr), nullptr);
    EXPECT_EQ(log, "");
}

// Two targets on the pointer's line: the nearer takes the event; when it cancels, the farther gets
// it with its own hit point; a higher priority wins from behind and drops the others; a hidden
// parent hides its targets; a propagating event reaches the next target on the next call.
TEST_F(Scene3dEvents, NearestFirstWithCancelPriorityAndPropagation) {
    auto nearT = target("near", 0, -2, 0);
    auto farT = target("far", 0, 3, 0);
    struct Row {
        const char* what;
        bool nearCancels;
        int nearPriority, farPriority;
        bool hideNear;
        std::string log;
        const char* taker;
    };
    const Row rows[] = {
        {"nearest first", false, 0, 0, false, "near.push", "near"},
        {"cancel passes it on", true, 0, 0, false, "near.push far.push", "far"},
        {"higher priority behind", false, 0, 1, false, "far.push", "far"},
        {"lower priority dropped", true, 1, 0, false, "near.push", nullptr},
        {"hidden parent", false, 0, 0, true, "far.push", "far"},
    };
    auto holder = rt::create<h3d::scene::Object>(s3d);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        nearT->cancelEvents = row.nearCancels;
        nearT->priority = row.nearPriority;
        farT->priority = row.farPriority;
        if (row.hideNear) holder->addChild(nearT);
        holder->set_visible(!row.hideNear);
        log.clear();
        auto e = eventAt(EventKind::EPush, 0, 0, 0);
        Interactive* got = static_cast<Interactive*>(s3d->handleEvent(*e, nullptr));
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(got, !row.taker ? nullptr : std::string(row.taker) == "near" ? nearT.get() : farT.get());
        if (row.taker && std::string(row.taker) == "far") { EXPECT_DOUBLE_EQ(e->relY, -1); }
        EXPECT_TRUE(s3d->hitInteractives.empty());
        s3d->addChild(nearT);
        holder->set_visible(true);
    }
    // A precise shape orders the hits: the nearer target's precise shape (off to the side) misses,
    // which puts it behind the farther one; a precise hit moves the hit point onto that shape.
    nearT->preciseShape = hxd::IRef<h3d::col::Collider>(rt::create<h3d::col::Sphere>(5, 0, 0, 0.5).get());
    farT->preciseShape = hxd::IRef<h3d::col::Collider>(rt::create<h3d::col::Sphere>(0, 0, 0, 0.5).get());
    log.clear();
    auto pe = eventAt(EventKind::EPush, 0, 0, 0);
    EXPECT_EQ(s3d->handleEvent(*pe, nullptr), farT.get());
    EXPECT_EQ(log, "far.push");
    EXPECT_DOUBLE_EQ(pe->relY, -0.5);
    nearT->preciseShape = nullptr;
    farT->preciseShape = nullptr;

    // Propagation: the rest of the hits wait for the next call with the same event, which casts
    // no new ray (the pointer has moved off both targets).
    nearT->cancelEvents = false;
    nearT->priority = farT->priority = 0;
    nearT->propagateEvents = true;
    log.clear();
    auto e = eventAt(EventKind::EPush, 0, 0, 0);
    EXPECT_EQ(s3d->handleEvent(*e, nullptr), nearT.get());
    EXPECT_TRUE(e->propagate);
    auto moved = eventAt(EventKind::EPush, 5, 0, 5);
    e->relX = moved->relX, e->relY = moved->relY;
    e->propagate = false;
    EXPECT_EQ(s3d->handleEvent(*e, nullptr), farT.get());
    EXPECT_EQ(log, "near.push far.push");
    // A target taken out of the scene leaves the list and the hits waiting for the event.
    log.clear();
    e = eventAt(EventKind::EPush, 0, 0, 0);
    s3d->handleEvent(*e, nullptr);
    farT->remove();
    e->propagate = false;
    EXPECT_EQ(s3d->handleEvent(*e, nullptr), nullptr);
    EXPECT_EQ(log, "near.push");
    EXPECT_EQ(s3d->interactives.size(), 1u);
}

// The program's own dispatcher over the scene: the pointer moving onto the object brings a move
// and an over, a press and release on it a click, and the pointer moving away an out.
TEST_F(Scene3dEvents, ThroughTheSceneDispatcher) {
    auto events = rt::create<hxd::SceneEvents>();
    events->addScene(s3d.get());
    auto a = target("a", 0, 0, 0);
    for (auto k : {EventKind::EMove, EventKind::EPush, EventKind::ERelease}) events->onEvent(eventAt(k, 0, 0, 0));
    events->onEvent(eventAt(EventKind::EMove, 4, 0, 4));
    events->checkEvents();
    EXPECT_EQ(log, "a.move a.over a.push a.release(ERelease) a.click a.out");
    EXPECT_FALSE(a->isOver());
    events->removeScene(s3d.get());
    events->dispose();
}

}  // namespace scene_interactive_test
