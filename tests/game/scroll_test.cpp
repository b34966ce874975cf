// The camera headless: the follow ease and its landing, the 2D placement (whole pixels, clamps, a
// level smaller than the view, the platform camera's top margin), scroll-stop pushes, the settings'
// collide switch, the ordinary platform camera's reference height and rise limit, shakes, the 3D
// framings with their constants, the 3D border correction, the camera-point path, the scripted
// modes, the platform levels with rules of their own and the street rule.
#include <gtest/gtest.h>

#include "failure.h"
#include "game_fixture.h"

#include <algorithm>
#include <cmath>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/p/Hero.h"
#include "game/Action.h"
#include "game/GameProps.h"
#include "game/Scroll.h"
#include "h2d/Layers.h"
#include "h3d/Camera.h"
#include "h3d/scene/Scene.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"

namespace scroll_test {

using gametest::GameTest;

namespace {

rt::Ref<map::Trigger> trigger(Action::Index a, int x, int y, int w, int h) {
    return rt::create<map::Trigger>(x, y, w, h, ActionBuilder::build(rt::Array::of({rt::Value(int(a))})));
}

// The level's size and triggers replaced, the 2D scene 200 × 150 at zoom 2 (the engine is 400 wide).
void shape(Game& g, int w, int h, std::vector<rt::Ref<map::Trigger>> triggers = {}) {
    g.level->width = w;
    g.level->height = h;
    g.level->triggers = std::move(triggers);
    g.sfx->width = 200;
    g.sfx->height = 150;
}

void rename(Game& g, const char* id) {
    auto e = rt::create<rt::Anon>();
    e->set(rt::String("id"), rt::Value(rt::String(id)));
    g.level->entry = rt::Value(e);
}

// A platform hero whose ground the test chooses, in place of the game's.
class GroundHero : public ent::p::Hero {
public:
    bool ground = false;
    bool get_onGround() const override { return ground; }
    void setState(ent::p::HeroState::Kind k) { state = ent::p::HeroState(k); }
};

GroundHero& platformHero(Game& g) {
    double x = g.hero->sprite->x, y = g.hero->sprite->y;
    g.hero->remove();
    auto h = rt::create<GroundHero>(x, y);
    g.hero = h, g.heroApi = h.get();
    if (g.scroll) g.scroll->follow = h;
    return *h;
}

h3d::Camera& camera(Game& g) { return *dynamic_cast<h3d::scene::Scene*>(g.s3d.get())->camera; }

}  // namespace

TEST_F(GameTest, FollowCoversTwentyPercentAStepAndLands) {
    Game& g = startGame(stateAt("Pyramid", 0));
    Scroll& s = *g.scroll;
    ASSERT_EQ(s.follow.get(), g.hero.get());
    double hx = g.hero->sprite->x, hy = g.hero->sprite->y;
    s.set(hx - 10, hy);
    s.update(1);
    EXPECT_NEAR(s.x, hx - 8, 1e-12);
    s.update(1);
    EXPECT_NEAR(s.x, hx - 6.4, 1e-12);
    // 10 × 0.8^n falls below 0.01 at n = 31: the point then sits on the aim exactly.
    for (int i = 2; i < 30; i++) s.update(1);
    EXPECT_NE(s.x, hx);
    s.update(1);
    EXPECT_EQ(s.x, hx);
    EXPECT_EQ(s.y, hy);
    // dt 0 moves nothing by the ease but still places the view.
    s.set(hx - 3, hy);
    g.level->root2d->x = 999;
    s.update(0);
    EXPECT_EQ(s.x, hx - 3);
    EXPECT_NE(g.level->root2d->x, 999);
    EXPECT_TRUE(g.level->root2d->posChanged);
    // No one followed: the point stays where it is.
    s.follow = nullptr;
    s.update(1);
    EXPECT_EQ(s.x, hx - 3);
}

TEST_F(GameTest, PlacementIsInWholeScreenPixelsInsideTheLevel) {
    Game& g = startGame(stateAt("Pyramid", 0));
    Scroll& s = *g.scroll;
    s.follow = nullptr;
    shape(g, 16, 16);  // 256 × 256 pixels; the view is 12.5 × 9.375 tiles
    ASSERT_EQ(g.sfx->get_zoom(), 2);
    struct Case {
        double x, y, rootX, rootY;
    } cases[] = {
        {8, 8, -28, -53},        // left 1.75 tiles = 28 px, top 3.3125 tiles = 53 px
        {8.03, 8, -28, -53},     // 56.96 screen pixels truncate to 56
        {8.04, 8, -28.5, -53},   // 57.28 → 57 screen pixels: half a scene pixel at zoom 2
        {15, 15, -56, -106},     // right and bottom edges: 256 − 200, 256 − 150
        {1, 1, 0, 0},            // left and top edges
    };
    for (auto& c : cases) {
        s.set(c.x, c.y);
        s.update(1);
        EXPECT_EQ(g.level->root2d->x, c.rootX) << c.x;
        EXPECT_EQ(g.level->root2d->y, c.rootY) << c.y;
    }
    // A level smaller than the view is shown from its left and top edges.
    shape(g, 10, 8);
    s.set(5, 4);
    s.update(1);
    EXPECT_EQ(g.level->root2d->x, 0);
    EXPECT_EQ(g.level->root2d->y, 0);
    // The ordinary platform camera keeps the top 7 pixels inside the level.
    go("PWalls", 0);
    ASSERT_EQ(g.mode, 1);
    shape(g, 10, 8);
    g.scroll->update(1);
    EXPECT_EQ(g.level->root2d->x, 0);
    EXPECT_EQ(g.level->root2d->y, -7);
}

TEST_F(GameTest, ScrollStopsPushTheView) {
    Game& g = startGame(stateAt("Pyramid", 0));
    Scroll& s = *g.scroll;
    s.follow = nullptr;
    struct Case {
        const char* what;
        rt::Ref<map::Trigger> t;
        double x, y, pushedX, pushedY;
    } cases[] = {
        // Taller than wide, right of the centre: the view's right edge stops at x 20.
        {"tall right", trigger(Action::ScrollStop, 20, 0, 1, 16), 16, 8, 13.75, 8},
        // The centre past the trigger: the view's left edge starts after it.
        {"tall left", trigger(Action::ScrollStop, 20, 0, 1, 16), 22, 8, 27.25, 8},
        // A square one also pushes sideways.
        {"square", trigger(Action::ScrollStop, 20, 8, 2, 2), 16, 8, 13.75, 8},
        // Wider than tall below the centre: the view's bottom stops at y 12.
        {"wide", trigger(Action::ScrollStop, 10, 12, 10, 1), 16, 8, 16, 7.3125},
        // Not overlapping, or another action: nothing.
        {"apart", trigger(Action::ScrollStop, 30, 0, 1, 16), 16, 8, 16, 8},
        {"other action", trigger(Action::Checkpoint, 20, 0, 1, 16), 16, 8, 16, 8},
    };
    for (auto& c : cases) {
        shape(g, 40, 40, {c.t});
        Scroll::Point p = s.centerRecal(c.x, c.y);
        EXPECT_EQ(p.x, c.pushedX) << c.what;
        EXPECT_EQ(p.y, c.pushedY) << c.what;
        s.set(c.x, c.y);
        s.update(1);
        EXPECT_EQ(s.x, c.pushedX) << c.what;
        EXPECT_EQ(s.y, c.pushedY) << c.what;
        // The view's left edge in whole scene pixels.
        EXPECT_EQ(g.level->root2d->x, -std::trunc((c.pushedX - 6.25) * 32) / 2) << c.what;
    }
    // centerRecal answers without moving the camera.
    shape(g, 40, 40, {trigger(Action::ScrollStop, 20, 0, 1, 16)});
    s.set(16, 8);
    s.centerRecal(16, 8);
    EXPECT_EQ(s.x, 16);
    // doScrollStop off, or the settings' collide off: no push.
    s.doScrollStop = false;
    s.update(1);
    EXPECT_EQ(s.x, 16);
    s.doScrollStop = true;
    GameProps::Props->set(rt::String("collide"), rt::Value(false));
    s.update(1);
    EXPECT_EQ(s.x, 16);
    GameProps::Props->set(rt::String("collide"), rt::Value(true));
    s.update(1);
    EXPECT_EQ(s.x, 13.75);
}

TEST_F(GameTest, PlatformCameraFramesTheLastGroundAndLimitsItsRise) {
    Game& g = startGame(stateAt("PWalls", 0));
    ASSERT_EQ(g.mode, 1);
    shape(g, 100, 100);
    Scroll& s = *g.scroll;
    auto& hero = platformHero(g);
    struct Case {
        const char* what;
        double heroY;
        bool onGround, climbing, onLift;
        double lastY, y;  // after one update from y 3.5 and lastY 5
    } cases[] = {
        {"standing", 5, true, false, false, 5, 3.5},
        {"jumping up", 3, false, false, false, 5, 3.5},
        {"landing higher: rises 0.1 a step", 2, true, false, false, 2, 3.4},
        {"climbing: eased, still limited", 2, false, true, false, 2, 3.4},
        {"on a lift: eased, limited to 0.3", 2, false, false, true, 2, 3.2},
        {"falling: eased down", 9, false, false, false, 9, 4.3},
    };
    for (auto& c : cases) {
        g.hero->sprite->x = 50, g.hero->sprite->y = c.heroY;
        hero.ground = c.onGround, hero.onLift = c.onLift;
        hero.setState(c.climbing ? ent::p::HeroState::Climb : ent::p::HeroState::Stand);
        s.set(40, 3.5);
        s.lastY = 5;
        s.update(1);
        ASSERT_TRUE(s.lastY) << c.what;
        EXPECT_EQ(*s.lastY, c.lastY) << c.what;
        EXPECT_NEAR(s.y, c.y, 1e-12) << c.what;
        EXPECT_NEAR(s.x, 43, 1e-12) << c.what;  // 30 % of the way to the hero
    }
    // With collide off the camera sits on the hero.
    GameProps::Props->set(rt::String("collide"), rt::Value(false));
    s.set(40, 3.5);
    s.update(1);
    GameProps::Props->set(rt::String("collide"), rt::Value(true));
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, 9);
    EXPECT_EQ(*s.lastY, 9);
}

