// Vadid's duel headless: the windows in which a blow wounds him (the charge from 30 % of its
// animation to 1 s after it, the 1.5 s after a landing) and his answer to a blow in every phase;
// the leap's landing point, its refusal while one runs, its shock wave hurting once; his "wounded"
// end; and the wall that only his power breaks.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/z/monsters/Vadid.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "rt/Error.h"

namespace zvadid_test {

using ent::z::Mob;
using ent::z::MobState;
using ent::z::monsters::Vadid;
using ent::z::monsters::WallVadid;
using zmobtest::ZMobTest;

namespace {

using zmobtest::make;

// Updates as the game does, with the animations advanced.
void run(Game& g, int times) { zmobtest::run(g, times, true); }

rt::Ref<ent::Entity> power(const char* name) { return rt::create<ent::PowerDamage>(rt::String(name), 1); }

}  // namespace

// The charge's window: closed at its start, open from 30 % of "charge", closed 1 s after it ends.
// A blow in Attack outside it is ignored; inside it wounds and he flees afterwards.
TEST_F(ZMobTest, VadidChargeWindowAndAnswersToBlows) {
    Game& g = open(3.5, 8.5, 0);
    auto v = make<Vadid>("ZVadid", 10.5, 8.5);
    ASSERT_TRUE(v);
    g.hero->sprite->set_x(1.5);  // out of his way
    v->life = 100;
    v->state = MobState(MobState::Attack);
    v->charge();
    std::vector<int> open;
    int chargeEnd = -1;
    for (int f = 0; f < 200; f++) {
        run(g, 1);
        if (v->sprite->get_currentAnim() == rt::String("charge") && v->sprite->get_currentFrame() < 1) chargeEnd = -1;
        if (v->hurtAllowed) open.push_back(f);
        if (v->stateKind() != MobState::Attack) break;
    }
    ASSERT_FALSE(open.empty());
    // 0.1 s stance, 0.25 s more before "charge" starts: nothing is open before.
    EXPECT_GT(open.front(), 21);
    EXPECT_NE(v->stateKind(), MobState::Attack);  // the rest ended: Flee or Aggro
    EXPECT_FALSE(v->hurtAllowed);
    (void)chargeEnd;

    struct Row {
        MobState::Kind st;
        bool window;
        bool wounded;
        MobState::Kind after;
        const char* what;
    } rows[] = {
        {MobState::Attack, false, false, MobState::Attack, "attacking, no window: ignored"},
        {MobState::Attack, true, true, MobState::Hurt, "attacking, in the window: wounded"},
        {MobState::Aggro, false, false, MobState::Dodge, "chasing: dodges"},
        {MobState::Flee, false, false, MobState::Dodge, "fleeing: dodges"},
        {MobState::Stand, false, false, MobState::Dodge, "standing: dodges"},
    };
    for (auto& r : rows) {
        v->event->clear();
        v->moveLock = false;
        v->isBlinking = false;
        v->state = MobState(r.st);
        v->hurtAllowed = r.window;
        int life = v->life;
        v->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
        EXPECT_EQ(v->life < life, r.wounded) << r.what;
        EXPECT_EQ(v->stateKind(), r.after) << r.what;
    }
    // A wound ends in flight once the knock-back is over.
    v->event->clear();
    v->state = MobState(MobState::Attack);
    v->hurtAllowed = true;
    v->isBlinking = false;
    v->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    for (int f = 0; f < 60 && v->stateKind() == MobState::Hurt; f++) run(g, 1);
    EXPECT_EQ(v->stateKind(), MobState::Flee);
}

// A dodge slides backwards and ends in flight; into a wall at once, 0.1 s later.
TEST_F(ZMobTest, VadidDodgeIntoAWallFleesSoon) {
    Game& g = open(3.5, 8.5, 0);
    for (int y = 0; y < 16; y++) cell(g, 12, y, "Full");
    auto v = make<Vadid>("ZVadid", 11.5, 8.5);
    v->sprite->set_x(11.9);  // his back to the wall
    g.hero->sprite->set_x(9.5);
    v->state = MobState(MobState::Aggro);
    v->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(v->stateKind(), MobState::Dodge);
    run(g, 3);
    EXPECT_EQ(v->stateKind(), MobState::Dodge);
    EXPECT_NEAR(v->sprite->x, 11.9, 1e-9);  // no slide into the wall
    run(g, 5);
    EXPECT_EQ(v->stateKind(), MobState::Flee);
}

// Landing one tile from the hero: along his facing (within the draw) with the pad released, toward
// where the player steers otherwise.
TEST_F(ZMobTest, VadidLandingPoint) {
    struct Row {
        double hr, ax, ay, draw, x, y;
    } rows[] = {
        {0, 0, 0, 0, 6, 5},               // facing right, pad released
        {M_PI / 2, 0, 0, 0, 5, 6},        // facing down
        {0, 0, 0, 0.2, 5 + std::cos(0.2), 5 + std::sin(0.2)},
        // Steering: on the line from him (5, 2) toward the hero plus the axes, whatever the facing.
        {0, -1, 0, 0.2, 5 + std::cos(std::atan2(3.0, -1.0)), 5 + std::sin(std::atan2(3.0, -1.0))},
        {M_PI, 0, 1, 0, 5, 6},
    };
    for (auto& r : rows) {
        double lx, ly;
        Vadid::landingPoint(5, 2, 5, 5, r.hr, r.ax, r.ay, r.draw, lx, ly);
        EXPECT_NEAR(lx, r.x, 1e-9);
        EXPECT_NEAR(ly, r.y, 1e-9);
    }
}

// The leap: out of reach while airborne, a second order refused with its completion at once, the
// completion of the first at the landing, the window for 1.5 s, the wave hurting the hero once.
TEST_F(ZMobTest, VadidLeapWindowRefusalAndWave) {
    Game& g = open(5.5, 8.9, 0);
    auto v = make<Vadid>("ZVadid", 9.5, 8.9);
    v->scriptLock = true;  // only the leap moves him
    v->state = MobState(MobState::Attack);
    int landed = -1, refused = 0;
    v->scriptSpecial(rt::String("power"), rt::Value(), [&] { landed = 0; });
    run(g, 5);
    EXPECT_GT(v->sprite->get_z(), 0);
    EXPECT_FALSE(v->canBeHit());
    v->scriptSpecial(rt::String("power"), rt::Value(), [&] { refused++; });
    EXPECT_EQ(refused, 1);
    int heroLife = g.hero->life, hurts = 0, windowFrames = 0, f = 0;
    double landingDist = -1;
    for (; f < 400 && (landed < 0 || v->powerplay); f++) {
        int before = g.hero->life;
        run(g, 1);
        if (g.hero->life < before) hurts++;
        if (landed == 0) {
            landed = f;
            landingDist = std::hypot(v->sprite->x - g.hero->sprite->x, v->sprite->y - g.hero->sprite->y);
        }
        if (landed > 0 && v->hurtAllowed) windowFrames++;
        g.hero->isBlinking = false;
    }
    ASSERT_GT(landed, 0);
    EXPECT_EQ(v->sprite->get_z(), 0);
    EXPECT_NEAR(windowFrames, 90, 2);  // 1.5 s after the landing
    EXPECT_FALSE(v->powerplay);
    EXPECT_EQ(hurts, 1) << "hero life " << heroLife << " -> " << g.hero->life;
    EXPECT_NEAR(landingDist, 1, 0.3);  // one tile from the hero
}

// At no life left: "wounded", the script told once, no removal.
TEST_F(ZMobTest, VadidWoundedTellsTheScriptOnce) {
    Game& g = open(3.5, 8.5, 0);
    auto v = make<Vadid>("ZVadid", 9.5, 8.5);
    int told = 0;
    v->onDieEvent = [&](rt::Callback<void()> k) {
        told++;
        if (k) k();
    };
    v->life = 0;
    v->set_state(MobState::Dead);
    v->die();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(v->sprite->get_currentAnim().utf8(), "wounded");
    EXPECT_FALSE(v->isRemoved());
    run(g, 10);
    EXPECT_FALSE(v->isRemoved());
    // His weapon belongs to the past.
    open(3.5, 8.5, 1);
    try {
        Mob::create(rt::String("ZVadid"), 9.5, 8.5);
        ADD_FAILURE() << "made in the present";
    } catch (rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "TODO: set weapon WDefault");
    }
}

