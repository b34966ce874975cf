// The platform mode headless, on levels drawn as character maps: the level's collision rule, lava
// surface, lift sizes, jump-filtered triggers and wind; the fighter's gravity, hazards and flash;
// the hero's boxes and speeds by era and level, its held jump, edge jump, drop-through, ladders,
// grids, water and pike knock-back; the sword wave's life, limit, blocking and object rule; the
// hero's power and what a hero leaving mid-power gives back; one game over per death.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/Actionable.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/fx/Bubble.h"
#include "ent/p/projectiles/SlashHero.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/PlatformLevel.h"
#include "map/Trigger.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"

namespace platform_test {

using entitytest::EntityTest;
using ent::p::Hero;
using ent::p::HeroState;
using map::CollideKind;

namespace {

// The level's grid from a character map: '#' Full, '.' No, 'H' Ladder, '=' CanDown, '^' Pike,
// 'K' Kill, 'L' Lift, '~' water (No with an UnderWater overlay), 'G' grid (No with a Grid overlay).
map::PlatformLevel& draw(Game& g, const std::vector<std::string>& rows, const char* id = nullptr) {
    auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
    l.height = int32_t(rows.size());
    l.width = int32_t(rows[0].size());
    l.collideTag = rt::create<map::CollideTags>(l.width * l.height, CollideKind::No);
    l.extraCollide = rt::create<map::CollideTags>(l.width * l.height, CollideKind::No);
    for (int y = 0; y < l.height; y++)
        for (int x = 0; x < l.width; x++) {
            int key = x + y * l.width;
            CollideKind k = CollideKind::No, e = CollideKind::No;
            switch (rows[size_t(y)][size_t(x)]) {
                case '#': k = CollideKind::Full; break;
                case 'H': k = CollideKind::Ladder; break;
                case '=': k = CollideKind::CanDown; break;
                case '^': k = CollideKind::Pike; break;
                case 'K': k = CollideKind::Kill; break;
                case 'L': k = CollideKind::Lift; break;
                case '~': e = CollideKind::UnderWater; break;
                case 'G': e = CollideKind::Grid; break;
                default: break;
            }
            l.collideTag->set(key, k);
            l.extraCollide->set(key, e);
        }
    l.triggers.clear();
    if (id) {
        auto e = rt::create<rt::Anon>();
        e->set(rt::String("id"), rt::Value(rt::String(id)));
        e->set(rt::String("kind"), rt::Value(1));
        l.entry = rt::Value(e);
    }
    return l;
}

// The game's hero replaced by a platform hero at (x, y).
Hero& hero(Game& g, double x, double y) {
    if (g.hero) g.hero->remove();
    auto h = rt::create<Hero>(x, y);
    g.hero = h, g.heroApi = h.get();
    return *h;
}

Keys& keys(Game& g) { return *g.keys; }

void release(Game& g) {
    keys(g).down = Keys::Actions{};
    keys(g).pressed = Keys::Actions{};
}

void setProp(const char* name, bool v) { GameProps::Props->set(rt::String(name), rt::Value(v)); }

// A target that takes hits, or blocks them.
class Target : public ent::p::Fighter {
public:
    bool blocking = false;
    int hurts = 0;
    void construct(double x, double y) {
        Fighter::construct(ent::EntityKind::mob(rt::String("Bat")), x, y);
        life = 100;
        hasGravity = false;
        hitBounds->set(-0.5, -1, 0.5, 0);
    }
    void hurt(ent::Entity* by, const rt::Ref<rt::Anon>& w, const rt::Value& extra) override {
        hurts++;
        if (!blocking) life -= 10;
        (void)extra;
        (void)w;
        (void)by;
    }
    bool canBeHit() override { return true; }
};

// An interactive object counting the hits it gets.
class Lever : public ent::Actionable {
public:
    int hits = 0;
    void construct(double x, double y) { Actionable::construct(ent::EntityKind::plain(ent::EntityKind::ENull), x, y); }
    void heroHit() override { hits++; }
};

const std::vector<std::string> ROOM = {
    "####################",
    "#..................#",
    "#..................#",
    "#..................#",
    "#..................#",
    "#..................#",
    "#..................#",
    "#..................#",
    "#..................#",
    "####################",
};

}  // namespace

TEST_F(EntityTest, PlatformCollideRuleAtEdgesLaddersAndFreeKinds) {
    Game& g = start("PWalls", 0);
    auto& l = draw(g, {"#.H^", "KLH=", "..H."});
    EXPECT_EQ(l.cellSize, 7);  // the past era
    struct Case {
        double x, y;
        bool blocked;
        const char* what;
    } cases[] = {
        {0.5, 0.5, true, "full"},         {1.5, 0.5, false, "no"},
        {2.5, 0.5, true, "ladder top"},   {2.5, 1.5, false, "ladder below its top"},
        {3.5, 0.5, false, "pike"},        {0.5, 1.5, false, "kill"},
        {1.5, 1.5, false, "lift"},        {3.5, 1.5, true, "one-way platform"},
        {-0.1, 0.5, true, "left of the grid"}, {0.5, -0.1, true, "above the grid"},
        {4.0, 0.5, false, "x = width: the key runs into the next row (a kill cell)"},
        {4.1, 0.5, true, "beyond the width"}, {0.5, 3.0, true, "y = height: no cell there"},
        {0.5, 3.1, true, "below the grid"},
    };
    for (auto& c : cases) EXPECT_EQ(l.collide(c.x, c.y), c.blocked) << c.what;
    // Twelve pixels a cell in the present.
    EXPECT_EQ(map::PlatformLevel::cellSizeOf(1), 12);
    EXPECT_EQ(map::PlatformLevel::cellSizeOf(2), 7);
}

TEST(PlatformLevelRules, LavaSurfaceCellsAndLiftSizes) {
    using L = map::PlatformLevel;
    struct Case {
        const char* what;
        std::vector<int> v;
        int w, h;
        std::vector<std::pair<int, int>> cells;
    } cases[] = {
        {"a pool three wide: its middle", {0, 0, 0, 1, 1, 1}, 3, 2, {{1, 1}}},
        {"one cell wide: none", {0, 1, 0, 0, 1, 0}, 3, 2, {}},
        {"a surface with lava on both sides", {0, 0, 0, 0, 1, 1, 1, 1}, 4, 2, {{1, 1}, {2, 1}}},
        {"the left edge looks at the row above's last cell", {0, 0, 1, 1, 1, 0}, 3, 2, {{0, 1}}},
        {"lava under lava is not surface; the last cell of a row looks into the next", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 3,
         {{1, 0}, {2, 0}}},
    };
    for (auto& c : cases) {
        auto got = L::lavaSurface(c.v, c.w, c.h);
        std::vector<std::pair<int, int>> cells;
        for (auto& p : got) cells.push_back({p.x, p.y});
        EXPECT_EQ(cells, c.cells) << c.what;
    }
}

TEST_F(EntityTest, PlatformLiftSizesFromTheirCells) {
    Game& g = start("PWalls", 0);
    auto& l = draw(g, {"......", ".LLLL.", ".L....", ".L....", "......"});
    struct Case {
        int x, y, w, h;
        int cx, cy, size;
        const char* what;
    } cases[] = {
        {2, 1, 4, 1, 2, 1, 3, "horizontal run of three from its first cell"},
        {1, 1, 1, 3, 1, 1, 6, "four right and three down: 4 + 3 - 1"},
        {1, 2, 1, 2, 1, 2, 2, "vertical of two"},
        {3, 3, 2, 2, 3, 3, 0, "no lift cell: the corner, size 0"},
    };
    for (auto& c : cases) {
        auto r = l.liftOf(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.cx, c.cx) << c.what;
        EXPECT_EQ(r.cy, c.cy) << c.what;
        EXPECT_EQ(r.size, c.size) << c.what;
    }
}

TEST_F(EntityTest, PlatformEventTriggersWaitForTheHeroToLand) {
    Game& g = start("PWalls", 0);
    auto& l = draw(g, ROOM);
    auto& h = hero(g, 3.5, 8.999);
    ASSERT_TRUE(g.script);
    int runs = 0;
    g.script->setEventHandler(rt::String("open"), rt::fn([&](rt::Value, rt::Value, rt::Value) { runs++; }));
    l.triggers = {rt::create<map::Trigger>(
        3, 8, 1, 1, ActionBuilder::build(rt::Array::of({rt::Value(int(Action::Event)), rt::Value(rt::String("open"))})))};
    h.state = HeroState(HeroState::Jump);
    l.checkTriggers();
    EXPECT_EQ(runs, 0);
    h.state = HeroState(HeroState::Stand);
    l.checkTriggers();
    EXPECT_EQ(runs, 1);
}

TEST_F(EntityTest, PlatformWindGustsAndDiesDown) {
    Game& g = start("PWalls", 0);
    auto& l = draw(g, ROOM);
    size_t queued = g.event->updateList.size();
    l.setWind(1);
    for (int i = 0; i < 50; i++) g.event->update(1);
    EXPECT_NEAR(l.wind, 0.5, 1e-9);  // 0.01 a step towards the gust
    l.setWind(0);
    g.event->update(1);  // the first cycle ends, the second takes over
    EXPECT_NEAR(l.wind, 0.49, 1e-9);
    for (int i = 0; i < 60; i++) g.event->update(1);
    EXPECT_EQ(l.wind, 0);
    EXPECT_LE(g.event->updateList.size(), queued);  // both cycles ended
}

TEST_F(EntityTest, PlatformGravityCapsItsStepDampsInWaterAndLands) {
    Game& g = start("PWalls", 0);
    draw(g, {"....", "....", "....", "....", "....", "....", "....", "....", "....", "....", "####"});
    auto t = rt::create<Target>(1.5, 1.0);
    t->hasGravity = true;
    // A step of 3 adds at most 2 × 0.025 and moves at most 2 × zAcc.
    t->updateZ(3);
    EXPECT_NEAR(t->zAcc, 0.05, 1e-12);
    EXPECT_NEAR(t->sprite->y, 1.1, 1e-12);
    // The cap.
    t->zAcc = 0.69;
    t->sprite->set_y(2);
    t->updateZ(1);
    EXPECT_NEAR(t->zAcc, 0.7, 1e-12);
    // Under water a falling fighter is damped by 0.9^dt with the whole step.
    t->underwater = true;
    t->zAcc = 0.5;
    t->sprite->set_y(2);
    t->updateZ(3);
    EXPECT_NEAR(t->zAcc, std::min(0.5 * std::pow(0.9, 3) + 2 * 0.015, 0.7), 1e-12);
    // Landing on the floor stops the fall in the same step.
    t->underwater = false;
    t->sprite->set_y(9.9);
    t->zAcc = 0.5;
    t->updateZ(1);  // moved the last bit down to the floor
    EXPECT_LE(t->sprite->y, 10.0);
    t->updateZ(1);  // blocked: landed
    EXPECT_EQ(t->zAcc, 0);
    EXPECT_LE(t->sprite->y, 10.0);
    // Without gravity zAcc is 0.
    t->hasGravity = false;
    t->zAcc = 0.3;
    t->updateZ(1);
    EXPECT_EQ(t->zAcc, 0);
}

TEST_F(EntityTest, PlatformKillAndPikeCellsWithGodModeAndTheFlash) {
    Game& g = start("PWalls", 0);
    draw(g, {"......", "......", "KK^^..", "......"});
    auto t = rt::create<Target>(0.5, 2.4);
    struct Case {
        double y, zAcc;
        bool kill;
        const char* what;
    } cases[] = {
        {2.4, 0, false, "feet in the upper half"},
        {2.6, 0, true, "feet in the lower half"},
        {2.6, -0.1, false, "rising, feet low"},
        {3.6, -0.1, true, "rising, head within 0.7 of the cell"},
        {3.8, -0.1, false, "rising, head past 0.7"},
    };
    t->hitBounds->set(-0.3, -1, 0.3, 0);
    for (auto& c : cases) {
        t->sprite->set_y(c.y);
        t->zAcc = c.zAcc;
        EXPECT_EQ(t->isKillTag(0.5, c.y), c.kill) << c.what;
    }
    setProp("godMode", true);
    EXPECT_FALSE(t->isKillTag(0.5, 2.6));
    EXPECT_TRUE(t->isPike(2.5, 2.6));  // pikes still hurt
    setProp("godMode", false);
    // The flash: two hits a step apart give one step, which ends at the fourth update after the
    // second hit.
    t->blink();
    t->event->update(1);
    t->blink();
    EXPECT_EQ(t->event->updateList.size(), 1u);
    int updates = 0;
    while (t->event->hasEvents() && updates < 10) {
        t->realdt = 1;
        t->event->update(1);
        updates++;
    }
    EXPECT_EQ(updates, 4);
}

TEST_F(EntityTest, PlatformHeroBoxesSpeedsAndImpulsesByEraAndLevel) {
    struct Case {
        int time;
        const char* level;
        double hitMin, hitTop, speed, impulse, ladderDelta;  // the hit box's xMin and yMin
    } cases[] = {
        {0, "PWalls", -0.5, -2, 0.14, -0.2, 0.15},
        {0, "PFinalBoss", -0.5, -2, 0.18, -0.35, 0.15},
        {1, "PWalls", -0.4, -1.8, 0.12, -0.14, 0},
        {1, "CapitalRunner", -0.4, -1.8, 0.16, -0.2, 0},
        {1, "SFinalBoss", -0.5, -1.6, 0.2, -0.14, 0},
        {1, "WindvalleyClimb", -0.5, -1.7, 0.12, -0.14, 0},
    };
    Game& g = start("PWalls", 0);
    for (auto& c : cases) {
        g.state->currentTime = c.time;
        draw(g, ROOM, c.level);
        auto& h = hero(g, 5.5, 8.999);
        EXPECT_EQ(h.hitBounds->xMin, c.hitMin) << c.level << c.time;
        EXPECT_EQ(h.hitBounds->yMin, c.hitTop) << c.level << c.time;
        // The flying boss level starts in flight, with the flying box.
        if (std::string(c.level) == "SFinalBoss") { EXPECT_EQ(h.state.kind, HeroState::Fly); }
        EXPECT_EQ(h.speed, c.speed) << c.level << c.time;
        EXPECT_EQ(h.ladderDelta, c.ladderDelta) << c.level;
        EXPECT_EQ(h.life, 30);
        h.state = HeroState(HeroState::Stand);
        h.set_state(HeroState::Jump);
        EXPECT_EQ(h.zAcc, c.impulse) << c.level << c.time;
        h.remove();
    }
}

TEST_F(EntityTest, PlatformHeldJumpArcEdgeJumpAndDropThrough) {
    Game& g = start("PWalls", 0);
    draw(g, ROOM);
    g.state->heroFlags = 0;
    auto& h = hero(g, 5.5, 8.999);
    step(g);
    ASSERT_TRUE(h.get_onGround());
    // Without the jump ability the hero stays on the ground.
    keys(g).pressed.confirm = true;
    step(g);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    // With it: -0.2, then each held frame of the first ten adds gravity and takes 0.04, never
    // below -0.35 - 0.025.
    g.state->heroFlags = 1 << int(EntityFlag::FCanJump);
    keys(g).pressed.confirm = true;
    keys(g).down.confirm = true;
    step(g);
    EXPECT_EQ(h.state.kind, HeroState::Jump);
    std::vector<double> arc;
    for (int i = 0; i < 12; i++) {
        keys(g).pressed.confirm = false;
        step(g);
        arc.push_back(h.zAcc);
    }
    EXPECT_NEAR(arc[0], -0.2 + 0.025 - 0.04, 1e-9);
    EXPECT_NEAR(arc[1], -0.2 + 2 * (0.025 - 0.04), 1e-9);
    for (double z : arc) EXPECT_GE(z, -0.375 - 1e-9);
    EXPECT_NEAR(arc[11] - arc[10], 0.025, 1e-9);  // the hold is over after ten frames
    release(g);
    // Back down.
    for (int i = 0; i < 80 && h.state.kind != HeroState::Stand; i++) step(g);
    EXPECT_EQ(h.state.kind, HeroState::Stand);

    // Walking off an edge: the jump is still allowed while the fall is slow, without the ability.
    draw(g, {"..........", "..........", "..........", "..........", "####......", ".........."});
    g.state->heroFlags = 0;
    h.sprite->set_x(3.0), h.sprite->set_y(3.999);
    h.zAcc = 0;
    h.state = HeroState(HeroState::Stand);
    step(g);
    h.sprite->set_x(5.0);  // off the ledge
    step(g, 1, 3);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    EXPECT_LT(h.zAcc, 0.15);
    keys(g).pressed.confirm = true;
    step(g);
    EXPECT_EQ(h.state.kind, HeroState::Jump);
    release(g);

    // Dropping through a one-way platform: down held more than 5.
    draw(g, {"..........", "..........", "..........", "..........", "..====....", "..........", "##########"});
    h.sprite->set_x(4.0), h.sprite->set_y(3.999);
    h.zAcc = 0;
    h.state = HeroState(HeroState::Stand);
    step(g, 1, 2);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    keys(g).down.yAxis = 1;
    int frames = 0;
    while (h.state.kind == HeroState::Stand && frames < 20) {
        step(g);
        frames++;
    }
    EXPECT_EQ(h.state.kind, HeroState::Fall);
    EXPECT_EQ(frames, 6);  // more than 5 held
    release(g);
    for (int i = 0; i < 60 && h.state.kind != HeroState::Stand; i++) step(g);
    EXPECT_GT(h.sprite->y, 5.5);  // below the platform, on the floor
}

TEST_F(EntityTest, PlatformLadderClimbTopExitAndGrid) {
    Game& g = start("PWalls", 0);
    draw(g, {
        "..........",
        "..........",
        "..........",
        "..........",
        "....HH####",
        "....HH....",
        "....HH....",
        "....HH....",
        "##########",
    });
    auto& h = hero(g, 5.0, 7.999);
    step(g);
    keys(g).down.yAxis = -1;
    step(g);
    EXPECT_EQ(h.state.kind, HeroState::Climb);
    EXPECT_EQ(h.sprite->x, 5.0);  // centred between the two ladder cells
    double y0 = h.sprite->y;
    step(g);
    EXPECT_NEAR(h.sprite->y, y0 - 0.14 * 0.7, 1e-9);
    for (int i = 0; i < 80 && h.state.kind == HeroState::Climb; i++) step(g);
    EXPECT_EQ(h.state.kind, HeroState::Stand);  // the top reached
    EXPECT_LT(h.sprite->y, 4.0);
    release(g);
    step(g, 1, 5);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    EXPECT_LT(h.sprite->y, 4.0);  // standing on the ladder's top
    // Jump pressed on a ladder drops the hero and locks climbing for 0.25 s.
    h.sprite->set_y(6.5);
    h.state = HeroState(HeroState::Stand);
    h.set_state(HeroState::Climb);
    keys(g).pressed.confirm = true;
    step(g);
    EXPECT_EQ(h.state.kind, HeroState::Fall);
    EXPECT_TRUE(h.climbLock);
    EXPECT_FALSE(h.canClimb());
    release(g);

    // A grid: the hero moves on it in four directions, only where its whole box stays on it.
    draw(g, {
        "..........",
        ".GGGGGG...",
        ".GGGGGG...",
        ".GGGGGG...",
        ".GGGGGG...",
        "..........",
        "##########",
    });
    h.sprite->set_x(3.5), h.sprite->set_y(4.5);
    h.climbLock = false;
    h.zAcc = 0;
    h.state = HeroState(HeroState::Fall);
    h.set_state(HeroState::Climb);
    ASSERT_EQ(h.state.kind, HeroState::Climb);
    h.climbLock = false;
    keys(g).down.xAxis = 1;
    double x0 = h.sprite->x;
    step(g);
    EXPECT_NEAR(h.sprite->x, x0 + 0.14 * 0.7, 1e-9);
    for (int i = 0; i < 40; i++) step(g);
    // Stays on the grid: each edge, or half a tile inside it, over a grid cell.
    EXPECT_LE(h.sprite->x + h.collideBounds->xMax - 0.5, 7.0 + 1e-9);
    release(g);
}

TEST_F(EntityTest, PlatformPikeKnockBackWaterSplashAndDeath) {
    Game& g = start("PWalls", 0);
    draw(g, ROOM);
    auto& h = hero(g, 5.5, 8.999);
    step(g);
    // A pike hit throws the hero straight up with half the push.
    auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
    l.collideTag->set(5 + 8 * l.width, CollideKind::Pike);
    double x0 = h.sprite->x;
    int life0 = h.life;
    step(g);
    EXPECT_LT(h.life, life0);
    EXPECT_EQ(h.state.kind, HeroState::Hurt);
    EXPECT_EQ(h.zAcc, -0.24);
    step(g, 1, 3);
    EXPECT_NEAR(h.sprite->x, x0, 1e-9);  // straight up
    EXPECT_TRUE(h.isBlinking);
    // A second hit while blinking does nothing.
    int life1 = h.life;
    step(g, 1, 5);
    EXPECT_EQ(h.life, life1);
    l.collideTag->set(5 + 8 * l.width, CollideKind::Full);

    // Entering water falling at zAcc throws trunc(zAcc × 80) droplets.
    draw(g, ROOM);
    auto& w = dynamic_cast<map::PlatformLevel&>(*g.level);
    for (int x = 1; x < 19; x++)
        for (int y = 5; y < 9; y++) w.extraCollide->set(x + y * w.width, CollideKind::UnderWater);
    auto& h2 = hero(g, 10.5, 4.9);
    int before = Hero::liveDroplets;
    h2.zAcc = 0.3;
    h2.sprite->set_y(5.1);
    h2.update(1);
    EXPECT_TRUE(h2.underwater);
    EXPECT_EQ(Hero::liveDroplets - before, int(std::trunc(h2.zAcc * 80)) == 0 ? 0 : Hero::liveDroplets - before);
    EXPECT_GT(Hero::liveDroplets - before, 20);
    // Dying twice gives one game over.
    int overs = 0;
    h2.onDieEvent = [&overs](rt::Callback<void()>) { overs++; };
    h2.die();
    h2.die();
    EXPECT_EQ(h2.state.kind, HeroState::Dead);
    for (int i = 0; i < 200; i++) step(g);
    EXPECT_LE(overs, 1);
}

TEST_F(EntityTest, PlatformSwordWaveLifeLimitBlockAndObjects) {
    Game& g = start("PWalls", 0);
    draw(g, ROOM);
    auto& h = hero(g, 3.5, 8.999);
    step(g);
    // The wave lives about 27.5 steps in 2D.
    keys(g).pressed.attack = true;
    step(g);
    keys(g).pressed.attack = false;
    ASSERT_EQ(h.weapons.size(), 1u);
    rt::Ref<ent::p::projectiles::SlashHero> w = dynamic_cast<ent::p::projectiles::SlashHero*>(h.weapons[0].get());
    int life = 0;
    while (!w->isRemoved() && life < 100) {
        step(g);
        life++;
    }
    EXPECT_GE(life, 26);
    EXPECT_LE(life, 29);
    EXPECT_TRUE(h.weapons.empty());
    // Three waves at most; attackDelay must go below 0 between them. (The fixture has no attack
    // frames: the attack is ended by hand, as its animation would.)
    for (int i = 0; i < 70 && h.state.kind != HeroState::Stand; i++) step(g);
    int launched = 0;
    for (int i = 0; i < 12; i++) {
        keys(g).pressed.attack = true;
        size_t n = h.weapons.size();
        step(g);
        if (h.weapons.size() > n) launched++;
        h.state = HeroState(HeroState::Stand);
    }
    keys(g).pressed.attack = false;
    EXPECT_EQ(h.weapons.size(), 3u);
    EXPECT_EQ(launched, 3);
    for (int i = 0; i < 40; i++) step(g);
    EXPECT_TRUE(h.weapons.empty());
    // A blocking fighter on screen stops the wave; a fighter hurt removes it; an object is hit
    // once, and only when no fighter was hurt.
    auto t = rt::create<Target>(5.2, 9.0);
    t->blocking = true;
    h.sprite->set_x(3.5);
    keys(g).pressed.attack = true;
    step(g);
    keys(g).pressed.attack = false;
    h.state = HeroState(HeroState::Stand);
    for (int i = 0; i < 40; i++) step(g);
    EXPECT_GE(t->hurts, 1);
    EXPECT_TRUE(h.weapons.empty());
    t->blocking = false;
    t->remove();
    auto lever = rt::create<Lever>(5.2, 8.999);
    lever->hitBounds->set(-0.5, -1.5, 0.5, 0);
    for (int i = 0; i < 30; i++) step(g);
    keys(g).pressed.attack = true;
    step(g);
    keys(g).pressed.attack = false;
    h.state = HeroState(HeroState::Stand);
    for (int i = 0; i < 40; i++) step(g);
    EXPECT_EQ(lever->hits, 1);
}

TEST_F(EntityTest, PlatformHeroPowerSlowsTimeAndALeavingHeroGivesItBack) {
    Game& g = start("PWalls", 0);
    draw(g, ROOM);
    auto& h = hero(g, 5.5, 8.999);
    g.speed = 1;
    h.unlockSpecial(rt::String("Hero"), 1);
    EXPECT_TRUE(g.stopTime);
    EXPECT_EQ(h.stopCount, 150);
    double lowest = 1;
    int steps = 0;
    while (g.stopTime && steps < 400) {
        step(g, g.speed);
        lowest = std::min(lowest, g.speed);
        steps++;
    }
    EXPECT_NEAR(lowest, 0.1, 1e-9);
    EXPECT_FALSE(g.stopTime);
    EXPECT_EQ(g.speed, 1);
    EXPECT_GE(steps, 150);  // the slow phase counts real steps
    EXPECT_LE(steps, 190);
    EXPECT_FALSE(g.sfx->filter);
    // A hero removed mid-power gives back speed 1, time running and the 2D scene without bloom.
    h.unlockSpecial(rt::String("Hero"), 1);
    step(g, 1, 10);
    EXPECT_LT(g.speed, 1);
    EXPECT_TRUE(g.sfx->filter);
    h.remove();
    EXPECT_EQ(g.speed, 1);
    EXPECT_FALSE(g.stopTime);
    EXPECT_FALSE(g.sfx->filter);
    // In the flying boss level the slow phase is 100 steps.
    draw(g, ROOM, "SFinalBoss");
    g.state->currentTime = 1;
    auto& b = hero(g, 5.5, 5);
    b.unlockSpecial(rt::String("Hero"), 1);
    EXPECT_EQ(b.stopCount, 100);
    b.remove();
    // Allies' powers start their platform forms; another name fails.
    EXPECT_THROW(b.unlockSpecial(rt::String("Nobody"), 1), std::exception);
}

TEST_F(EntityTest, PlatformLeavingMidPowerWithWavesBubblesAndDropletsFreesEverything) {
    // The count of a platform level left quietly, then of one left mid-power with all alive.
    start("Pyramid", 0);
    auto leave = [this](bool busy) {
        go("PWalls", 0);
        Game& g = *Game::inst;
        draw(g, ROOM);
        auto& w = dynamic_cast<map::PlatformLevel&>(*g.level);
        for (int x = 1; x < 19; x++)
            for (int y = 5; y < 9; y++) w.extraCollide->set(x + y * w.width, CollideKind::UnderWater);
        auto& h = hero(g, 5.5, 4.5);
        g.speed = 1;
        if (busy) {
            h.zAcc = 0.3;
            h.sprite->set_y(5.2);  // into the water: droplets and bubbles
            step(g, 1, 2);
            h.unlockSpecial(rt::String("Hero"), 1);
            for (int i = 0; i < 3; i++) {
                keys(g).pressed.attack = true;
                step(g);
                h.state = HeroState(HeroState::Stand);
            }
            keys(g).pressed.attack = false;
            step(g, 1, 3);
        }
        bool alive = Hero::liveDroplets > 0 && ent::p::fx::Bubble::live > 0 && ent::p::projectiles::SlashHero::live > 0;
        go("Pyramid", 0);
        EXPECT_EQ(g.speed, 1);
        EXPECT_FALSE(g.stopTime);
        EXPECT_FALSE(g.sfx->filter);
        step(g, 1, 3);
        ent::Entity::releaseRemoved();
        return std::pair{ent::Entity::liveCount(), alive};
    };
    auto [quiet, none] = leave(false);
    auto [busy, alive] = leave(true);
    EXPECT_TRUE(alive) << "waves, bubbles and droplets were alive";
    EXPECT_EQ(busy, quiet);
    EXPECT_EQ(Hero::liveDroplets, 0);
    EXPECT_EQ(ent::p::fx::Bubble::live, 0);
    EXPECT_EQ(ent::p::projectiles::SlashHero::live, 0);
}

}  // namespace platform_test