TEST_F(GameTest, ShakesFadeWithDistanceAndRoundToScreenPixels) {
    Game& g = startGame(stateAt("Pyramid", 0));
    shape(g, 40, 40);
    Scroll& s = *g.scroll;
    s.follow = nullptr;
    s.set(20, 20);
    s.update(1);
    double rx = g.level->root2d->x, ry = g.level->root2d->y;
    int done = 0;
    auto count = [&done] { done++; };
    // Without a duration: one displaced update, then the completion.
    s.shake(nullptr, 3, std::nullopt, count);
    s.update(1);
    EXPECT_TRUE(g.level->root2d->x != rx || g.level->root2d->y != ry);
    EXPECT_EQ(std::fmod(g.level->root2d->x * 2, 1.0), 0);  // whole screen pixels at zoom 2
    s.update(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g.level->root2d->x, rx);
    EXPECT_EQ(g.level->root2d->y, ry);
    // From 30 tiles away: nothing moves, the completion still comes when the time is up.
    auto far = rt::create<ent::Entity>(ent::EntityKind::hero(), g.hero->sprite->x + 30,
                                      g.hero->sprite->y);
    s.shake(far, 50, 0.05, count);
    int updates = 0;
    while (done == 1 && updates < 10) {
        s.update(1);
        updates++;
        EXPECT_EQ(g.level->root2d->x, rx);
        EXPECT_EQ(g.level->root2d->y, ry);
    }
    EXPECT_EQ(done, 2);
    EXPECT_LE(updates, 5);
    // Amplitude × zoom below 0.5: every offset rounds to nothing.
    s.shake(nullptr, 0.24, 0.1, count);
    for (int i = 0; i < 8; i++) {
        s.update(1);
        EXPECT_EQ(g.level->root2d->x, rx);
        EXPECT_EQ(g.level->root2d->y, ry);
    }
    EXPECT_EQ(done, 3);
}

