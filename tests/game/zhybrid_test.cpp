// The final boss's room headless, in a 3D level: the field's side test and push direction; the
// crystals' wake counts and their relighting; the robots asleep (no target, no wound, no touch),
// awake, and the chain of `Bot2` bursts; the boss ignoring blows behind his field, hurting the hero
// inside it, open to blows with every crystal broken (also during "hurt_loop") and relighting them;
// the moments of his death; the floor signs' glow.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/z/monsters/Bot.h"
#include "ent/z/monsters/Hybrid.h"
#include "ent/z/objects/Crystal.h"
#include "ent/z/objects/LightningPlate.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "rt/MainLoop.h"

namespace zhybrid_test {

using ent::z::Mob;
using ent::z::MobState;
using ent::z::monsters::Bot;
using ent::z::monsters::Bot2;
using ent::z::monsters::Hybrid;
using ent::z::objects::Crystal;
using ent::z::objects::LightningPlate;
using zmobtest::ZMobTest;

namespace {

using zmobtest::make;

void run(Game& g, int times) {
    for (int k = 0; k < times; k++) {
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es)
            if (!e->isRemoved()) e->update(1);
        g.event->update(1);
        if (g.env) g.env->update(1);
        if (g.scroll) g.scroll->update(1);  // its shakes hold their sources
    }
}

bool isFighter(Game& g, ent::Entity* e) {
    for (auto& f : g.fighters)
        if (f.get() == e) return true;
    return false;
}

}  // namespace

class ZHybridTest : public ZMobTest {
protected:
    Game& room(double hx = 3.5, double hy = 3.5) {
        Game& g = start("Castle", 2);
        Data::load(rt::String(data()));
        auto& l = *g.level;
        l.collideTag = rt::create<map::CollideTags>(l.width * l.height, map::CollideKind::No);
        l.extraCollide = rt::create<map::CollideTags>(l.width * l.height, map::CollideKind::No);
        g.hero->sprite->set_x(hx);
        g.hero->sprite->set_y(hy);
        return g;
    }
};

// Inside means every side test strictly negative: on an edge the hero is outside. The push goes
// out across the nearest edge: away from the triangle's middle.
TEST(HybridRules, FieldSideTestAndPushDirection) {
    // The ring as "initCrystals" makes it: angles 2π/3, 4π/3, 2π on a circle (here of radius 4).
    double xs[3], ys[3];
    for (int i = 0; i < 3; i++) xs[i] = 4 * std::cos((i + 1) * 2 * M_PI / 3), ys[i] = 4 * std::sin((i + 1) * 2 * M_PI / 3);
    double ex = (xs[0] + xs[1]) / 2, ey = (ys[0] + ys[1]) / 2;  // the middle of the edge 0→1
    struct Row {
        double x, y;
        bool in;
        const char* what;
    } rows[] = {
        {0, 0, true, "the middle"},         {ex, ey, false, "on an edge"},        {xs[2], ys[2], false, "on a corner"},
        {0.9 * ex, 0.9 * ey, true, "inside, near an edge"}, {1.1 * ex, 1.1 * ey, false, "just outside"},
        {10, 10, false, "far outside"},
    };
    for (auto& r : rows) EXPECT_EQ(Hybrid::inside(xs, ys, r.x, r.y), r.in) << r.what;
    // Near each edge, the push (from the nearest crystal towards the second, turned a quarter)
    // points out of the triangle, across that edge.
    for (int e = 0; e < 3; e++) {
        int a = e, b = (e + 1) % 3;
        double px = 0.8 * (xs[a] + xs[b]) / 2 + 0.05 * (xs[a] - xs[b]), py = 0.8 * (ys[a] + ys[b]) / 2 + 0.05 * (ys[a] - ys[b]);
        ASSERT_TRUE(Hybrid::inside(xs, ys, px, py)) << e;
        int order[3] = {0, 1, 2};
        auto d2 = [&](int i) { return (xs[i] - px) * (xs[i] - px) + (ys[i] - py) * (ys[i] - py); };
        std::sort(order, order + 3, [&](int i, int j) { return d2(i) < d2(j); });
        double H = Hybrid::pushAngle(xs[order[0]], ys[order[0]], xs[order[1]], ys[order[1]], order[0], order[1]);
        // Along H the hero leaves the triangle: the edge's outward normal is its middle's direction.
        double mx = (xs[a] + xs[b]) / 2, my = (ys[a] + ys[b]) / 2;
        EXPECT_NEAR(std::cos(H) * mx + std::sin(H) * my, std::hypot(mx, my), 1e-9) << "edge " << e;
    }
}

