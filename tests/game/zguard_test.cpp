// The guards headless: the patrol chain built from the level's `Patrol` triggers (loop, open chain,
// sentry, the 11-corridor limit, the "Jail" table), the patroller's sight, the alarm's outcomes,
// the sleeping guard and the sword sweep.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/z/monsters/Guard.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "h2d/Anim.h"
#include "hxd/Timer.h"
#include "rt/Error.h"

namespace zguard_test {

using ent::z::Mob;
using ent::z::MobState;
using ent::z::monsters::Guard;
using ent::z::monsters::PatrolPoint;
using zmobtest::ZMobTest;

namespace {

struct T {
    int x, y, w, h;
    Direction d;
};

void patrol(Game& g, const T& t, rt::Value sleep = rt::Value()) {
    std::vector<rt::Value> args = {rt::toValue(t.d), sleep, rt::Value()};
    auto a = Action::info().createIndex(Action::Patrol, args);
    g.level->triggers.push_back(rt::create<map::Trigger>(t.x, t.y, t.w, t.h, a));
}

void anchor(Game& g, int x, int y, const char* name) {
    std::vector<rt::Value> args = {rt::Value(rt::String(name)), rt::Value()};
    g.level->triggers.push_back(rt::create<map::Trigger>(x, y, 1, 1, Action::info().createIndex(Action::Anchor, args)));
}

rt::Ref<Guard> guard(const char* kind, double x, double y) {
    auto m = Mob::create(rt::String(kind), x, y);
    return rt::Ref<Guard>(dynamic_cast<Guard*>(m.get()));
}

// The chain from the guard's corridor, by the triggers' top-left cells, walking `next`.
std::string chainText(Guard& gd) {
    std::string s;
    PatrolPoint* p = gd.pCurr.get();
    for (int i = 0; p && i < 20; i++) {
        s += std::to_string(p->get_x()) + "," + std::to_string(p->get_y()) + " ";
        p = p->next;
        if (p == gd.pCurr.get()) return s + "loop";
    }
    return s + "end";
}

// Updates as the game does, the animations advanced; a walking hero shows its walking animation
// after its own update (idle, it would stand).
void run(Game& g, int times, bool walking = false) {
    for (int k = 0; k < times; k++) {
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es) {
            if (e->isRemoved()) continue;
            e->update(1);
            if (walking && e.get() == g.hero.get()) e->play(rt::String("move"));
        }
        g.event->update(1);
        for (auto& e : es)
            if (e->sprite && e->sprite->anim && !e->isRemoved()) e->sprite->anim->advance(1.0 / 60);
    }
}

void placeHero(Game& g, double x, double y) {
    g.hero->sprite->set_x(x);
    g.hero->sprite->set_y(y);
}

}  // namespace

// Corridors by direction: Left and Up run from the bottom-right cell; cell centres at +0.5, +0.9.
TEST_F(ZMobTest, PatrolCorridorEndsFollowTheDirection) {
    Game& g = open(2.5, 2.5, 0);
    struct Row {
        Direction d;
        double fx, fy, tx, ty;
    } rows[] = {{Direction::Right, 2.5, 3.9, 5.5, 4.9},
                {Direction::Down, 2.5, 3.9, 5.5, 4.9},
                {Direction::Left, 5.5, 4.9, 2.5, 3.9},
                {Direction::Up, 5.5, 4.9, 2.5, 3.9}};
    for (auto& r : rows) {
        patrol(g, {2, 3, 4, 2, r.d}, rt::Value(3.0));
        auto p = rt::create<PatrolPoint>(g.level->triggers.back());
        EXPECT_EQ(p->from->x, r.fx);
        EXPECT_EQ(p->from->y, r.fy);
        EXPECT_EQ(p->to->x, r.tx);
        EXPECT_EQ(p->to->y, r.ty);
        EXPECT_EQ(p->sleep, 3);
        EXPECT_EQ(p->speed, 1);
        EXPECT_EQ(p->get_x2(), 5);
        EXPECT_EQ(p->get_y2(), 4);
    }
}

