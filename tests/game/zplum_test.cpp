// Plum headless: what hurts her by profile and attacker and what breaks her shield; the profile-2
// floor at two thirds with the boss bar set back; the air in a jump; the volleys' bomb counts; the
// arena's target search (blocked cells, claimed points, the bounded fallback); the multi-bomb row;
// the jump's landing and its 60-step snap; her single death and the queue a "vanquished" clears.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/Damage.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Plum.h"
#include "ent/z/monsters/Rocks.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace zplum_test {

using ent::z::Mob;
using ent::z::MobState;
using ent::z::monsters::Plum;
using zmobtest::ZMobTest;

namespace {

rt::Ref<Plum> make(int profile, double x, double y) {
    auto m = Mob::create(rt::String("ZPlum"), x, y, rt::Value(profile));
    return rt::Ref<Plum>(dynamic_cast<Plum*>(m.get()));
}

void anchor(Game& g, const char* name, int x, int y, int w, int h) {
    rt::Value params[] = {rt::Value(rt::String(name)), rt::Value()};
    g.level->triggers.push_back(rt::create<map::Trigger>(x, y, w, h, Action::info().create(rt::String("Anchor"), params)));
}

// Updates as the game does, with the animations advanced; the hero is kept standing (a boss freezes
// once he is down).
void run(Game& g, int times) {
    for (int k = 0; k < times; k++) {
        g.hero->life = 1000;
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es)
            if (!e->isRemoved()) e->update(1);
        g.event->update(1);
        for (auto& e : es)
            if (e->sprite && e->sprite->anim && !e->isRemoved()) e->sprite->anim->advance(1.0 / 60);
    }
}

rt::Ref<ent::Entity> power(const char* name) { return rt::create<ent::PowerDamage>(rt::String(name), 1); }

rt::Ref<ent::Entity> bomb(Game&) { return rt::create<ent::z::fx::Bomb>(false, false, 1.5, 1.5); }

// A fresh hit: the blink and the knock-back of the previous one over.
void hit(Plum& p, ent::Entity* by) {
    p.isBlinking = false;
    p.moveLock = false;
    p.event->clear();
    p.state = MobState(MobState::Patrol);
    p.hurt(by, Mob::weapon(1, 0, 0, 0.3));
}

}  // namespace

// Who hurts her: profile 1 only bombs and powers that reach her (the sword makes her jump); the
// shield of profiles 3 and 4 stops all but the hero and Deza's or Rariza's power, and a hit on the
// downed shield hurts and restarts its countdown.
TEST_F(ZMobTest, PlumHurtByProfileAttackerAndShield) {
    Game& g = open(3.5, 3.5);
    anchor(g, "zoneBoss1", 6, 2, 10, 8);
    anchor(g, "zoneBoss2", 6, 2, 10, 8);
    struct Row {
        int profil;
        const char* by;  // "hero", "bomb", or a power's name
        bool shieldUp;
        bool wounded;
        double timerAfter;  // the shield's countdown after the hit; -1: unchanged
        const char* what;
    } rows[] = {
        {1, "hero", false, false, -1, "profile 1, sword: no damage, she jumps"},
        {1, "bomb", false, true, -1, "profile 1, bomb: hurt"},
        {2, "hero", false, true, -1, "profile 2, sword: hurt"},
        {3, "bomb", true, false, 0, "shield up, bomb: holds"},
        {3, "Vadid", true, false, 0, "shield up, Vadid's power: holds"},
        {3, "hero", true, false, 180, "shield up, sword: breaks without damage"},
        {4, "Deza", true, false, 180, "shield up, Deza: breaks"},
        {4, "Rariza", true, false, 180, "shield up, Rariza: breaks"},
        {3, "bomb", false, true, 180, "shield down, bomb: hurt, countdown restarts"},
        {4, "hero", false, true, 180, "shield down, sword: hurt, countdown restarts"},
    };
    for (auto& r : rows) {
        auto p = make(r.profil, 10.5, 6.5);
        ASSERT_TRUE(p);
        p->timerShield = r.shieldUp ? 0 : 50;
        int life = p->life;
        rt::Ref<ent::Entity> by = std::string(r.by) == "hero" ? rt::Ref<ent::Entity>(g.hero)
                                  : std::string(r.by) == "bomb" ? bomb(g)
                                                                : power(r.by);
        hit(*p, by.get());
        EXPECT_EQ(p->life < life, r.wounded) << r.what;
        EXPECT_DOUBLE_EQ(p->timerShield, r.timerAfter < 0 ? (r.shieldUp ? 0 : 50) : r.timerAfter) << r.what;
        if (r.profil == 1 && !r.wounded) { EXPECT_EQ(p->stateKind(), MobState::Jump) << r.what; }
        p->remove();
        by->remove();
    }
    // Game mode 0 keeps the shield down 300.
    g.state->gameMode = 0;
    auto p = make(3, 10.5, 6.5);
    p->timerShield = 0;
    hit(*p, g.hero.get());
    EXPECT_DOUBLE_EQ(p->timerShield, 300);
    // Profile 1's bombs speed her up by healthLevel / 100 each.
    auto q = make(1, 10.5, 6.5);
    double before = q->C.speed;
    auto b = bomb(g);
    hit(*q, b.get());
    EXPECT_LT(q->life, q->maxLife);
    EXPECT_EQ(q->healthLevel, Plum::bracketOf(q->life, q->maxLife));
    EXPECT_NEAR(q->C.speed, before + q->healthLevel / 100.0, 1e-9);
    EXPECT_FALSE(q->checkPowerHit(rt::String("Deza")));  // powers pass through profile 1
    p->remove();
    q->remove();
    b->remove();
}