TEST_F(GameTest, FramingsOfThe3DCamera) {
    Game& g = startGame(stateAt("Pyramid", 0));
    Scroll& s = *g.scroll;
    s.follow = nullptr;
    g.state->currentTime = 2;
    shape(g, 1000, 1000);
    h3d::Camera& c = camera(g);
    struct Case {
        const char* what;
        int mode;
        bool forcePlatform;
        const char* level;
        int flag;  // -1: none
        double tz, py, pz, up[3], fov;
    } const cases[] = {
        {"platform", 1, false, "Pyramid", -1, 2, 500 + -1.4300000000000002, 2 + 25.465, {0, -1, 0}, 23},
        {"forced platform", 0, true, "Pyramid", -1, 2, 500 + -1.4300000000000002, 2 + 25.465, {0, -1, 0}, 23},
        {"forest", 0, false, "SylvesForest", -1, 2 + 0.71, 500 + 15, 2 + 20, {0, -1, 0}, 23},
        {"high world map", 2, false, "WorldMap", Scroll::HighCamera, 2 + 0.71, 500 + 12.459999999999999,
         2 + 16.460000000000004, {0, 0, 1}, 23},
        {"high", 0, false, "Pyramid", Scroll::HighCamera, 2 + 0.71, 500 + 16.91, 2 + 16.46, {0, 0, 1}, 23},
        {"street", 4, false, "Pyramid", Scroll::StreetCamera, 2 + 1.72, 500 + 8.5, 2 + 1.72, {0, 0, 1}, 32.5},
        {"world map", 2, false, "WorldMap", -1, 2 + 0.71, 500 + 16.91 * 0.8, 2 + 13.991 * 0.8, {0, 0, 1}, 23},
        {"standard", 0, false, "Pyramid", -1, 2 + 0.71, 500 + 16.91, 2 + 13.991, {0, 0, 1}, 23},
    };
    for (auto& k : cases) {
        g.mode = k.mode;
        g.forcePlatform = k.forcePlatform;
        rename(g, k.level);
        for (int f : {Scroll::HighCamera, Scroll::StreetCamera}) g.level->unsetFlag(f);
        if (k.flag >= 0) g.level->setFlag(k.flag);
        s.set(500, 500, 2);
        s.update(1);
        EXPECT_EQ(s.x, 500) << k.what;
        EXPECT_EQ(c.target->x, 500) << k.what;
        EXPECT_EQ(c.target->y, 500) << k.what;
        EXPECT_EQ(c.target->z, k.tz) << k.what;
        EXPECT_EQ(c.pos->x, 500) << k.what;
        EXPECT_EQ(c.pos->y, k.py) << k.what;
        EXPECT_EQ(c.pos->z, k.pz) << k.what;
        EXPECT_EQ(c.up->x, k.up[0]) << k.what;
        EXPECT_EQ(c.up->y, k.up[1]) << k.what;
        EXPECT_EQ(c.up->z, k.up[2]) << k.what;
        EXPECT_EQ(c.fovY, k.fov) << k.what;
    }
    g.forcePlatform = false;
    // The distance factor moves 0.006 a step towards the wanted one.
    g.mode = 0;
    rename(g, "Pyramid");
    g.level->unsetFlag(Scroll::StreetCamera);
    s.cameraDistance = 1.5;
    s.update(10);
    EXPECT_NEAR(s.curDist, 1.06, 1e-12);
    EXPECT_NEAR(c.pos->y, 500 + 16.91 * 1.06, 1e-9);
    s.update(1000);
    EXPECT_EQ(s.curDist, 1.5);
    s.cameraDistance = 1;
    s.update(1000);
    // Near the top of the level camRecal moves the camera until the view's top, less 9, is at 0.
    s.set(500, 1, 0);
    s.update(1);
    EXPECT_GT(c.target->y, 1);
    h3d::Matrix& m = *c.m;
    const h3d::Vector& t = *c.target;
    double w = t.x * m._14 + t.y * m._24 + t.z * m._34 + m._44;
    double sz = (t.x * m._13 + t.y * m._23 + t.z * m._33 + m._43) / w;
    EXPECT_NEAR(c.unproject(0, 0, sz)->y - 9, 0, 1e-6);
    // centerRecal in 3D answers the target and leaves the camera placed for that point.
    Scroll::Point p = s.centerRecal(500, 500);
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.y, 500);
    EXPECT_EQ(c.target->y, 500);
    EXPECT_EQ(s.y, 1);
    // The shoot-em-up rule: 10 % of the way to the hero's place across the level, mid-height.
    g.state->currentTime = 0;
    g.mode = 3;
    g.hero->sprite->x = 500;
    s.set(400, 0);
    s.update(1);
    double viewW = 200.0 / 16, aim = 500.0 / 1000 * (1000 - viewW) + viewW / 2;
    EXPECT_NEAR(s.x, 400 + (aim - 400) * 0.1, 1e-9);
    EXPECT_EQ(s.y, 150 * 0.5 / 16);
}

