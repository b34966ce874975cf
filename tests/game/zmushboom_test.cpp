// The giant mushroom headless: its states (the dive out of reach, the hero seen through walls), its
// long death with a single `onDieEvent`, the summon's flash times and the volley's angles; its shots:
// the spore bomb's arc and four small bombs, the small bombs' ends, the burst hurting once, and the
// energies' flight to "magilith" (none without it).
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/z/monsters/MushBoom.h"
#include "ent/z/projectiles/MushShots.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "map/Trigger.h"

namespace zmushboom_test {

using ent::z::Mob;
using ent::z::MobState;
using ent::z::monsters::MushBoom;
using ent::z::projectiles::MushBomb;
using ent::z::projectiles::MushBombSmall;
using ent::z::projectiles::MushBurst;
using ent::z::projectiles::MushEnergy;
using zmobtest::ZMobTest;

namespace {

rt::Ref<MushBoom> make(double x, double y) {
    auto m = Mob::create(rt::String("ZMushBoss"), x, y);
    return rt::Ref<MushBoom>(dynamic_cast<MushBoom*>(m.get()));
}

void anchor(Game& g, const char* name, int x, int y) {
    rt::Value params[] = {rt::Value(rt::String(name)), rt::Value()};
    g.level->triggers.push_back(rt::create<map::Trigger>(x, y, 1, 1, Action::info().create(rt::String("Anchor"), params)));
}

void run(Game& g, int times) { zmobtest::run(g, times, true); }

template <class T>
int count(Game& g) {
    int n = 0;
    for (auto& e : g.entities)
        if (dynamic_cast<T*>(e.get()) && !e->isRemoved()) n++;
    return n;
}

}  // namespace

TEST(MushBoomRules, FlashTimesAndVolleyAngles) {
    struct Row {
        int k;
        double at;
    } rows[] = {{1, 0}, {2, 0.3}, {3, 0.555}, {40, 2 - 2 * std::pow(0.85, 39)}};
    for (auto& r : rows) EXPECT_NEAR(MushBoom::flashDelay(r.k), r.at, 1e-12) << r.k;
    EXPECT_LT(MushBoom::flashDelay(40), 2);
    double a[3];
    MushBoom::volleyAngles(1, 0.5, -0.5, a);
    EXPECT_DOUBLE_EQ(a[0], 1);
    EXPECT_NEAR(a[1], 1 + 2 * M_PI / 3 + 0.5, 1e-12);
    EXPECT_NEAR(a[2], a[1] + 2 * M_PI / 3 - 0.5, 1e-12);
}

// States: within 8 the hero is seen through a wall; a wound sends it into the dive, where a blow
// neither hurts nor interrupts it; after the dive it watches again (Aggro).
TEST_F(ZMobTest, MushBoomSeesThroughWallsAndDivesOutOfReach) {
    Game& g = open(3.5, 8.5);
    for (int y = 0; y < 20; y++) cell(g, 6, y, "Full");
    auto m = make(10.5, 8.5);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->canSeeHero(8));
    EXPECT_FALSE(m->canSeeHero(6));
    run(g, 1);
    EXPECT_EQ(m->stateKind(), MobState::Aggro);

    m->state = MobState(MobState::Aggro);
    m->isBlinking = false;
    int life = m->life;
    m->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_LT(m->life, life);
    EXPECT_EQ(m->stateKind(), MobState::Special);
    EXPECT_FALSE(m->canBeHit());
    life = m->life;
    m->isBlinking = false;
    m->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(m->life, life);
    EXPECT_EQ(m->stateKind(), MobState::Special);
    // The dive's six rings of eight bursts, then back to Aggro.
    int bursts = 0, most = 0;
    for (int f = 0; f < 900 && m->stateKind() == MobState::Special; f++) {
        run(g, 1);
        most = std::max(most, count<MushBurst>(g));
        bursts = std::max(bursts, most);
    }
    EXPECT_EQ(m->stateKind(), MobState::Aggro);
    EXPECT_GE(most, 8);
    m->remove();
    for (int f = 0; f < 120; f++) run(g, 1);
    EXPECT_EQ(count<MushBurst>(g), 0);
}

// The death: `onDieEvent` once at once; the body stays 4 s; the ten energies fly from 2.5 s on the
// game's queue and reach "magilith" after their 60 steps at least; everything leaves at the end.
TEST_F(ZMobTest, MushBoomDeathTellsTheScriptOnceAndSendsItsEnergies) {
    Game& g = open(3.5, 8.5);
    anchor(g, "magilith", 20, 3);
    size_t live = ent::Entity::liveCount();
    auto m = make(10.5, 8.5);
    ASSERT_TRUE(m);
    int told = 0;
    m->onDieEvent = [&told](rt::Callback<void()> k) {
        told++;
        k();
    };
    m->life = 1;
    m->isBlinking = false;
    m->state = MobState(MobState::Aggro);
    m->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(m->stateKind(), MobState::Dead);
    EXPECT_EQ(told, 1);
    m->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    int removedAt = -1, energies = 0;
    for (int f = 0; f < 600; f++) {
        run(g, 1);
        if (removedAt < 0 && m->isRemoved()) removedAt = f;
        int sparks = 0;
        for (auto& e : g.entities)
            if (e->kind.tag == ent::EntityKind::EProjectile && e->kind.projectile.tag == ent::ProjectileKind::PMushEnergy) sparks++;
        energies = std::max(energies, sparks);
    }
    EXPECT_EQ(told, 1);
    EXPECT_NEAR(removedAt, 240, 2);
    EXPECT_GT(energies, 10);  // the sparks of ten flights
    m = nullptr;
    for (int f = 0; f < 600 && ent::Entity::liveCount() > live; f++) run(g, 1);
    ent::Entity::releaseRemoved();
    EXPECT_EQ(ent::Entity::liveCount(), live);
}