TEST(CrystalRules, WakePositions) {
    struct Row {
        int from, draw, count;
        std::vector<int32_t> woken;
    } rows[] = {
        {0, 0, 5, {0}}, {0, 2, 5, {0, 1, 2}}, {0, 2, 1, {0}}, {0, 1, 0, {}},
        {1, 0, 5, {}},  {1, 1, 5, {1}},       {1, 1, 1, {}},
    };
    for (auto& r : rows)
        EXPECT_EQ(Crystal::wakePositions(r.from, r.draw, r.count), r.woken) << r.from << " " << r.draw << " " << r.count;
}

// Asleep a robot is no fighter, takes no blow and never touches; a breaking crystal wakes its
// nearest (one to three), never one already awake; woken, it flickers then jumps up and chases.
TEST_F(ZHybridTest, CrystalBreakWakesTheNearestSleepingRobots) {
    Game& g = room(2.5, 2.5);
    std::vector<rt::Ref<Bot>> bots;
    for (int i = 0; i < 5; i++) bots.push_back(make<Bot>("ZBot", 10.5 + i * 2, 10.5));
    ASSERT_TRUE(bots[0]);
    for (auto& b : bots) {
        EXPECT_TRUE(b->sleeping);
        EXPECT_FALSE(isFighter(g, b.get()));
        EXPECT_FALSE(b->canBeHit());
        int life = b->life;
        b->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
        EXPECT_EQ(b->life, life);
    }
    g.hero->sprite->set_x(10.5);
    g.hero->sprite->set_y(10.5);
    int heroLife = g.hero->life;
    EXPECT_FALSE(bots[0]->heroCollide());
    EXPECT_EQ(g.hero->life, heroLife);
    g.hero->sprite->set_x(2.5);
    g.hero->sprite->set_y(2.5);

    auto c = rt::create<Crystal>(8.5, 10.5, 0.0, 0.0, 0.0);
    int woke = 0;
    c->hurt(g.hero.get(), Mob::weapon());
    for (auto& b : bots) woke += !b->sleeping;
    EXPECT_GE(woke, 1);
    EXPECT_LE(woke, 3);
    EXPECT_FALSE(bots[0]->sleeping);  // the nearest always
    EXPECT_TRUE(isFighter(g, bots[0].get()));
    EXPECT_FALSE(c->breakable);
    EXPECT_FALSE(c->lit);
    // A blow on a broken crystal does nothing more.
    c->hurt(g.hero.get(), Mob::weapon());
    int woke2 = 0;
    for (auto& b : bots) woke2 += !b->sleeping;
    EXPECT_EQ(woke2, woke);
    // Relit after 80 steps of blinking, it breaks again at its first blow.
    c->reactivate();
    run(g, 40);
    EXPECT_FALSE(c->breakable);
    run(g, 45);
    EXPECT_TRUE(c->breakable);
    EXPECT_TRUE(c->lit);
    EXPECT_EQ(c->hits, 0);
    // The woken robots end in Aggro (the flicker 60 to 90 steps, then the wake animation).
    for (int f = 0; f < 600 && bots[0]->stateKind() != MobState::Aggro; f++) run(g, 1);
    EXPECT_EQ(bots[0]->stateKind(), MobState::Aggro);
    EXPECT_TRUE(bots[0]->canBeHit());
    for (auto& b : bots) b->remove();
    c->remove();
}

// A Bot2 shakes a second, bursts and sets off the awake robots within 3 tiles (a Bot2 among them
// bursting a second later in turn); sleeping or far robots stay.
TEST_F(ZHybridTest, Bot2Chains) {
    Game& g = room(2.5, 2.5);
    auto first = make<Bot2>("ZBot2", 10.5, 10.5);
    auto near = make<Bot>("ZBot", 12.5, 10.5);
    auto second = make<Bot2>("ZBot2", 10.5, 12.5);
    auto third = make<Bot>("ZBot", 10.5, 15);  // within 3 of the second only
    auto far = make<Bot>("ZBot", 20.5, 10.5);
    auto asleep = make<Bot>("ZBot", 11.5, 11.5);
    ASSERT_TRUE(first && near && second && third && far && asleep);
    for (Bot* b : std::vector<Bot*>{first.get(), near.get(), second.get(), third.get(), far.get()}) {
        b->activate();
        b->state = MobState(MobState::Aggro);
    }
    first->set_state(MobState::Dead);
    EXPECT_EQ(first->sprite->get_currentAnim(), rt::String("shaking"));
    std::vector<int> gone(6, -1);
    std::vector<Bot*> all = {first.get(), near.get(), second.get(), third.get(), far.get(), asleep.get()};
    for (int f = 0; f < 300; f++) {
        run(g, 1);
        for (size_t i = 0; i < all.size(); i++)
            if (gone[i] < 0 && all[i]->isRemoved()) gone[i] = f;
    }
    EXPECT_NEAR(gone[0], 60, 2);
    EXPECT_GE(gone[1], gone[0]);
    EXPECT_LE(gone[1], gone[0] + 14);
    EXPECT_GE(gone[2], gone[0] + 58);  // the second Bot2 shakes its own second
    EXPECT_GE(gone[3], gone[2]);
    EXPECT_LE(gone[3], gone[2] + 14);
    EXPECT_EQ(gone[4], -1);
    EXPECT_EQ(gone[5], -1);
    EXPECT_EQ(near->killer.get(), first.get());
    for (int f = 0; f < 1300; f++) run(g, 1);  // the debris fades
    for (auto* b : all) b->remove();
}