// Chains: a loop closes on the first corridor, an open chain ends, a one-cell corridor stands alone;
// 11 corridors link and a 12th fails.
TEST_F(ZMobTest, PatrolChainsLinkLoopsOpenChainsAndSentries) {
    {
        Game& g = open(1.5, 1.5, 0);
        patrol(g, {3, 2, 6, 1, Direction::Left});  // from (8,2) to (3,2)
        patrol(g, {3, 2, 1, 6, Direction::Down});  // (3,2) to (3,7)
        patrol(g, {3, 7, 6, 1, Direction::Right}); // (3,7) to (8,7)
        patrol(g, {8, 2, 1, 6, Direction::Up});    // (8,7) to (8,2)
        auto gd = guard("ZGuard", 5.5, 2.9);
        ASSERT_TRUE(gd && gd->patroller);
        EXPECT_EQ(chainText(*gd), "3,2 3,2 3,7 8,2 loop");
        EXPECT_EQ(gd->pCurr->prev->get_x(), 8);
        EXPECT_FALSE(gd->autoHeroCollide);
        EXPECT_EQ(gd->mass, 900);
        EXPECT_EQ(gd->target->x, 3.5);
        // The patroller's chase factor stays 1: the constructor sets it before the patrol is known.
        EXPECT_EQ(gd->C.aggroSpeed, gd->C.speed);
    }
    {
        Game& g = open(1.5, 1.5, 0);
        patrol(g, {3, 2, 1, 5, Direction::Down});   // (3,2) to (3,6)
        patrol(g, {3, 6, 5, 1, Direction::Right});  // (3,6) to (7,6)
        patrol(g, {12, 12, 1, 1, Direction::Left}); // a sentry
        auto gd = guard("ZGuard", 3.5, 3.9);
        EXPECT_EQ(chainText(*gd), "3,2 3,6 end");
        EXPECT_EQ(gd->pCurr->prev, nullptr);
        auto sentry = guard("ZGuard", 12.5, 12.9);
        EXPECT_EQ(chainText(*sentry), "12,12 end");
        // Already on its target, the sentry faces its trigger's direction and never walks.
        EXPECT_EQ(sentry->sprite->dir, 4);
        step(g, 1, 200);
        EXPECT_EQ(sentry->sprite->x, 12.5);
        EXPECT_EQ(sentry->stateKind(), MobState::Stand);
    }
    // A zig-zag staircase of n corridors linked end to start.
    for (int n : {11, 12}) {
        Game& g = open(1.5, 1.5, 0);
        for (int i = 0; i < n; i++) {
            int k = i / 2;
            if (i % 2 == 0)
                patrol(g, {k, k, 2, 1, Direction::Right});  // (k,k) to (k+1,k)
            else
                patrol(g, {k + 1, k, 1, 2, Direction::Down});  // (k+1,k) to (k+1,k+1)
        }
        if (n == 11) {
            auto gd = guard("ZGuard", 0.5, 0.9);
            ASSERT_TRUE(gd);
            EXPECT_EQ(gd->chain.size(), 11u);
        } else {
            try {
                guard("ZGuard", 0.5, 0.9);
                ADD_FAILURE() << "12 corridors linked";
            } catch (rt::Error& e) {
                EXPECT_EQ(e.message().utf8(),
                          "Can't set patrol points. Some Patrol() triggers must have wrong orientation on CDB");
            }
        }
    }
}

// In the level "Jail" the table ties its cells to a corridor by top-left cell and direction, ahead
// of the first trigger holding the cell.
TEST_F(ZMobTest, JailTableTiesItsCellsToTheirCorridors) {
    Game& g = open(1.5, 1.5, 0);
    g.state->currentLevel = rt::String("Jail");
    patrol(g, {141, 26, 8, 1, Direction::Right});  // holds (141, 26) and comes first
    patrol(g, {141, 14, 1, 13, Direction::Down});
    patrol(g, {146, 33, 1, 1, Direction::Down});   // holds (146, 33)
    patrol(g, {141, 33, 6, 1, Direction::Right});
    struct Row {
        double x, y;
        int tx, ty;
        Direction d;
    } rows[] = {{141.5, 26.9, 141, 14, Direction::Down}, {146.5, 33.9, 141, 33, Direction::Right},
                {143.5, 26.9, 141, 26, Direction::Right}};  // not in the table: the general rule
    for (auto& r : rows) {
        auto gd = guard("ZGuard", r.x, r.y);
        ASSERT_TRUE(gd && gd->pCurr);
        EXPECT_EQ(gd->pCurr->get_x(), r.tx);
        EXPECT_EQ(gd->pCurr->get_y(), r.ty);
        EXPECT_EQ(rt::fromValue<Direction>(gd->pCurr->trigger->param(0)), r.d);
    }
    // Elsewhere the table is not read.
    g.state->currentLevel = rt::String("Other");
    EXPECT_EQ(guard("ZGuard", 141.5, 26.9)->pCurr->get_y(), 26);
}