TEST_F(GameTest, CameraPointPathAndItsMissingPoints) {
    Game& g = startGame(stateAt("PWalls", 0));
    ASSERT_EQ(g.mode, 1);
    Scroll& s = *g.scroll;
    auto& hero = platformHero(g);
    // No camera points: refused before anything changes.
    shape(g, 100, 20, {trigger(Action::ScrollStop, 50, 0, 1, 20)});
    hero.setLock(true);
    EXPECT_EQ(test::failure([&] { s.setScrollCamera(rt::String("BigThing"), nullptr); }),
              "no camera checkpoints found");
    EXPECT_FALSE(g.level->hasFlag(Scroll::BigThing));
    EXPECT_TRUE(hero.isLocked());
    EXPECT_EQ(s.autoScrollSpeed, 0.1);
    EXPECT_FALSE(s.camPoints);
    // Points all left of the hero are all kept, in stable x order.
    g.hero->sprite->x = 90, g.hero->sprite->y = 10;
    shape(g, 100, 20,
          {trigger(Action::CamPoint, 30, 5, 1, 1), trigger(Action::CamPoint, 10, 2, 1, 1),
           trigger(Action::CamPoint, 30, 7, 1, 1)});
    s.setScrollCamera(rt::String("BigThing"), nullptr);
    ASSERT_TRUE(s.camPoints);
    ASSERT_EQ(s.camPoints->size(), 3u);
    EXPECT_EQ((*s.camPoints)[0]->x, 10);
    EXPECT_EQ((*s.camPoints)[1]->y, 5);
    EXPECT_EQ((*s.camPoints)[2]->y, 7);
    EXPECT_TRUE(g.level->hasFlag(Scroll::BigThing));
    EXPECT_FALSE(hero.isLocked());
    // Points before the hero are dropped, and so are the fighters behind it; the path then moves
    // towards the first point left.
    g.hero->sprite->x = 20;
    auto behind = rt::create<ent::FighterBase>(ent::EntityKind::hero(), 5.0, 2.0);
    auto ahead = rt::create<ent::FighterBase>(ent::EntityKind::hero(), 25.0, 2.0);
    g.fighters = {behind, ahead};
    auto listed = [&g](ent::Entity* e) {
        return std::count(g.entities.begin(), g.entities.end(), rt::Ref<ent::Entity>(e));
    };
    ASSERT_EQ(listed(behind.get()), 1);
    s.set(20, 2);
    s.setScrollCamera(rt::String("BigThing"), nullptr);
    EXPECT_EQ(listed(behind.get()), 0);
    EXPECT_EQ(listed(ahead.get()), 1);
    ASSERT_EQ(s.camPoints->size(), 2u);
    EXPECT_EQ((*s.camPoints)[0]->x, 30);
    s.update(1);
    EXPECT_EQ(s.autoScrollSpeed, 0.0005);
    double dx = 30 - 20, dy = 5 - 2, len = std::hypot(dx, dy);
    EXPECT_NEAR(s.tx, 20 + 0.0005 * dx / len, 1e-12);
    EXPECT_NEAR(s.ty, 2 + 0.0005 * dy / len, 1e-12);
}