// The boss: behind the field blows do nothing and a hero inside is hurt 15 and thrown out; with the
// three crystals broken the field drops, blows count (also in "hurt_loop"), and 2 s later the
// crystals are relit and the field rises; robots asleep stay out of the fight.
TEST_F(ZHybridTest, HybridFieldCycle) {
    Game& g = room(2.5, 2.5);
    auto h = make<Hybrid>("ZHybrid", 15, 10);
    ASSERT_TRUE(h);
    EXPECT_DOUBLE_EQ(h->sprite->x, 15.5);
    EXPECT_TRUE(h->scriptLock);
    // Before the crystals: no field test, nothing dropped.
    h->scriptLock = false;
    run(g, 5);
    EXPECT_FALSE(h->breakable);
    h->scriptSpecial(rt::String("initCrystals"), rt::Value(), nullptr);
    ASSERT_EQ(h->crystals.size(), 3u);
    h->state = MobState(MobState::Start);
    h->set_state(MobState::Stand);
    for (int f = 0; f < 400 && h->ray < 2.5; f++) run(g, 1);
    EXPECT_DOUBLE_EQ(h->ray, 2.5);
    for (auto& c : h->crystals) EXPECT_DOUBLE_EQ(c->ray, 9);
    EXPECT_FALSE(h->parts.empty());
    int life = h->life;
    h->breakable = false;
    h->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(h->life, life);
    // The hero inside the triangle: hurt 15 (or 0 while he cannot be hit) and pushed out.
    g.hero->sprite->set_x(h->sprite->x);
    g.hero->sprite->set_y(h->sprite->y + 2);
    g.hero->isBlinking = false;
    g.hero->life = 100;
    int pushes = h->repulses;
    run(g, 1);
    EXPECT_EQ(h->repulses, pushes + 1);
    EXPECT_EQ(g.hero->life, 100 - 15);
    // Blinking from that blow he cannot be hit: pushed again, hurt 0.
    g.hero->sprite->set_x(h->sprite->x);
    g.hero->sprite->set_y(h->sprite->y + 2);
    ASSERT_FALSE(g.hero->canBeHit());
    run(g, 1);
    EXPECT_EQ(h->repulses, pushes + 2);
    EXPECT_EQ(g.hero->life, 100 - 15);
    g.hero->sprite->set_x(2.5);
    g.hero->sprite->set_y(2.5);
    // Break the three crystals: the field drops.
    for (auto& c : h->crystals) c->hurt(g.hero.get(), Mob::weapon());
    run(g, 1);
    EXPECT_TRUE(h->breakable);
    h->life = 1000;  // blows to come must not end him
    life = h->life;
    h->isBlinking = false;
    h->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_LT(h->life, life);
    // "hurt_loop" (when the model has it) still takes blows.
    h->play(rt::String("hurt_loop"));
    life = h->life;
    h->isBlinking = false;
    h->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_LT(h->life, life);
    // 2 s later Special; the crystals relit 80 steps after "hurt_end".
    int special = -1, relit = -1;
    for (int f = 0; f < 900; f++) {
        run(g, 1);
        if (special < 0 && h->stateKind() == MobState::Special) special = f;
        if (relit < 0 && !h->breakable && special >= 0) relit = f;
    }
    EXPECT_NEAR(special, 118, 3);
    EXPECT_GT(relit, special + 80);
    EXPECT_FALSE(h->breakable);
    h->remove();
    EXPECT_TRUE(h->crystals.empty());
}