// The wall: only Vadid's power opens it, for good; every other power is blocked; its life never
// changes.
TEST_F(ZMobTest, WallVadidOpensOnlyToVadid) {
    struct Row {
        const char* by;
        bool opens;
    } rows[] = {{"Vadid", true}, {"Deza", false}, {"Rariza", false}, {"sword", false}};
    for (auto& r : rows) {
        Game& g = open(3.5, 8.5, 0);
        auto w = make<WallVadid>("ZWallVadid", 9.5, 8.5);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isCollide);
        int life = w->life;
        if (std::string(r.by) == "sword")
            w->hurt(g.hero.get(), Mob::weapon(1));
        else {
            EXPECT_EQ(w->checkPowerHit(rt::String(r.by)), r.opens) << r.by;
            EXPECT_EQ(w->powerBlock(rt::String(r.by)), !r.opens) << r.by;
            w->hurt(power(r.by).get(), Mob::weapon(1));
        }
        EXPECT_EQ(w->isCollide, !r.opens) << r.by;
        EXPECT_EQ(w->life, life);
        EXPECT_EQ(w->sprite->get_currentAnim() == rt::String("explosed"), r.opens) << r.by;
        run(g, 5);
        EXPECT_EQ(w->isCollide, !r.opens) << r.by;
    }
}

}  // namespace zvadid_test
