// The constructs headless: the stone sentinel's frontal block by the attacker's angle, its turns
// at a wall and a corner, its waking and its deafness to the allies' powers; the spinning top
// refused in a 2D level, its wound and its steering by the script; the turret's late appearance and
// the antique robot's restless walk.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ent/z/monsters/Constructs.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Timer.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace zconstructs_test {

using ent::z::Mob;
using ent::z::MobState;
using namespace ent::z::monsters;
using zmobtest::ZMobTest;

namespace {

constexpr double PI = std::numbers::pi;

using zmobtest::make;

using zmobtest::run;

}  // namespace

TEST_F(ZMobTest, TheSentinelBlocksBlowsFromInFrontAndTakesThemFromTheSideOrBehind) {
    Game& g = open(2.5, 2.5);
    struct Case {
        double angle;  // of the attacker, from the sentinel's facing
        bool blocked;
    };
    const Case cases[] = {{0, true},       {1.2, true},     {-1.2, true},  {1.29, true}, {1.31, false},
                          {PI / 2, false}, {-PI / 2, false}, {PI, false},   {2.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        auto s = make<StoneSentinel>("ZStoneSentinel", 10.5, 10.5);
        ASSERT_TRUE(s);
        s->set_state(MobState::Stand);
        s->set_rotation(0.3);
        s->targetRotation = 0.3;
        auto by = make("ZRat", 10.5 + std::cos(0.3 + c.angle), 10.5 + std::sin(0.3 + c.angle));
        by->scriptLock = true;
        int life = s->life;
        s->hurt(by.get(), ent::Entity::defaultWeapon());
        EXPECT_EQ(s->life == life, c.blocked);
        EXPECT_EQ(s->state.kind == MobState::Dodge, c.blocked);
        EXPECT_EQ(StoneSentinel::blocks(0.3, 0.3 + c.angle), c.blocked);
        s->remove();
        by->remove();
    }
    (void)g;
    // No ally power affects it; asleep it cannot be hit at all.
    auto s = make<StoneSentinel>("ZStoneSentinel", 10.5, 10.5);
    EXPECT_FALSE(s->checkPowerHit(rt::String("Vadid")));
    EXPECT_TRUE(s->checkPowerHit(rt::String("Deza")));
    EXPECT_TRUE(s->powerBlock(rt::String("Vadid")));
    EXPECT_TRUE(s->powerBlock(rt::String("Rariza")));
    EXPECT_EQ(s->state.kind, MobState::Sleep);
    EXPECT_FALSE(s->canBeHit());
}

TEST(ZSentinelTurns, AtAWallAQuarterTurnAndInACornerUpToThreeQuarters) {
    struct Case {
        const char* what;
        int side;
        int blockedTurns;  // how many of the tested headings collide, in order
        double expect;
    };
    const Case cases[] = {
        {"open to the left", 1, 0, PI / 2},     {"open to the right", -1, 0, -PI / 2},
        {"a wall that way too", 1, 1, PI},      {"a corner: three quarters", 1, 2, 3 * PI / 2},
        {"boxed in: still three", 1, 3, 3 * PI / 2}, {"the other way round", -1, 2, -3 * PI / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int tested = 0;
        double r = StoneSentinel::turnAtWall(0, c.side, [&](double) { return tested++ < c.blockedTurns; });
        EXPECT_NEAR(r, c.expect, 1e-12);
        EXPECT_LE(tested, 2);
    }
}

TEST_F(ZMobTest, TheScriptWakesTheSentinelWhichTremblesASecondThenStands) {
    Game& g = open(2.5, 2.5);
    auto s = make<StoneSentinel>("ZStoneSentinel", 10.5, 10.5);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isCollide);
    run(g, 10);
    EXPECT_EQ(s->state.kind, MobState::Sleep);
    EXPECT_DOUBLE_EQ(s->sprite->x, 10.5);  // asleep, it does not stir
    bool continued = false;
    s->scriptSpecial(rt::String("wakeup"), rt::Value(), [&] { continued = true; });
    EXPECT_TRUE(continued);
    ASSERT_TRUE(s->wakeUp);
    run(g, 30);
    EXPECT_NEAR(s->sprite->x, 10.5, 0.0100001);
    EXPECT_TRUE(s->wakeUp);
    run(g, 31);
    EXPECT_FALSE(s->wakeUp);
    EXPECT_FALSE(s->isCollide);
}

TEST_F(ZMobTest, ATopIsRefusedInA2DLevelNamingItsKind) {
    Game& g = open(2.5, 2.5, 1);
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    size_t fighters = g.fighters.size();
    EXPECT_FALSE(Mob::createReported(rt::String("ZTop"), 8.5, 8.5, rt::Value()));
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(g.fighters.size(), fighters);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "ZTop: a 3D model, not placed in a 2D level");
}

TEST_F(ZMobTest, AHitTopSpinsFasterFromRestAndTheScriptSteersIt) {
    Game& g = open(2.5, 2.5, 1);
    g.state->currentTime = 2;  // the futur's era: the top is a model
    auto t = make<Top>("ZTop", 10.5, 10.5);
    ASSERT_TRUE(t);
    run(g, 30);
    EXPECT_GT(t->acc, 0.02);
    t->vx = 0.05;
    t->vy = -0.02;
    double acc = t->acc;
    t->life = 100;  // the blow does not end it
    t->hurt(g.hero.get(), ent::Entity::defaultWeapon());
    EXPECT_DOUBLE_EQ(t->acc, 3 * acc);
    EXPECT_EQ(t->vx, 0);
    EXPECT_EQ(t->vy, 0);
    ASSERT_FALSE(t->isRemoved());
    run(g, 60);  // the knock-back ends
    // Steered: it heads for the point and the script goes on once it is within 0.1 of it.
    t->scriptLock = true;
    auto p = rt::Value(rt::create<rt::Anon>());
    rt::setField(p, rt::String("x"), rt::Value(13.5));
    rt::setField(p, rt::String("y"), rt::Value(10.5));
    int done = 0;
    t->scriptSpecial(rt::String("target"), p, [&] { done++; });
    EXPECT_EQ(done, 0);
    int frames = 0;
    while (!done && frames < 1200) {
        run(g, 1);
        frames++;
    }
    EXPECT_EQ(done, 1) << t->sprite->x << "," << t->sprite->y;
    EXPECT_FALSE(t->target);
    EXPECT_LT(std::hypot(t->sprite->x - 13.5, t->sprite->y - 10.5), 0.1 + 0.2);
    run(g, 10);
    EXPECT_EQ(done, 1) << "the continuation runs once";
}

TEST_F(ZMobTest, ATurretShowsItselfWithinASecond) {
    Game& g = open(2.5, 2.5);
    auto t = make<Turret>("ZTurret", 10.5, 10.5);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->sprite->get_visible());
    run(g, 61);
    EXPECT_TRUE(t->sprite->get_visible());
}

TEST_F(ZMobTest, AnAntiqueRobotKeepsStoppingAndWalking) {
    Game& g = open(2.5, 2.5);
    auto r = make<AntikBot>("ZAntikBot", 10.5, 10.5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state.kind, MobState::Patrol);
    int changes = 0;
    MobState::Kind last = r->state.kind;
    for (int i = 0; i < 600; i++) {
        run(g, 1);
        if (r->state.kind != last) changes++;
        last = r->state.kind;
    }
    // A draw a tenth of the frames, half of them changing the state: about 30 in 600 frames.
    EXPECT_GT(changes, 12);
    EXPECT_LT(changes, 60);
}

}  // namespace zconstructs_test