// The death's moments: orbit and flashes at once, the ray at 1 s, the beam-out at 5 s, the collapse
// at 6 s, the boss gone at 9.5 s (the ambience's change) and the level change queued 1 s later.
TEST_F(ZHybridTest, HybridDeathTimeline) {
    Game& g = room(2.5, 2.5);
    rt::MainLoop::reset();
    size_t live = ent::Entity::liveCount();
    auto h = make<Hybrid>("ZHybrid", 15, 10);
    h->scriptLock = false;
    h->scriptSpecial(rt::String("initCrystals"), rt::Value(), nullptr);
    run(g, 10);
    for (auto& c : h->crystals) c->hurt(g.hero.get(), Mob::weapon());
    auto sleeper = make<Bot>("ZBot", 5.5, 12.5);
    run(g, 1);
    h->life = 1;
    h->isBlinking = false;
    h->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    ASSERT_EQ(h->stateKind(), MobState::Dead);
    for (auto& c : h->crystals) EXPECT_FALSE(c->lit);
    int removed = -1, locked = -1;
    size_t pending = rt::MainLoop::pendingEvents();
    int queued = -1;
    for (int f = 0; f < 700; f++) {
        run(g, 1);
        if (locked < 0 && g.heroApi && g.heroApi->isLocked()) locked = f;
        if (removed < 0 && h->isRemoved()) removed = f;
        if (queued < 0 && rt::MainLoop::pendingEvents() > pending) queued = f;
    }
    EXPECT_EQ(h->aspeed, 0);
    EXPECT_NEAR(locked, 360, 2);   // the collapse at 6 s locks the hero
    EXPECT_NEAR(removed, 570, 2);  // 9 s, and the 0.5 s of the "bright" ambience
    EXPECT_NEAR(queued, 630, 2);   // 1 s later, the level change as a delayed call
    EXPECT_FALSE(sleeper->isRemoved());  // asleep: not lifted
    // The level change clears the game's queue and takes the room's entities away (the debris and
    // streaks still in flight): then nothing of the fight is left alive.
    rt::MainLoop::reset();
    g.event->clear(true);
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (e.get() != g.hero.get()) e->remove();
    h = nullptr;
    sleeper = nullptr;
    ent::Entity::releaseRemoved();
    EXPECT_EQ(ent::Entity::liveCount(), live);
}

// A sign under the hero glows fully and keeps its glow 20 steps after he leaves.
TEST_F(ZHybridTest, FloorSignGlow) {
    Game& g = room(6.5, 6.5);
    auto p = rt::create<LightningPlate>(6.5, 6.5);
    p->cpt = 0;
    run(g, 1);
    EXPECT_DOUBLE_EQ(p->power, 1);
    g.hero->sprite->set_x(16.5);
    double held = -1;
    for (int f = 0; f < 40; f++) {
        run(g, 1);
        if (held < 0 && p->power < 1) held = f;
    }
    EXPECT_NEAR(held, 20, 1);
    EXPECT_DOUBLE_EQ(LightningPlate::glowFor(0), 1);
    p->remove();
}

// The developer's switch (dev on and collide off) lets the hero stand inside the field unhurt;
// every other setting leaves the field pushing him out, hurt unless he cannot be hit (collide off
// alone makes him so: the push of 0 it then deals hurts him not at all).
TEST_F(ZHybridTest, FieldHonoursTheDevelopersCollideSwitch) {
    Game& g = room(2.5, 2.5);
    auto h = make<Hybrid>("ZHybrid", 15, 10);
    ASSERT_TRUE(h);
    h->scriptLock = false;
    h->scriptSpecial(rt::String("initCrystals"), rt::Value(), nullptr);
    h->state = MobState(MobState::Start);
    h->set_state(MobState::Stand);
    for (int f = 0; f < 400 && h->ray < 2.5; f++) run(g, 1);
    struct Case {
        const char* what;
        rt::Value dev, collide;
        bool pushed, hurt;
    } cases[] = {
        {"settings untouched", rt::Value(), rt::Value(), true, true},
        {"dev, collide off", rt::Value(true), rt::Value(false), false, false},
        {"dev, collide on", rt::Value(true), rt::Value(true), true, true},
        {"collide off without dev", rt::Value(false), rt::Value(false), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameProps::Props->set(rt::String("dev"), c.dev);
        GameProps::Props->set(rt::String("collide"), c.collide);
        g.hero->sprite->set_x(h->sprite->x);
        g.hero->sprite->set_y(h->sprite->y + 2);
        g.hero->isBlinking = false;
        g.hero->life = 100;
        int pushes = h->repulses;
        run(g, 1);
        EXPECT_EQ(h->repulses - pushes, c.pushed ? 1 : 0);
        if (c.hurt)
            EXPECT_LT(g.hero->life, 100);
        else
            EXPECT_EQ(g.hero->life, 100);
        for (int f = 0; f < 40; f++) run(g, 1);  // the hero's blink from the blow ends
    }
    GameProps::resetProps();
    h->remove();
}

}  // namespace zhybrid_test
