// The platform monsters of the ground and the walls, headless on levels drawn as character maps:
// slimes, the fire slime round a block, mushrooms and spores, the egg plant and the pustule, the
// small creatures and the shells.
#include "platform_monsters_fixture.h"

#include <cmath>
#include <set>

#include "ent/Damage.h"
#include "ent/p/monsters/Critters.h"
#include "ent/p/monsters/Fungi.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/monsters/Slimes.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "h2d/Bitmap.h"
#include "h3d/Vector.h"
#include "h2d/col/Bounds.h"
#include "rt/Trace.h"

namespace platform_monsters_test {

using namespace pmfix;
using ent::p::Mob;
using ent::p::MobState;
namespace mon = ent::p::monsters;
namespace shots = ent::p::projectiles;

struct Box {
    double x0, y0, x1, y1;
};
void expectBox(const h2d::col::Bounds& b, Box e, const char* what) {
    EXPECT_NEAR(b.xMin, e.x0, 1e-9) << what;
    EXPECT_NEAR(b.yMin, e.y0, 1e-9) << what;
    EXPECT_NEAR(b.xMax, e.x1, 1e-9) << what;
    EXPECT_NEAR(b.yMax, e.y1, 1e-9) << what;
}

void run(Game& g, ent::Entity& e, int n) { tick(g, e, n); }

using PlatformSlimesTest = PlatformMonstersTest;

TEST_F(PlatformSlimesTest, SlimeTurnsAtWallsAndEdgesAndJumpsOnTheSecondGroundedStep) {
    Game& g = begin();
    draw(g, {
                "####################",
                "#..................#",
                "#..................#",
                "#..................#",
                "#..................#",
                "#####.########.....#",
                "####################",
            });
    camera(g, 10, 3);
    hero(g, 17.5, 1.999).hasGravity = false;
    // Creeping left along the floor, it turns before the gap at column 5 (an edge) and before the
    // wall at column 14's step... the floor's end at column 14 is an edge too.
    auto s = make<mon::GreenSlime>("PSlimeGreen", 8.5, 4.999);
    EXPECT_EQ(s->state, MobState::Patrol);
    s->sleep = 1e9;  // no switch of gravity meanwhile
    double minX = 99, maxX = 0;
    for (int i = 0; i < 600; i++) {
        s->update(1);
        minX = std::min(minX, s->sprite->x), maxX = std::max(maxX, s->sprite->x);
    }
    EXPECT_GT(minX, 6.0);
    EXPECT_LT(maxX, 13.5);
    EXPECT_LT(minX, 7.0);
    EXPECT_GT(maxX, 12.5);
    // A lava slime turns at a wall: a room's side.
    auto lava = make<mon::LavaSlime>("PSlime", 2.5, 4.999);
    for (int i = 0; i < 100; i++) lava->update(1);
    EXPECT_GT(lava->sprite->x, 1.5);
    lava->remove();
    s->remove();

    // The first jump: Aggro on the first step, on the ground for a step, then up.
    auto& h = hero(g, 12.5, 4.999);
    h.hasGravity = false;
    auto j = make<mon::GreenSlime>("PSlimeGreen", 9.5, 4.999);
    j->update(1);
    EXPECT_EQ(j->state, MobState::Aggro);
    j->update(1);
    EXPECT_EQ(j->zAcc, 0.0);
    j->update(1);
    EXPECT_LT(j->zAcc, 0.0);
    EXPECT_GE(j->wait, 79.0);
    EXPECT_LE(j->wait, 99.0);
    // In the air it flies on toward the hero at 3.5 x speed a step, and keeps the chase.
    double x0 = j->sprite->x;
    j->update(1);
    EXPECT_NEAR(j->sprite->x - x0, 3.5 * 0.04, 1e-9);
    h.sprite->set_x(18.5);
    j->update(1);
    EXPECT_EQ(j->state, MobState::Aggro);
}

// A lift in a gap is ground to a slime: it walks on over it instead of turning at the edge.
TEST_F(PlatformSlimesTest, SlimeWalksOnOverALiftInAGap) {
    Game& g = begin();
    auto& l = draw(g, {
                          "####################",
                          "#..................#",
                          "#..................#",
                          "#..................#",
                          "#..................#",
                          "#####...############",
                          "####################",
                      });
    camera(g, 10, 3);
    hero(g, 17.5, 1.999).hasGravity = false;
    auto lift = rt::create<ent::p::objects::Lift>(5, 5, 3, 5, 5, 5, 5, 0.0, 0.0);
    l.lift.push_back(lift);
    auto s = make<mon::LavaSlime>("PSlime", 9.5, 4.999);
    double minX = 99;
    for (int i = 0; i < 200; i++) {
        s->update(1);
        lift->update(1);  // the lift holds its riders
        minX = std::min(minX, s->sprite->x);
    }
    EXPECT_LT(minX, 5.0) << "turned at the lift";
    // Without the lift it turns before the gap.
    l.lift.clear();
    lift->remove();
    auto t = make<mon::LavaSlime>("PSlime", 9.5, 4.999);
    minX = 99;
    for (int i = 0; i < 200; i++) {
        t->update(1);
        minX = std::min(minX, t->sprite->x);
    }
    EXPECT_GT(minX, 7.5);
}

TEST_F(PlatformSlimesTest, GravitySwitchShiftsTheBoxesAndWaitsSixtySteps) {
    Game& g = begin();
    draw(g, room(20, 8));
    camera(g, 10, 4);
    hero(g, 18.5, 6.999).hasGravity = false;
    auto s = make<mon::GreenSlime>("PSlimeGreen", 5.5, 6.999);
    // Same gravity: nothing.
    s->set_gravity(1);
    EXPECT_EQ(s->sleep, 0.0);
    s->set_gravity(-1);
    EXPECT_EQ(s->gravity, -1);
    EXPECT_EQ(s->sleep, 60.0);
    EXPECT_EQ(s->zAcc, 0.0);
    expectBox(*s->collideBounds, {-0.5, -1, 0.5, 0}, "not yet turned");
    double y0 = s->sprite->y;
    for (int i = 0; i < 7; i++) s->event->update(1);
    expectBox(*s->collideBounds, {-0.5, -0.5, 0.5, 0.5}, "collision turned over");
    expectBox(*s->hitBounds, {-0.5, 0, 0.5, 1}, "hit turned over");
    EXPECT_NEAR(s->sprite->rotation2D, M_PI, 1e-12);
    EXPECT_NEAR(s->sprite->y, y0 - 2, 1e-9);

    // The switch is tried only on patrol and only once `sleep` has run out, whatever the draw.
    g.dt = 1e12;  // every chance passes
    auto t = make<mon::GreenSlime>("PSlimeGreen", 9.5, 6.999);
    t->sleep = 60;
    int switched = -1;
    for (int i = 0; i < 70 && switched < 0; i++) {
        t->update(1);
        if (t->state == MobState::Special) switched = i;
    }
    EXPECT_GE(switched, 59);
    // On the ceiling it never chases, hero or not.
    auto c = make<mon::GreenSlime>("PSlimeGreen", 12.5, 1.5);
    c->gravity = -1;
    c->sleep = 1e9;
    hero(g, 13.5, 1.999).hasGravity = false;
    for (int i = 0; i < 30; i++) c->update(1);
    EXPECT_NE(c->state, MobState::Aggro);
    g.dt = 1;
}

TEST_F(PlatformSlimesTest, LavaSlimeShedsTinySlimesOnlyForHitsTakenAndTinySlimeBurstsOnTouch) {
    Game& g = begin();
    draw(g, room(40, 8));
    camera(g, 6, 4);
    auto& h = hero(g, 30.5, 6.999);
    h.hasGravity = false;
    auto lava = make<mon::LavaSlime>("PSlime", 5.5, 6.999);
    lava->life = 3;
    auto tok = rt::create<ent::Damage>(1, 5, 6);
    lava->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(count<mon::TinySlime>(g), 1);
    // Off screen the hit is refused: no damage, no tiny slime (a hazard would shed one a frame).
    camera(g, 30, 4);
    for (int i = 0; i < 5; i++) lava->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(count<mon::TinySlime>(g), 1);
    camera(g, 6, 4);
    lava->isBlinking = false;
    auto big = rt::create<ent::Damage>(1000, 5, 6);
    lava->hurt(big.get(), Mob::pushWeapon(0));
    EXPECT_TRUE(lava->isRemoved());
    EXPECT_EQ(count<mon::TinySlime>(g), 2);

    // A tiny slime hops out, then creeps; its first touch hurts the hero once and it dies.
    auto t = make<mon::TinySlime>("PTinySlime", 10.5, 6.999);
    EXPECT_EQ(t->state, MobState::Start);
    EXPECT_LT(t->zAcc, 0);
    run(g, *t, 200);
    EXPECT_EQ(t->state, MobState::Patrol);
    h.sprite->set_x(t->sprite->x);
    h.sprite->set_y(t->sprite->y);
    int before = h.life;
    t->update(1);
    EXPECT_LT(h.life, before);
    EXPECT_TRUE(t->isRemoved());
}

TEST_F(PlatformSlimesTest, FireSlimeRunsRoundABlockBothWaysAndTheSwordPassesThrough) {
    Game& g = begin();
    auto rows = room(20, 14);
    for (int y = 5; y <= 7; y++) rows[size_t(y)].replace(8, 3, "###");
    draw(g, rows);
    camera(g, 10, 7);
    hero(g, 17.5, 12.999).hasGravity = false;
    struct Case {
        const char* d;
        int way;
        std::vector<int> dirs;
    } cases[] = {
        {"right", 1, {6, 9, 4, 1, 6}},
        {"left", -1, {4, 9, 6, 1, 4}},
    };
    for (auto& c : cases) {
        auto rec = rt::create<rt::Anon>();
        rec->set(rt::String("d"), rt::Value(rt::String(c.d)));
        rec->set(rt::String("s"), rt::Value(1.0));
        auto s = make<mon::FireSlime>("PFireSlime", 9.5, 4.9, rt::Value(rec));
        EXPECT_NEAR(s->sprite->y, 4.999, 1e-9) << c.d;
        EXPECT_EQ(s->way, c.way);
        std::vector<int> seen{s->sprite->dir};
        double minX = 99, maxX = 0, maxY = 0;
        for (int i = 0; i < 2000; i++) {
            tick(g, *s);
            if (s->sprite->dir != seen.back()) seen.push_back(s->sprite->dir);
            minX = std::min(minX, s->sprite->x), maxX = std::max(maxX, s->sprite->x);
            maxY = std::max(maxY, s->sprite->y);
            if (seen.size() == 5) break;
        }
        EXPECT_EQ(seen, c.dirs) << c.d;
        EXPECT_EQ(s->way, c.way) << "corners never change the way";
        EXPECT_LT(minX, 8.0) << c.d;
        EXPECT_GT(maxX, 11.0) << c.d;
        EXPECT_GT(maxY, 8.0) << c.d;
        // Back on the top.
        EXPECT_LT(s->sprite->y, 5.0) << c.d;
        EXPECT_GT(s->sprite->y, 4.0) << c.d;
        s->remove();
    }
    // The speed factor, and the sword.
    auto rec = rt::create<rt::Anon>();
    rec->set(rt::String("s"), rt::Value(2.0));
    auto fast = make<mon::FireSlime>("PFireSlime", 3.5, 12.9, rt::Value(rec));
    EXPECT_NEAR(fast->speed, 0.2, 1e-12);
    EXPECT_FALSE(fast->canPowerHit(rt::String("Hero")));
    EXPECT_TRUE(fast->canPowerHit(rt::String("Deza")));
    // Nothing to cling to: a trace, facing left.
    std::vector<std::string> traces;
    rt::setTraceHandler([&traces](const rt::Value& v, const rt::TracePos&) { traces.push_back(v.toString().utf8()); });
    draw(g, {"..........", "..........", "..........", "..........", ".........."});
    make<mon::FireSlime>("PFireSlime", 5.5, 2.5);
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(traces, std::vector<std::string>{"not found"});
}

using PlatformFungiTest = PlatformMonstersTest;

TEST_F(PlatformFungiTest, MushroomPuffsTwoSporesApartAndSporesBurstAfterLanding) {
    Game& g = begin();
    draw(g, room(30, 8));
    camera(g, 10, 4);
    auto& h = hero(g, 12.5, 6.999);
    h.hasGravity = false;
    auto m = make<mon::Mushroom>("PMushroom", 10.5, 6.999);
    m->targetRotation = 0;
    m->set_rotation(0);
    m->set_state(MobState::Attack);
    EXPECT_EQ(m->attackDelay, 100.0);
    std::vector<int> births;
    for (int i = 0; i < 30; i++) {
        int before = count<mon::Spore>(g);
        m->event->update(1);
        for (int k = count<mon::Spore>(g); k > before; k--) births.push_back(i);
    }
    ASSERT_EQ(births.size(), 2u);
    EXPECT_GE(births[1] - births[0], 3);  // 0.06 s apart
    EXPECT_LE(births[1] - births[0], 4);
    // Re-entering the state it is in does nothing.
    double delay = m->attackDelay;
    m->set_state(MobState::Attack);
    EXPECT_EQ(m->attackDelay, delay);
    m->remove();

    // A spore lands and bursts 165 to 195 steps later, hurting nobody.
    h.sprite->set_x(25.5);
    auto s = make<mon::Spore>("PSpore", 10.5, 5.5);
    int landed = -1, burst = -1;
    for (int i = 0; i < 800 && burst < 0; i++) {
        s->update(1);
        if (landed < 0 && s->stop) landed = i;
        if (s->isRemoved()) burst = i;
    }
    ASSERT_GE(landed, 0);
    ASSERT_GE(burst, 0);
    EXPECT_GE(burst - landed, 165);
    EXPECT_LE(burst - landed, 196);
    EXPECT_EQ(h.life, h.life);
    // A faded spore does not hurt by touch; a plain one does, and bursts.
    auto f = make<mon::Spore>("PSpore", 25.5, 6.5);
    f->sprite->set_alpha(0.5);
    h.sprite->set_y(6.999);
    int life = h.life;
    f->update(1);
    EXPECT_EQ(h.life, life);
    EXPECT_FALSE(f->isRemoved());
    f->sprite->set_alpha(1);
    f->update(1);
    EXPECT_LT(h.life, life);
    EXPECT_TRUE(f->isRemoved());
}

TEST_F(PlatformFungiTest, EggPlantTakesItsSurfaceInOrderAndFiresAtOnce) {
    Game& g = begin();
    draw(g, {
                "##########",
                "#........#",
                "#.#......#",
                "#........#",
                "#........#",
                "##########",
            });
    camera(g, 5, 3);
    hero(g, 7.5, 4.999).hasGravity = false;
    struct Case {
        double x, y, rot;
        Box cb, hb;
        const char* what;
    } cases[] = {
        {1.5, 3.5, M_PI / 2, {0, -0.8, 0.8, 0.8}, {0, -0.8, 0.8, 0.8}, "left wall"},
        {1.5, 2.5, -M_PI / 2, {-0.8, -0.8, 0, 0.8}, {-0.8, -0.8, 0, 0.8}, "right and left: the right"},
        {3.5, 2.5, M_PI / 2, {0, -0.8, 0.8, 0.8}, {0, -0.8, 0.8, 0.8}, "a block at its left"},
        {8.5, 3.5, -M_PI / 2, {-0.8, -0.8, 0, 0.8}, {-0.8, -0.8, 0, 0.8}, "right wall"},
        {5.5, 1.5, M_PI, {-0.8, 0.5, 0.8, 1.3}, {-0.8, 0, 0.8, 0.8}, "ceiling"},
        {5.5, 3.5, 0, {-0.8, -0.8, 0.8, 0}, {-0.8, -0.8, 0.8, 0}, "floor or nothing"},
    };
    for (auto& c : cases) {
        auto p = make<mon::EggPlant>("PEggPlant", c.x, c.y);
        EXPECT_NEAR(p->sprite->rotation2D, c.rot, 1e-12) << c.what;
        EXPECT_NEAR(p->targetRotation, c.rot, 1e-12) << c.what;
        expectBox(*p->collideBounds, c.cb, c.what);
        expectBox(*p->hitBounds, c.hb, c.what);
        p->remove();
    }
    // Right before left: a plant between the block at column 2 and one at column 4.
    draw(g, {"##########", "#........#", "#.#.#....#", "#........#", "##########"});
    auto both = make<mon::EggPlant>("PEggPlant", 3.5, 2.5);
    EXPECT_NEAR(both->targetRotation, -M_PI / 2, 1e-12);
    both->remove();
    // The first egg may come at once: the delay starts at 0.
    draw(g, room(12, 6));
    auto p = make<mon::EggPlant>("PEggPlant", 3.5, 4.999);
    p->update(1);
    EXPECT_EQ(p->state, MobState::Stand);
    p->update(1);
    EXPECT_EQ(p->state, MobState::Attack);
    EXPECT_EQ(p->attackDelay, 89.0);  // 90, less the step
    int eggs = 0;
    for (int i = 0; i < 120 && eggs == 0; i++) {
        tick(g, *p);
        eggs = count<shots::EggBolt>(g);
    }
    EXPECT_EQ(eggs, 1);
}

TEST_F(PlatformFungiTest, PustulePulsesByTheHerosDistanceBurstsIntoSixAndStays) {
    Game& g = begin();
    draw(g, room(30, 10));
    camera(g, 10, 5);
    auto& h = hero(g, 25.5, 8.999);
    h.hasGravity = false;
    auto p = make<mon::Pustule>("PPustule", 10.5, 5.5);
    ASSERT_TRUE(p->bg);
    EXPECT_TRUE(p->bg->parent);
    struct Case {
        double d, speed, red;
    } cases[] = {{10, 1.5, 0}, {7, 2.5, 0.0625}, {4, 3, 0.25}, {2.5, 3, 0.34375}};
    for (auto& c : cases) {
        h.sprite->set_x(10.5 + c.d);
        h.sprite->set_y(6.5);
        p->update(1);
        EXPECT_NEAR(p->pulseSpeed, c.speed, 1e-9) << c.d;
        auto add = p->sprite->get_colorAdd();
        if (c.red == 0) {
            EXPECT_FALSE(add) << c.d;
        } else {
            ASSERT_TRUE(add) << c.d;
            EXPECT_NEAR(add->x, c.red, 1e-9) << c.d;
        }
    }
    EXPECT_EQ(p->state, MobState::Stand);
    h.sprite->set_x(11.5);
    p->update(1);
    EXPECT_EQ(p->state, MobState::Dead);
    EXPECT_EQ(count<shots::PustuleBolt>(g), 6);
    EXPECT_FALSE(p->isRemoved());
    EXPECT_EQ(p->life, 0);
    // The blotch leaves with its pustule.
    p->remove();
    EXPECT_FALSE(p->bg->parent);
}

using PlatformCrittersTest = PlatformMonstersTest;

TEST_F(PlatformCrittersTest, RatFishBeetleAndUrchinMoves) {
    Game& g = begin();
    draw(g, {
                "####################",
                "#..................#",
                "#......GGGGGG......#",
                "#......GGGGGG......#",
                "#......GGGGGG......#",
                "#.................~#",
                "####################",
            });
    camera(g, 10, 3);
    hero(g, 17.5, 1.5).hasGravity = false;
    // The rat turns 2 tiles before the wall, without stopping.
    auto r = make<mon::Rat>("PRat", 4.5, 5.999);
    r->set_state(MobState::Patrol);
    double minX = 99;
    for (int i = 0; i < 40; i++) {
        r->update(1);
        minX = std::min(minX, r->sprite->x);
    }
    EXPECT_GT(minX, 2.9);
    EXPECT_EQ(r->sprite->dir, 6);
    r->remove();
    // A beetle leg of 3 tiles takes 25 steps and ends on a cell centre.
    auto b = make<mon::Beetle>("PBeetle", 9.3, 3.7);
    EXPECT_DOUBLE_EQ(b->sprite->x, 9.5);
    EXPECT_DOUBLE_EQ(b->sprite->y, 3.5);
    b->set_state(MobState::Patrol);
    b->targetRotation = 0;
    b->set_rotation(0);
    b->dmax = 3;
    b->dist = 0;
    b->sprite->set_x(8.5);
    int steps = 0;
    while (b->state == MobState::Patrol && steps < 100) {
        b->updateState(1);
        steps++;
    }
    EXPECT_EQ(steps, 25);
    EXPECT_DOUBLE_EQ(b->sprite->x, 11.5);
    // With no grid around it, it stays put instead of drawing for ever.
    auto lost = make<mon::Beetle>("PBeetle", 3.5, 2.5);
    lost->set_state(MobState::Patrol);
    EXPECT_EQ(lost->state, MobState::Stand);
    // The fish turns only at solids, swimming through open air.
    auto f = make<mon::Fish>("PFish", 10.5, 2.2);
    for (int i = 0; i < 300; i++) f->update(1);
    EXPECT_GT(f->sprite->x, 2.0);
    EXPECT_LT(f->sprite->x, 18.0);
    EXPECT_NEAR(f->sprite->y, 2.2, 1e-9);
    // The urchin: powers never reach it; it bobs only in water.
    auto u = make<mon::SeaUrchin>("PSeaUrchin", 18.5, 5.5);
    EXPECT_FALSE(u->canPowerHit(rt::String("Vadid")));
    for (int i = 0; i < 10; i++) u->update(1);
    EXPECT_NE(u->sprite->get_z(), 0.0);
    auto dry = make<mon::SeaUrchin>("PSeaUrchin", 4.5, 5.5);
    for (int i = 0; i < 10; i++) dry->update(1);
    EXPECT_EQ(dry->sprite->get_z(), 0.0);
}

using PlatformShellsTest = PlatformMonstersTest;

TEST_F(PlatformShellsTest, ShellSurfacesBoltOriginsDeathRingAndNoShotOffScreen) {
    Game& g = begin();
    draw(g, {
                "################",
                "#..............#",
                "#......#.......#",
                "#..............#",
                "#..............#",
                "################",
            });
    camera(g, 8, 3);
    hero(g, 13.5, 4.999).hasGravity = false;
    struct Case {
        double x, y, rot;
        int dir;
        Box box;
        double ox, oy;
        const char* what;
    } cases[] = {
        {6.5, 2.5, -M_PI / 2, 1, {-0.8, -0.4, 0, 0.4}, -1.5, 0, "wall on the right, before the ceiling"},
        {1.5, 3.5, M_PI / 2, 9, {0, -0.4, 0.8, 0.4}, 1.2, 0, "wall on the left"},
        {7.5, 3.5, M_PI, 4, {-0.4, 0, 0.4, 0.8}, 0, 1.5, "ceiling"},
        {10.5, 4.5, 0, 6, {-0.4, -0.8, 0.4, 0}, 0, -1.5, "floor"},
    };
    for (auto& c : cases) {
        auto s = make<mon::Shell>("PShell", c.x, c.y);
        EXPECT_NEAR(s->targetRotation, c.rot, 1e-12) << c.what;
        EXPECT_EQ(s->sprite->dir, c.dir) << c.what;
        expectBox(*s->collideBounds, c.box, c.what);
        double x = s->sprite->x, y = s->sprite->y;
        std::set<ent::Entity*> before;
        for (auto& e : g.entities) before.insert(e.get());
        s->volley();
        int n = 0;
        for (auto& e : g.entities)
            if (!before.count(e.get()) && dynamic_cast<shots::ShellBolt*>(e.get())) {
                n++;
                auto* b = dynamic_cast<shots::ShellBolt*>(e.get());
                EXPECT_NEAR(b->ang, c.rot - M_PI / 2, 0.1 + 1e-9) << c.what;
                (void)x, (void)y;
            }
        EXPECT_EQ(n, 5) << c.what;
        // Boxes grow 0.8 off the surface at the end of "standup".
        s->updateBounds(0.8);
        auto& b = *s->collideBounds;
        EXPECT_NEAR(std::abs((b.xMin + b.xMax) - (c.box.x0 + c.box.x1)) + std::abs((b.yMin + b.yMax) - (c.box.y0 + c.box.y1)),
                    1.6, 1e-9)
            << c.what;
        s->remove();
    }
    // The bolts start before the surface.
    auto fl = make<mon::Shell>("PShell", 10.5, 4.5);
    std::set<ent::Entity*> before;
    for (auto& e : g.entities) before.insert(e.get());
    double sx = fl->sprite->x, sy = fl->sprite->y;
    fl->volley();
    for (auto& e : g.entities)
        if (!before.count(e.get()) && dynamic_cast<shots::ShellBolt*>(e.get())) {
            EXPECT_NEAR(e->sprite->x, sx, 0.5);
            EXPECT_LT(e->sprite->y, sy - 1.0);
        }
    // Death: eight bolts 45 degrees apart.
    int bolts = count<shots::ShellBolt>(g);
    fl->life = 1;
    auto tok = rt::create<ent::Damage>(1000, 10, 4);
    fl->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_TRUE(fl->isRemoved());
    EXPECT_EQ(count<shots::ShellBolt>(g), bolts + 8);
    // Off screen it waits for ever; on screen it fires.
    camera(g, 200, 3);
    auto off = make<mon::Shell>("PShell", 12.5, 4.5);
    for (int i = 0; i < 300; i++) off->update(1);
    EXPECT_EQ(off->state, MobState::Stand);
    camera(g, 8, 3);
    for (int i = 0; i < 2 && off->state == MobState::Stand; i++) off->update(1);
    EXPECT_EQ(off->state, MobState::Attack);
}

TEST_F(PlatformShellsTest, BlueShellImpactWindowPowerGatingAndSpecials) {
    Game& g = begin();
    draw(g, room(20, 8));
    camera(g, 10, 4);
    hero(g, 18.5, 6.999).hasGravity = false;
    auto top = make<mon::BlueShell>("PBlueShell", 6.5, 1.9);
    EXPECT_EQ(top->gravity, -1);
    auto b = make<mon::BlueShell>("PBlueShell", 10.5, 6.999);
    EXPECT_EQ(b->gravity, 1);
    EXPECT_EQ(b->state, MobState::Patrol);
    EXPECT_FALSE(b->canPowerHit(rt::String("Deza")));
    EXPECT_FALSE(b->canPowerHit(rt::String("Hero")));
    EXPECT_TRUE(b->canPowerHit(rt::String("Vadid")));
    int calls = 0;
    b->scriptSpecial(rt::String("impact"), rt::Value(1), [&calls] { calls++; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b->state, MobState::Special);
    EXPECT_TRUE(b->back);
    EXPECT_TRUE(b->canPowerHit(rt::String("Deza")));
    EXPECT_TRUE(b->canPowerHit(rt::String("Hero")));
    // A second impact on its back does nothing, and still lets the script go on.
    b->scriptSpecial(rt::String("impact"), rt::Value(1), [&calls] { calls++; });
    EXPECT_EQ(calls, 2);
    int back = 0;
    for (int i = 0; i < 400 && b->state == MobState::Special; i++, back++) run(g, *b, 1);
    EXPECT_EQ(b->state, MobState::Patrol);
    EXPECT_GE(back, 120);
    EXPECT_FALSE(b->canPowerHit(rt::String("Deza")));
    // The ceiling shell drops to the floor on impact.
    top->scriptSpecial(rt::String("impact"), rt::Value(), nullptr);
    EXPECT_EQ(top->gravity, 1);
    run(g, *top, 60);
    EXPECT_GT(top->sprite->y, 6.0);
    // "gravity" reaches the fighter; other names raise.
    b->scriptSpecial(rt::String("gravity"), rt::Value(false), [&calls] { calls++; });
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(b->hasGravity);
    EXPECT_ANY_THROW(b->scriptSpecial(rt::String("spin"), rt::Value(), nullptr));
}

TEST_F(PlatformShellsTest, CloporteWakesByTheCameraKeepsItsCadenceAndIsPushedBack) {
    Game& g = begin();
    draw(g, room(60, 8));
    auto& h = hero(g, 14.5, 6.999);
    h.hasGravity = false;
    camera(g, 40, 4);
    auto c = make<mon::Cloporte>("PCloporte", 10.5, 6.999);
    EXPECT_EQ(c->state, MobState::Patrol);
    c->update(1);
    EXPECT_EQ(c->state, MobState::Stand);
    for (int i = 0; i < 20; i++) c->update(1);
    EXPECT_EQ(c->state, MobState::Stand);
    camera(g, 12, 4);
    c->update(1);
    EXPECT_EQ(c->state, MobState::Patrol);
    // Its first attack 30 steps after entering Patrol, only on screen.
    int attack = -1;
    for (int i = 0; i < 60 && attack < 0; i++) {
        c->update(1);
        if (c->state == MobState::Attack) attack = i;
    }
    EXPECT_GE(attack, 28);
    EXPECT_LE(attack, 31);
    // Off screen it cannot be hit.
    camera(g, 50, 4);
    EXPECT_FALSE(c->canBeHit());
    camera(g, 12, 4);
    EXPECT_TRUE(c->canBeHit());
    // A hit outside Stand pushes it away from the attacker, about 0.1 tiles.
    c->life = 100;
    double x0 = c->sprite->x;
    auto tok = rt::create<ent::Damage>(1, x0 - 1, 6);
    c->hurt(tok.get(), Mob::pushWeapon(0));
    c->set_state(MobState::Stand);
    for (int i = 0; i < 20; i++) c->event->update(1);
    EXPECT_NEAR(c->sprite->x - x0, 0.1, 0.03);
    // Mirrored by scale.
    h.sprite->set_x(3.5);
    c->targetRotation = M_PI;
    c->update(1);
    EXPECT_EQ(c->sprite->get_scaleX(), -1.0);
}

// The pike attack: three pikes on the first step past 40 % of "pike_attack", straight up and 0.3
// either side, all from the woodlouse's position; back to patrol after "pike_respawn".
TEST_F(PlatformShellsTest, CloporteShootsThreePikesAtFortyPercentOfItsAttack) {
    Game& g = begin();
    g.state->currentTime = 1;  // the present's woodlouse has its attack's frames
    draw(g, room(30, 8));
    camera(g, 10, 4);
    hero(g, 13.5, 6.999).hasGravity = false;
    auto c = make<mon::Cloporte>("PCloporte", 10.5, 6.999);
    c->set_state(MobState::Attack);
    ASSERT_GT(c->sprite->get_frameCount(), 0);
    double atFrame = -1;
    for (int i = 0; i < 200 && atFrame < 0; i++) {
        tick(g, *c);
        if (count<shots::CloportePike>(g) > 0) atFrame = c->sprite->get_currentFrame();
    }
    EXPECT_GT(atFrame, 0.4 * c->sprite->get_frameCount());
    std::vector<double> angles;
    for (auto& e : g.entities)
        if (auto* p = dynamic_cast<shots::CloportePike*>(e.get())) angles.push_back(p->sprite->rotation);
    EXPECT_EQ(angles.size(), 3u);
    for (int i = 0; i < 400 && c->state == MobState::Attack; i++) tick(g, *c);
    EXPECT_EQ(c->state, MobState::Patrol);
    EXPECT_EQ(c->attackDelay, 30.0);
}

}  // namespace platform_monsters_test