TEST_F(GameTest, ScriptedCameraModesAnd3DShakes) {
    Game& g = startGame(stateAt("Pyramid", 0));
    Scroll& s = *g.scroll;
    g.state->currentTime = 2;
    shape(g, 1000, 1000);
    g.hero->sprite->x = 500, g.hero->sprite->y = 500;
    s.set(500, 500, 0);
    s.update(1);
    h3d::Camera& c = camera(g);
    double px = c.pos->x, py = c.pos->y, tx = c.target->x;
    // A 3D shake displaces the frame's placement for one update, then the next placement is clean.
    int done = 0;
    s.shake(nullptr, 2, std::nullopt, [&done] { done++; });
    s.update(1);
    EXPECT_TRUE(c.pos->x != px || c.pos->y != py);
    EXPECT_EQ(c.pos->x - px, c.target->x - tx);
    s.update(1);
    EXPECT_EQ(done, 1);
    s.update(1);
    EXPECT_EQ(c.pos->x, px);
    EXPECT_EQ(c.pos->y, py);
    // The street camera: locked while the camera travels; the point does not follow meanwhile.
    bool street = false;
    s.setScrollCamera(rt::String("StreetCamera"), [&street] { street = true; });
    EXPECT_TRUE(s.lock);
    EXPECT_TRUE(g.level->hasFlag(Scroll::StreetCamera));
    g.hero->sprite->x = 510;
    for (int i = 0; i < 500 && !street; i++) s.update(1);
    ASSERT_TRUE(street);
    EXPECT_FALSE(s.lock);
    EXPECT_EQ(s.x, 500);
    EXPECT_EQ(c.fovY, 32.5);
    EXPECT_EQ(c.pos->y, 500 + 8.5);
    EXPECT_EQ(c.pos->z, 1.72);
    // Back to the standard camera: the flags are cleared and the view of 23 degrees returns.
    g.level->setFlag(Scroll::BigThing);
    bool back = false;
    s.setScrollCamera(rt::String(), [&back] { back = true; });
    EXPECT_TRUE(s.lock);
    EXPECT_FALSE(g.level->hasFlag(Scroll::StreetCamera));
    EXPECT_FALSE(g.level->hasFlag(Scroll::BigThing));
    for (int i = 0; i < 2000 && !back; i++) s.update(1);
    ASSERT_TRUE(back);
    EXPECT_FALSE(s.lock);
    EXPECT_EQ(c.fovY, 23);
    EXPECT_EQ(s.y, 500);
    s.update(1);
    EXPECT_EQ(s.x, 510);  // following again
    // At the developer's speed 8 the return to the standard camera still settles.
    for (double dt : {3.0, 8.0}) {
        c.fovY = 32.5;
        back = false;
        s.setScrollCamera(rt::String(), [&back] { back = true; });
        for (int i = 0; i < 500 && !back; i++) s.update(dt);
        EXPECT_TRUE(back) << "dt " << dt;
        EXPECT_EQ(c.fovY, 23) << "dt " << dt;
    }
}