// Sight of a patroller facing right from (5.5, 5.9): Shade cells, cone edges, bit 0 of the hero's
// flags, distance and walls.
TEST_F(ZMobTest, PatrollerSightByShadeConeFlagsDistanceAndWalls) {
    Game& g = open(1.5, 1.5, 0);
    patrol(g, {5, 5, 6, 1, Direction::Right});
    cell(g, 8, 8, "Shade");
    cell(g, 5, 9, "Full");
    auto gd = guard("ZGuard", 5.5, 5.9);
    ASSERT_TRUE(gd->patroller);
    EXPECT_EQ(gd->get_rotation(), 0);
    struct Row {
        double dx, dy;
        int flags;
        double dist;
        bool seen;
        const char* what;
    } rows[] = {
        {2, 0, 0, 3, true, "in front"},
        {-2, 0, 0, 3, false, "behind"},
        {2.9, 0, 0, 3, true, "at the distance"},
        {3.1, 0, 0, 3, false, "beyond the distance"},
        {2 * std::cos(0.39 * M_PI), 2 * std::sin(0.39 * M_PI), 0, 3, true, "inside the cone's edge"},
        {2 * std::cos(0.41 * M_PI), 2 * std::sin(0.41 * M_PI), 0, 3, false, "outside the cone's edge"},
        {1.2 * std::cos(0.7 * M_PI), 1.2 * std::sin(0.7 * M_PI), 0, 3, true, "close: the wide cone"},
        {1.2 * std::cos(0.7 * M_PI), 1.2 * std::sin(0.7 * M_PI), 1, 3, false, "close in the box: the narrow cone"},
        {1.2 * std::cos(0.85 * M_PI), 1.2 * std::sin(0.85 * M_PI), 0, 3, false, "close, past the wide cone"},
        {2.5, 2.5, 0, 8, false, "on a Shade cell"},
        {2.5, 1.9, 0, 8, true, "next to the Shade cell"},
        {0, 4, 0, 8, false, "behind a wall, within the cone"},
    };
    for (auto& r : rows) {
        g.state->heroFlags = r.flags;
        placeHero(g, 5.5 + r.dx, 5.9 + r.dy);
        EXPECT_EQ(gd->canSeeHero(r.dist), r.seen) << r.what;
    }
}

// The alarm: a hero seen raises the mark, is locked and arrested after 0.3 s; one that left the
// 8-tile view by then is not, and the guard turns back 0.7 s later; in the box a standing hero is
// noticed only by touch, a moving one within 2 tiles.
TEST_F(ZMobTest, AlarmOutcomes) {
    struct Row {
        double dx;
        int flags;
        bool stand;
        bool leaves;
        bool marked, locked;
        const char* what;
    } rows[] = {
        {2, 0, false, false, true, true, "seen at 2: arrest"},
        {2.8, 0, false, true, true, false, "seen, then gone: turns back"},
        {3.5, 0, false, false, false, false, "too far"},
        {1.8, 1, false, false, true, true, "in the box, moving, at 1.8"},
        {2.5, 1, false, false, false, false, "in the box, moving, at 2.5"},
        {1.8, 1, true, false, false, false, "in the box, standing, at 1.8"},
        {0.4, 1, true, false, true, true, "in the box, standing, touching"},
    };
    for (auto& r : rows) {
        Game& g = open(1.5, 1.5, 0);
        patrol(g, {5, 5, 1, 1, Direction::Right});  // a sentry facing right
        auto gd = guard("ZGuard", 5.5, 5.9);
        g.state->heroFlags = r.flags;
        placeHero(g, 5.5 + r.dx, 5.9);
        // A walking hero shows its walking animation (it stands when idle).
        run(g, 2, !r.stand);
        EXPECT_EQ(gd->mark != nullptr, r.marked) << r.what;
        int dirAtMark = gd->sprite->dir;
        if (r.leaves) placeHero(g, 1.5, 12.5);
        step(g, 1, 20);  // past 0.3 s
        EXPECT_EQ(g.heroApi->isLocked(), r.locked) << r.what;
        EXPECT_EQ(gd->stateKind() == MobState::Aggro, r.locked) << r.what;
        if (r.leaves) {
            EXPECT_EQ(gd->mark, nullptr);
            EXPECT_TRUE(gd->oldDir.has_value()) << r.what;
            step(g, 1, 45);  // past 0.7 s
            EXPECT_FALSE(gd->oldDir.has_value()) << r.what;
            EXPECT_EQ(gd->sprite->dir, 6) << r.what;
        }
        (void)dirAtMark;
    }
}

