// The rocks headless: what the factory builds for their keys; how the boulders answer each
// attacker and each ally power; the cracked boulder's fall from a height; the dynamite boulder's
// one blast; the falling rock's bounce, its turn back towards its generator and its end far from
// the hero, and the still rock a level places; the rock creature's fan threshold.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>

#include "ent/Damage.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Rocks.h"
#include "game/Game.h"
#include "hxd/Timer.h"

namespace zrocks_test {

using ent::z::Mob;
using namespace ent::z::monsters;
using zmobtest::ZMobTest;

namespace {

using zmobtest::make;

template <class T>
int countEntities(Game& g) {
    int n = 0;
    for (auto& e : g.entities) n += dynamic_cast<T*>(e.get()) && !e->isRemoved() ? 1 : 0;
    return n;
}

using zmobtest::run;

}  // namespace

TEST_F(ZMobTest, RockKeysBuildTheirClasses) {
    open();
    EXPECT_TRUE(make<Rock>("ZRock", 5.5, 5.5));
    EXPECT_TRUE(make<BigRock>("ZBigRock", 7.5, 5.5));
    EXPECT_TRUE(make<BombRock>("ZBombRock", 9.5, 5.5));
    EXPECT_TRUE(make<DynamiteRock>("ZDynamiteRock", 11.5, 5.5));
    auto still = make<FallingRock>("ZFallingRock", 13.5, 5.5);
    ASSERT_TRUE(still);
    // Placed by a level, without a generator: a still, heavy, solid rock that hurts nobody.
    EXPECT_FALSE(still->owner);
    EXPECT_EQ(still->mass, 1000);
    EXPECT_TRUE(still->isCollide);
    ASSERT_TRUE(still->heroHitBounds);
    EXPECT_TRUE(still->heroHitBounds->isEmpty());
    EXPECT_TRUE(make<FlyRock>("WFlyRock", 15.5, 5.5));
}

TEST_F(ZMobTest, BouldersAnswerOnlyVadidsPowerAndTheBombRockIgnoresABombSilently) {
    Game& g = open(2.5, 2.5);
    enum By { Sword, Bomb50, Damage10, Vadid, Deza };
    struct Case {
        const char* kind;
        By by;
        bool hurt;
    };
    const Case cases[] = {
        {"ZBigRock", Sword, false},     {"ZBigRock", Bomb50, false},     {"ZBigRock", Damage10, false},
        {"ZBigRock", Vadid, true},      {"ZBigRock", Deza, false},       {"ZBombRock", Sword, false},
        {"ZBombRock", Bomb50, false},   {"ZBombRock", Damage10, false},  {"ZBombRock", Vadid, true},
        {"ZBombRockPlum", Vadid, true}, {"ZDynamiteRock", Sword, false}, {"ZDynamiteRock", Vadid, false},
        {"ZDynamiteRock", Bomb50, false},
    };
    double x = 4.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " by " + std::to_string(int(c.by)));
        auto m = make(c.kind, x, 8.5);
        x += 2.5;
        ASSERT_TRUE(m);
        int before = m->life;
        rt::Ref<ent::Entity> attacker;
        switch (c.by) {
            case Sword: attacker = g.hero; break;
            case Bomb50: attacker = rt::create<ent::Damage>(50, m->sprite->x, m->sprite->y); break;
            case Damage10: attacker = rt::create<ent::Damage>(10, m->sprite->x, m->sprite->y); break;
            case Vadid: attacker = rt::create<ent::PowerDamage>(rt::String("Vadid"), 1, m->sprite->x, m->sprite->y); break;
            case Deza: attacker = rt::create<ent::PowerDamage>(rt::String("Deza"), 1, m->sprite->x, m->sprite->y); break;
        }
        m->hurt(attacker.get(), ent::Entity::defaultWeapon());
        EXPECT_EQ(m->life < before, c.hurt) << m->life << " of " << before;
    }
    // Which ally powers reach them and which they block.
    struct Power {
        const char* kind;
        const char* power;
        bool reaches, blocks;
    };
    const Power powers[] = {
        {"ZBigRock", "Vadid", true, false},      {"ZBigRock", "Deza", false, true},
        {"ZBombRock", "Vadid", true, false},     {"ZBombRock", "Rariza", false, false},
        {"ZDynamiteRock", "Vadid", true, false}, {"ZDynamiteRock", "Deza", false, true},
    };
    for (const Power& p : powers) {
        SCOPED_TRACE(std::string(p.kind) + " " + p.power);
        auto m = make(p.kind, 20.5, 15.5);
        EXPECT_EQ(m->checkPowerHit(rt::String(p.power)), p.reaches);
        EXPECT_EQ(m->powerBlock(rt::String(p.power)), p.blocks);
        m->remove();
    }
}

TEST_F(ZMobTest, ABombRockFallsOnlyWhenItHadHeight) {
    Game& g = open(2.5, 2.5);
    auto rock = make<BombRock>("ZBombRock", 10.5, 10.5);
    ASSERT_TRUE(rock);
    EXPECT_DOUBLE_EQ(rock->sprite->get_z(), 0);
    run(g, 10);
    EXPECT_DOUBLE_EQ(rock->sprite->get_z(), 0);
    EXPECT_DOUBLE_EQ(rock->vz, 0.01);  // never started falling
    rock->sprite->set_z(3);
    int frames = 0;
    while (rock->sprite->get_z() > 0 && frames < 100) {
        run(g, 1);
        frames++;
    }
    EXPECT_DOUBLE_EQ(rock->sprite->get_z(), 0);
    // Falling faster each frame: 0.01, 0.03, 0.05 ... 3 units in about 17 frames.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 19);
}