// Profile 2 never goes below two thirds: the hurt's end sets life and the boss bar back. In the
// air (height above 0.5 in a jump) she takes no blow and hurts no one.
TEST_F(ZMobTest, PlumProfileTwoFloorAndTheAir) {
    Game& g = open(3.5, 3.5);
    anchor(g, "zoneBoss2", 6, 2, 10, 8);
    auto p = make(2, 10.5, 6.5);
    ASSERT_TRUE(p);
    int floor = int(p->maxLife * 2 / 3);
    for (int k = 0; k < 12; k++) {
        auto b = bomb(g);
        hit(*p, b.get());
        for (int f = 0; f < 40 && p->stateKind() == MobState::Hurt; f++) run(g, 1);
        b->remove();
        EXPECT_GE(p->life, floor - 0) << "hit " << k;
        p->event->clear();
    }
    EXPECT_EQ(p->life, floor);
    ASSERT_TRUE(g.ui->bossBar);
    EXPECT_NEAR(g.ui->bossBar->value, floor / p->maxLife, 1e-9);

    // In the air.
    p->state = MobState(MobState::Jump);
    p->sprite->set_z(0.8);
    p->isBlinking = false;
    int life = p->life;
    p->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(p->life, life);
    g.hero->sprite->set_x(p->sprite->x);
    g.hero->sprite->set_y(p->sprite->y);
    int heroLife = g.hero->life;
    EXPECT_FALSE(p->heroCollide());
    EXPECT_EQ(g.hero->life, heroLife);
    p->sprite->set_z(0.4);
    EXPECT_TRUE(p->heroCollide());
    p->remove();
}

TEST(PlumRules, VolleyCountsByProfileAndMode) {
    struct Row {
        int profil, level;
        bool mode0;
        int count;
    } rows[] = {
        {1, 1, false, 5}, {1, 4, false, 8}, {1, 1, true, 2}, {1, 4, true, 4}, {2, 3, false, 0},
        {3, 1, false, 4}, {3, 1, true, 2}, {4, 1, false, 6}, {4, 1, true, 3},
    };
    for (auto& r : rows)
        EXPECT_EQ(Plum::volleyCount(r.profil, r.level, r.mode0), r.count) << r.profil << " " << r.level << " " << r.mode0;
    EXPECT_EQ(Plum::bracketOf(100, 100), 1);
    EXPECT_EQ(Plum::bracketOf(74, 100), 2);
    EXPECT_EQ(Plum::bracketOf(49, 100), 3);
    EXPECT_EQ(Plum::bracketOf(24, 100), 4);
}

// The multi-bomb row: a wall right next to her is skipped, the line stops at the arena's edge
// (which belongs to it), game mode 0 throws at most 5.
TEST(PlumRules, MultiBombRow) {
    auto none = [](double, double) { return false; };
    // Facing right from (5, 5) in an arena from x 3 to 3 + 6.
    auto r = Plum::rowCells(5, 5, 1, 0, 3, 3, 6, 6, false, none);
    ASSERT_EQ(r.size(), 4u);  // 6, 7, 8, 9 (9 = the bound, included)
    EXPECT_DOUBLE_EQ(r.back().x, 9.5);
    auto wall = [](double x, double) { return x == 6.5; };
    r = Plum::rowCells(5, 5, 1, 0, 3, 3, 6, 6, false, wall);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_DOUBLE_EQ(r.front().x, 7.5);
    EXPECT_TRUE(Plum::rowCells(9, 5, 1, 0, 3, 3, 6, 6, false, none).empty());  // at the edge
    EXPECT_EQ(Plum::rowCells(0, 10, 0, -1, 0, 0, 20, 20, true, none).size(), 5u);
    EXPECT_EQ(Plum::rowCells(0, 10, 0, -1, 0, 0, 20, 20, false, none).size(), 9u);
}