// An energy ends at its 60th step at the earliest, within 0.1 of the anchor or once it no longer
// closes in; without the anchor it makes no flight at all.
TEST_F(ZMobTest, MushEnergyFlightEnds) {
    Game& g = open(3.5, 8.5);
    auto owner = make(10.5, 8.5);
    auto none = rt::create<MushEnergy>(rt::Ref<ent::Entity>(owner), 10.0, 8.0, 0.0);
    EXPECT_FALSE(none->flying);
    anchor(g, "magilith", 12, 8);
    auto e = rt::create<MushEnergy>(rt::Ref<ent::Entity>(owner), 10.0, 8.0, M_PI);
    ASSERT_TRUE(e->flying);
    EXPECT_DOUBLE_EQ(e->tx, 12.5);
    EXPECT_DOUBLE_EQ(e->ty, 8.8);
    int steps = 0;
    while (!e->step(1) && steps < 1000) steps++;
    EXPECT_GE(steps, 60);
    EXPECT_LT(steps, 1000);
    owner->remove();
}

// The spore bomb: an arc 2 high, a fuse after landing, four small bombs on the diagonals owned by
// it (no weapon copy); a small bomb ends at a wall, after 120 steps, or on the hero.
TEST_F(ZMobTest, MushBombArcBurstAndSmallBombEnds) {
    Game& g = open(3.5, 3.5);
    auto boss = make(10.5, 10.5);
    auto b = rt::create<MushBomb>(rt::Ref<ent::Entity>(boss), 10.5, 10.5, 0.0);
    double top = 0;
    int landed = -1;
    for (int f = 0; f < 200 && !b->explode; f++) {
        run(g, 1);
        top = std::max(top, b->sprite->get_z());
        if (landed < 0 && b->sprite->get_z() == 0) landed = f;
    }
    EXPECT_NEAR(top, 2, 0.01);
    EXPECT_NEAR(landed, 31, 2);
    ASSERT_TRUE(b->explode);
    std::vector<rt::Ref<MushBombSmall>> small;
    for (auto& e : g.entities)
        if (auto* s = dynamic_cast<MushBombSmall*>(e.get())) small.push_back(rt::Ref<MushBombSmall>(s));
    ASSERT_EQ(small.size(), 4u);
    for (auto& s : small) {
        EXPECT_EQ(s->owner.get(), b.get());
        EXPECT_FALSE(s->wstats);
        double a = std::fmod(s->ang, M_PI / 2);
        EXPECT_NEAR(a, M_PI / 4, 1e-9);
    }

    struct Row {
        const char* what;
        double x, y, ang;
        int before;  // updates before it must be gone
        bool hurtsHero;
    } rows[] = {
        {"into a wall", 5.5, 12.5, 0, 12, false},
        {"open floor", 8.5, 16.5, 0, 122, false},
        {"into the hero", 1.5, 3.5, 0, 30, true},
    };
    for (int y = 0; y < 20; y++) cell(g, 6, y, "Full");
    for (auto& r : rows) {
        g.hero->sprite->set_x(3.5);
        g.hero->sprite->set_y(3.5);
        g.hero->isBlinking = false;
        int life = g.hero->life;
        auto s = rt::create<MushBombSmall>(rt::Ref<ent::Entity>(b), r.x, r.y, r.ang);
        int gone = -1;
        for (int f = 0; f < 200 && gone < 0; f++) {
            run(g, 1);
            if (s->isRemoved()) gone = f;
        }
        EXPECT_GE(gone, 0) << r.what;
        EXPECT_LE(gone, r.before) << r.what;
        EXPECT_EQ(g.hero->life < life, r.hurtsHero) << r.what;
        if (std::string(r.what) == "open floor") { EXPECT_GE(gone, 119) << r.what; }
    }
    boss->remove();
    for (int f = 0; f < 200; f++) run(g, 1);
}

// A burst hurts the hero at most once however long he stands in it.
TEST_F(ZMobTest, MushBurstHurtsOnce) {
    Game& g = open(5.5, 5.5);
    auto boss = make(12.5, 12.5);
    int life = g.hero->life;
    auto b = rt::create<MushBurst>(rt::Ref<ent::Entity>(boss), 5.5, 5.5);
    int hurts = 0, last = life;
    for (int f = 0; f < 200 && !b->isRemoved(); f++) {
        g.hero->isBlinking = false;
        run(g, 1);
        if (g.hero->life < last) hurts++;
        last = g.hero->life;
    }
    EXPECT_EQ(hurts, 1);
    EXPECT_TRUE(b->hitted);
    boss->remove();
}

}  // namespace zmushboom_test