TEST_F(ZMobTest, ADynamiteRockBlastsOnceOneTileAboveItsFootAndVanishesWithoutABlast) {
    Game& g = open(2.5, 2.5);
    auto rock = make<DynamiteRock>("ZDynamiteRock", 10.5, 10.5);
    ASSERT_TRUE(rock);
    int before = countEntities<ent::z::fx::DynamiteBomb>(g);
    rock->die();
    rock->die();
    EXPECT_TRUE(rock->isRemoved());
    EXPECT_EQ(countEntities<ent::z::fx::DynamiteBomb>(g) - before, 1);
    for (auto& e : g.entities)
        if (auto* b = dynamic_cast<ent::z::fx::DynamiteBomb*>(e.get())) {
            EXPECT_DOUBLE_EQ(b->sprite->x, 10.5);
            // Made at (x, y − 1): the dynamite's blast sits one cell below where it is made, and
            // its picture 0.35 lower still.
            EXPECT_NEAR(b->sprite->y, 9.5 + 1 + 0.35, 1e-9);
        }
    auto other = make<DynamiteRock>("ZDynamiteRock", 14.5, 10.5);
    int after = countEntities<ent::z::fx::DynamiteBomb>(g);
    bool continued = false;
    other->scriptSpecial(rt::String("vanish"), rt::Value(), [&] { continued = true; });
    EXPECT_TRUE(continued);
    EXPECT_TRUE(other->isRemoved());
    EXPECT_EQ(countEntities<ent::z::fx::DynamiteBomb>(g), after);
    // Its life never changes.
    auto third = make<DynamiteRock>("ZDynamiteRock", 18.5, 10.5);
    int life = third->life;
    third->hurt(g.hero.get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(third->life, life);
}

TEST_F(ZMobTest, AFallingRockBouncesAndTurnsBackBeyondTwoTilesOfItsGenerator) {
    Game& g = open(10.5, 18.5);
    auto gen = make<Mob>("ZRat", 10.5, 2.5);  // any entity stands for the generator
    ASSERT_TRUE(gen);
    gen->scriptLock = true;
    struct Case {
        double x, dx;
        double after;  // the sign of dx after a bounce
    };
    const Case cases[] = {
        {10.5, 0.03, -1},  {10.5, -0.03, 1},  // near it: reversed
        {12.0, -0.03, 1},  {12.4, 0.03, -1},  // 1.9 tiles right: still reversed
        {12.6, 0.03, -1},  {12.6, -0.03, -1}, // beyond 2 tiles right: back left either way
        {8.4, -0.03, 1},   {8.4, 0.03, 1},    // beyond 2 tiles left: back right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.dx));
        auto r = rt::create<FallingRock>(gen.get(), c.x, 6.5);
        r->sprite->set_x(c.x);
        r->sprite->set_y(6.5);
        r->dx = c.dx;
        r->zAcc = -0.5;  // heading down fast: the next step bounces
        r->sprite->set_z(0.01);
        r->roll(1);
        EXPECT_GT(r->sprite->get_z(), 0);
        EXPECT_EQ(r->dx > 0 ? 1 : -1, c.after);
        EXPECT_GT(r->zAcc, 0) << "it bounces up";
        r->remove();
    }
    // It rolls down the screen, bouncing, and ends 10 tiles below the hero.
    auto r = rt::create<FallingRock>(gen.get(), 10.5, 6.5);
    r->sprite->set_y(6.5);
    double y0 = r->sprite->y;
    int bounces = 0;
    double zPrev = r->sprite->get_z();
    bool rising = false;
    for (int i = 0; i < 2000 && !r->isRemoved(); i++) {
        r->roll(1);
        double z = r->sprite->get_z();
        if (z > zPrev && !rising) bounces++;
        rising = z > zPrev;
        zPrev = z;
        EXPECT_GE(z, 0);
        EXPECT_LT(std::abs(r->sprite->x - 10.5), 3.5);
    }
    EXPECT_TRUE(r->isRemoved());
    EXPECT_GT(bounces, 3);
    EXPECT_GT(y0, 0);
    (void)g;
}

TEST(ZRockFan, TheFanTestStartsAtSixtyPercentOfTheAttack) {
    struct Case {
        double frame, n;
        bool on;
    };
    const Case cases[] = {{0, 10, false}, {5.9, 10, false}, {6, 10, true}, {9, 10, true}, {2.9, 5, false}, {3, 5, true}};
    for (const Case& c : cases) EXPECT_EQ(Rock::fanActive(c.frame, c.n), c.on) << c.frame << "/" << c.n;
    // 7 rays of 5 points, the middle one along the facing, raised by 0.3.
    double px, py;
    Rock::fanPoint(5, 5, 0, 2, 3, 4, px, py);
    EXPECT_DOUBLE_EQ(px, 7);
    EXPECT_DOUBLE_EQ(py, 4.7);
    Rock::fanPoint(5, 5, 0, 2, 0, 0, px, py);
    EXPECT_DOUBLE_EQ(px, 5);
    EXPECT_DOUBLE_EQ(py, 4.7);
}

}  // namespace zrocks_test