// The target search: never a blocked cell nor a point a bomb or a bomb rock claims; when only one
// cell is left, the bounded search still finds it; with none, her own spot.
TEST_F(ZMobTest, PlumTargetSearch) {
    Game& g = open(3.5, 3.5);
    anchor(g, "zoneBoss1", 2, 2, 30, 30);  // an earlier anchor: the last one counts
    anchor(g, "zoneBoss1", 6, 4, 3, 2);
    auto p = make(1, 12.5, 12.5);
    ASSERT_TRUE(p);
    cell(g, 6, 4, "Full");
    auto b = rt::create<ent::z::fx::Bomb>(false, false, 1.5, 1.5);
    b->destX = 7.5;
    b->destY = 4.9;
    auto rock = Mob::create(rt::String("ZBombRockPlum"), 8.5, 4.9);
    for (int k = 0; k < 200; k++) {
        auto t = p->searchTarget();
        EXPECT_GE(t.x, 6);
        EXPECT_LT(t.x, 9);
        EXPECT_GE(t.y, 4);
        EXPECT_LT(t.y, 6);
        EXPECT_FALSE(t.x == 6.5 && t.y == 4.9);
        EXPECT_FALSE(t.x == 7.5 && t.y == 4.9);
        EXPECT_FALSE(t.x == 8.5 && t.y == 4.9);
    }
    cell(g, 6, 5, "Full");
    cell(g, 7, 5, "Full");
    auto t = p->searchTarget();  // only (8, 5) left
    EXPECT_DOUBLE_EQ(t.x, 8.5);
    EXPECT_DOUBLE_EQ(t.y, 5.9);
    cell(g, 8, 5, "Full");
    t = p->searchTarget();
    EXPECT_DOUBLE_EQ(t.x, 12.5);
    EXPECT_DOUBLE_EQ(t.y, 12.5);
    p->remove();
    b->remove();
    rock->remove();
}

// The jump: lands exactly on its target, "jumpend" then Patrol; a flight longer than 60 steps
// snaps onto the target.
TEST_F(ZMobTest, PlumJumpLandsAndSnaps) {
    Game& g = open(3.5, 3.5);
    anchor(g, "zoneBoss2", 2, 2, 20, 14);
    auto p = make(2, 10.5, 6.5);
    ASSERT_TRUE(p);
    p->state = MobState(MobState::Jump);
    p->jump(14.5, 6.5, 1);
    double top = 0;
    int f = 0;
    for (; f < 200 && !(p->sprite->x == 14.5 && p->sprite->get_z() == 0 && f > 5); f++) {
        run(g, 1);
        top = std::max(top, p->sprite->get_z());
    }
    EXPECT_DOUBLE_EQ(p->sprite->x, 14.5);
    EXPECT_GT(top, 0.9);
    EXPECT_EQ(p->attackDelay <= 30, true);
    for (int k = 0; k < 120 && p->stateKind() != MobState::Patrol; k++) run(g, 1);
    EXPECT_EQ(p->stateKind(), MobState::Patrol);
    run(g, 2);  // the landing's watcher sees "jumpend" over
    // A slow flight: speed so low that 60 steps cover little of the way.
    p->state = MobState(MobState::Jump);
    p->C.speed = 0.001;
    p->jump(20.5, 6.5, 1);
    int landed = -1;
    for (int k = 0; k < 200; k++) {
        run(g, 1);
        if (p->sprite->x == 20.5) {
            landed = k;
            break;
        }
    }
    ASSERT_GE(landed, 0);
    EXPECT_LE(landed, 2 + 60 + 62);  // the take-off waits at most 60, the flight snaps after 60
    p->remove();
}

// Her death runs once and leaves her in place; "vanquished" clears her own queue (the rest of a
// multi-bomb row) while the volley bombs queued on the game's queue still fall.
TEST_F(ZMobTest, PlumDiesOnceAndVanquishedKeepsTheGameQueue) {
    Game& g = open(3.5, 3.5);
    anchor(g, "zoneBoss1", 6, 2, 10, 8);
    auto p = make(1, 10.5, 6.5);
    ASSERT_TRUE(p);
    int died = 0;
    p->onDieEvent = [&died](rt::Callback<void()> k) {
        died++;
        k();
    };
    p->die();
    p->die();
    EXPECT_EQ(died, 1);
    EXPECT_FALSE(p->isRemoved());

    auto countBombs = [&g] {
        int n = 0;
        for (auto& e : g.entities)
            if (dynamic_cast<ent::z::fx::Bomb*>(e.get()) && !e->isRemoved()) n++;
        return n;
    };
    p->healthLevel = 1;
    p->set_state(MobState::Special);
    for (int k = 0; k < 120 && p->stateKind() == MobState::Special; k++) {
        run(g, 1);
        if (countBombs() > 0) break;
    }
    ASSERT_GE(countBombs(), 1);
    bool done = false;
    p->scriptSpecial(rt::String("vanquished"), rt::Value(), [&done] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(p->sprite->get_currentAnim(), rt::String("kneel"));
    for (int k = 0; k < 40; k++) run(g, 1);
    EXPECT_EQ(countBombs(), 5);  // healthLevel + 4, all thrown
    p->remove();
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (dynamic_cast<ent::z::fx::Bomb*>(e.get())) e->remove();
}

}  // namespace zplum_test