TEST_F(GameTest, PlatformLevelsOfTheirOwnAndTheStreetRule) {
    Game& g = startGame(stateAt("PWalls", 0));
    ASSERT_EQ(g.mode, 1);
    Scroll& s = *g.scroll;
    auto& hero = platformHero(g);
    auto anchor = [](const char* name, int y) {
        return rt::create<map::Trigger>(
            0, y, 1, 1, ActionBuilder::build(rt::Array::of({rt::Value(0), rt::Value(rt::String(name)), rt::Value()})));
    };
    g.hero->sprite->x = 50, g.hero->sprite->y = 50;
    // Auto-scroll: 0.1 a step sideways; a dead hero slows it by 5 % a step.
    shape(g, 100, 100);
    g.level->setFlag(Scroll::AutoScroll);
    s.set(40, 48.5);
    s.update(1);
    EXPECT_NEAR(s.x, 40.1, 1e-12);
    hero.setState(ent::p::HeroState::Dead);
    s.update(1);
    EXPECT_NEAR(s.x, 40.2, 1e-12);
    EXPECT_NEAR(s.autoScrollSpeed, 0.095, 1e-12);
    hero.setState(ent::p::HeroState::Stand);
    g.level->unsetFlag(Scroll::AutoScroll);
    // The last boss's climb: the view rises on its own and loops from the end anchor to the start,
    // carrying the entities with it; sideways it goes 20 % of the way to the hero's place.
    rename(g, "PFinalBoss");
    shape(g, 100, 100, {anchor("End", 10), anchor("Start", 40)});
    s.set(40, 10.02);
    s.update(1);
    EXPECT_NEAR(s.y, 10.02 - 0.035 * g.speed + 30, 1e-12);
    EXPECT_EQ(g.hero->sprite->y, 80);
    EXPECT_NEAR(s.x, 42, 1e-12);
    // The other boss: vertical only.
    rename(g, "SFinalBoss");
    g.hero->sprite->y = 50;
    s.set(40, 40);
    s.update(1);
    EXPECT_EQ(s.x, 40);
    EXPECT_NEAR(s.y, 42, 1e-12);
    // The 3D climb follows the hero one tile higher.
    rename(g, "WindvalleyClimb");
    g.state->currentTime = 2;
    shape(g, 1000, 1000);
    g.hero->sprite->x = 500, g.hero->sprite->y = 500;
    s.set(500, 500, 0);
    s.update(1);
    EXPECT_NEAR(s.y, 499.8, 1e-9);
    // The street rule of top-down levels follows followPos, its height brought towards 12.
    g.state->currentTime = 0;
    g.mode = 0;
    rename(g, "Pyramid");
    g.level->setFlag(Scroll::StreetCamera);
    s.set(10, 10, 14);
    s.update(1);
    EXPECT_EQ(s.x, 10);  // no followPos: the point stays
    s.followPos = rt::create<h3d::Vector>(20.0, 10.0, 20.0);
    s.update(1);
    EXPECT_NEAR(s.x, 12, 1e-12);
    EXPECT_EQ(s.z, 14);  // (20 − 12) × 0.25 + 12
}

}  // namespace scroll_test