// The sleeping guard sees only 1.3 tiles while asleep, wakes when the hero is that close and falls
// asleep again after 160 steps awake.
TEST_F(ZMobTest, SleepingGuardWakesCloseAndSleepsAgain) {
    Game& g = open(1.5, 1.5, 0);
    auto gd = guard("ZGuardSleep", 5.5, 5.9);
    ASSERT_TRUE(gd);
    EXPECT_EQ(gd->kindKey().utf8(), "ZGuard");
    EXPECT_EQ(gd->stateKind(), MobState::Sleep);
    EXPECT_DOUBLE_EQ(gd->sprite->y, 5.9 - 0.35);
    placeHero(g, 5.5, 7.2);  // 1.65 away, in front
    EXPECT_FALSE(gd->canSeeHero(3));
    step(g, 1, 5);
    EXPECT_EQ(gd->stateKind(), MobState::Sleep);
    placeHero(g, 5.5, 6.6);  // 1.05 away
    EXPECT_TRUE(gd->canSeeHero(0.5));
    step(g, 1, 1);
    EXPECT_EQ(gd->stateKind(), MobState::Stand);
    placeHero(g, 1.5, 12.5);
    step(g, 1, 150);
    EXPECT_EQ(gd->stateKind(), MobState::Stand);
    step(g, 1, 15);
    EXPECT_EQ(gd->stateKind(), MobState::Sleep);
}

// The sweep starts at the facing plus half the arc; its height offset by era when facing up or
// down; a fighting guard's blow hurts the hero in front, once.
TEST_F(ZMobTest, GuardSweepAnglesOffsetsAndBlow) {
    EXPECT_DOUBLE_EQ(Guard::sweepStart(6, 1), 0.5);
    EXPECT_DOUBLE_EQ(Guard::sweepStart(9, 1), M_PI / 2 + 0.5);
    EXPECT_DOUBLE_EQ(Guard::sweepStart(4, 1), M_PI + 0.5);
    EXPECT_DOUBLE_EQ(Guard::sweepStart(1, 1), 3 * M_PI / 2 + 0.5);
    EXPECT_DOUBLE_EQ(Guard::sweepStart(0, 1), 0);
    for (int time : {0, 1}) {
        open(1.5, 1.5, time);
        auto gd = guard("ZGuard", 5.5, 5.9);
        ASSERT_FALSE(gd->patroller);
        gd->setDir(9);
        double centre = -0.25;
        EXPECT_DOUBLE_EQ(Guard::sweepOffset(*gd), centre - (time == 0 ? 0.25 : 0.7));
        gd->setDir(6);
        EXPECT_DOUBLE_EQ(Guard::sweepOffset(*gd), centre);
    }
    Game& g = open(1.5, 1.5, 0);
    auto gd = guard("ZGuard", 5.5, 5.9);
    placeHero(g, 6.5, 5.9);
    int before = g.heroApi->get_life();
    gd->attackDelay = -1;
    step(g, 1, 1);
    EXPECT_EQ(gd->stateKind(), MobState::Attack);
    run(g, 60);
    EXPECT_LT(g.heroApi->get_life(), before);
    EXPECT_GE(g.heroApi->get_life(), before - 3);
}

// Training: a guard at its corridor's end strikes when a "hit" anchor lies in the cell it faces.
TEST_F(ZMobTest, GuardTrainsOnAHitAnchorInFront) {
    Game& g = open(1.5, 1.5, 0);
    patrol(g, {3, 5, 4, 1, Direction::Right});
    anchor(g, 7, 5, "hit");
    anchor(g, 2, 8, "hits");  // not the name
    auto gd = guard("ZGuard", 6.5, 5.9);
    EXPECT_EQ(gd->sprite->dir, 6);
    EXPECT_TRUE(gd->training());
    gd->setDir(4);
    EXPECT_FALSE(gd->training());
    auto other = guard("ZGuard", 2.5, 7.9);  // a fighting guard facing the other anchor
    other->setDir(9);
    EXPECT_FALSE(other->training());
    // Walking back to the end, it strikes there.
    gd->sprite->set_x(5.0);
    gd->setDir(6);
    gd->set_state(MobState::Patrol);
    for (int i = 0; i < 200 && gd->stateKind() == MobState::Patrol; i++) run(g, 1);
    EXPECT_EQ(gd->stateKind(), MobState::Special);
    EXPECT_EQ(gd->sprite->x, 6.5);
}

// The script's "mark" shows the mark for 0.3 s and then resumes the script.
TEST_F(ZMobTest, ScriptMarkShowsThenResumes) {
    Game& g = open(1.5, 1.5, 0);
    auto gd = guard("ZGuard", 5.5, 5.9);
    bool done = false;
    gd->scriptSpecial(rt::String("mark"), rt::Value(), [&done] { done = true; });
    EXPECT_NE(gd->mark, nullptr);
    step(g, 1, 10);
    EXPECT_FALSE(done);
    step(g, 1, 15);
    EXPECT_TRUE(done);
    EXPECT_EQ(gd->mark, nullptr);
}

}  // namespace zguard_test
