// The brawler over the sample "PirateHideout": the depth and box protocol, the hero's chain,
// jump, knock-downs, immunity, context actions, combos and Vadid's roll; the monsters' base rules;
// each pirate's rhythm; the boss's series, stun, evade and slam; the star and the screen arrow.
#include <gtest/gtest.h>

#include <cmath>

#include "brawler_fixture.h"
#include "ent/EntityCensus.h"
#include "ent/dd/Objects.h"
#include "ent/dd/PirateBoss.h"
#include "ent/dd/Pirates.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "logic/Logic.h"
#include "map/Trigger.h"
#include "rt/Object.h"
#include "h2d/Scene.h"
#include "ui/UI.h"

namespace brawler_test {

using brawlertest::BrawlerTest;
using ent::dd::Hero;
using ent::dd::MobState;
using ent::dd::State;
using rt::String;

namespace {

void flag(const char* name) { Game::inst->logic->setFlag(String(name), rt::Value(true)); }

// Stands the fighter at (x, y) facing dir.
template <class T>
void place(T& f, double x, double y, int dir) {
    f.sprite->set_x(x);
    f.sprite->set_y(y);
    f.face(dir);
}

}  // namespace

TEST_F(BrawlerTest, DepthZoneAndBoxOverlap) {
    auto red = mob("BPirateRed", 12, 10);
    auto box = mob("BBox", 12.5, 10);
    struct Row {
        double heroY, otherY;
        bool box, in;
    };
    Row rows[] = {{10.0, 10.4, false, false}, {10.0, 10.39, false, true}, {10.0, 10.5, true, true},
                  {10.0, 10.5, false, false}, {10.0, 10.61, true, false}, {10.0, 9.61, false, true}};
    for (auto& r : rows) {
        auto& other = r.box ? *box : static_cast<ent::dd::Fighter&>(*red);
        hero->sprite->set_y(r.heroY);
        other.sprite->set_y(r.otherY);
        EXPECT_EQ(hero->inHitZone(&other), r.in) << r.heroY << " " << r.otherY << " box " << r.box;
    }
    // Touching edges overlap; the screen vertical is y - z.
    place(*red, 12, 10, 4);
    h2d::col::Bounds b;
    b.set(0.2, -1.0, 0.75, -0.7);
    EXPECT_TRUE(red->hitWith(b, 11, 10, 0));   // right edge 11.75 on the hit box's left edge
    EXPECT_FALSE(red->hitWith(b, 10.99, 10, 0));
    EXPECT_TRUE(red->hitWith(b, 11, 10.5, 0.5));  // raised half a tile at a depth half a tile deeper
    EXPECT_FALSE(red->hitWith(b, 11, 10, 1.7));   // above the head
    // setZ keeps the height.
    red->sprite->set_z(0.7);
    red->setZ();
    EXPECT_DOUBLE_EQ(red->sprite->get_z(), 0.7);
}

TEST_F(BrawlerTest, ZeroWidthAttackBoxStrikesNothing) {
    auto red = mob("BPirateRed", 10.5, 10);
    red->set_state(MobState::Stand);
    red->attackBounds->set(0, -2, 0, 2);
    red->set_attacking(true);
    int life = hero->life;
    frames(1);
    EXPECT_EQ(hero->life, life);
    red->attackBounds->set(-1, -2, 1, 2);
    red->set_attacking(false);  // its walk ended the attack: a new one
    red->set_attacking(true);
    frames(1);
    EXPECT_LT(hero->life, life);
}

TEST_F(BrawlerTest, ChainPunchPunchKickAndItsTimings) {
    // Far from anyone: the chain alone.
    auto attack = [&] {
        press(true, false);
        frames(1);
        State s = hero->state;
        bool kick = s == State::Attack && hero->attackBounds->xMin == 0.4;
        until([&] { return hero->state == State::Stand; }, 200);
        return kick;
    };
    std::vector<bool> kicks;
    for (int i = 0; i < 5; i++) kicks.push_back(attack());
    EXPECT_EQ(kicks, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(hero->attackCount, 5);
    frames(70);  // more than a second: the chain restarts
    EXPECT_FALSE(attack());
    EXPECT_EQ(hero->attackCount, 1);
    // A jump within 0.1 s of a punch cancels it, keeping the count; at 0.15 s it does not.
    press(true, false);
    frames(3);
    press(false, true);
    frames(1);
    EXPECT_EQ(hero->state, State::Jump);
    EXPECT_EQ(hero->attackCount, 2);
    until([&] { return hero->state == State::Stand; });
    press(true, false);
    frames(9);
    press(false, true);
    frames(1);
    EXPECT_NE(hero->state, State::Jump);
}

TEST_F(BrawlerTest, JumpBoxesArcAndForwardDirection) {
    hero->face(6);
    press(false, true);
    frames(1);
    ASSERT_EQ(hero->state, State::Jump);
    hold(false, false, -1);  // the stick backwards early in the rise: still a vertical jump
    EXPECT_DOUBLE_EQ(hero->hitBounds->xMin, -0.25 + 0.25);
    EXPECT_DOUBLE_EQ(hero->hitBounds->yMin, -1.0 - 0.5);
    EXPECT_DOUBLE_EQ(hero->hitBounds->yMax, -0.5);
    double x0 = hero->sprite->x;
    frames(5);
    EXPECT_EQ(hero->jumpDir, 0);
    release();
    until([&] { return hero->zAcc >= -0.1; });
    hold(false, false, 1);  // forwards, late: once zAcc passed -0.1 it no longer counts
    frames(1);
    EXPECT_EQ(hero->jumpDir, 0);
    double top = 0;
    bool landed = until([&] {
        top = std::max(top, hero->sprite->get_z());
        return hero->state == State::Land;
    });
    EXPECT_TRUE(landed);
    EXPECT_DOUBLE_EQ(hero->sprite->x, x0);
    EXPECT_GT(top, 0.9);
    EXPECT_DOUBLE_EQ(hero->hitBounds->yMin, -1.6);
    // Forwards at take-off: the jump carries the hero on, faster at the end.
    until([&] { return hero->state == State::Stand; });
    hold(false, false, 1);
    press(false, true);
    frames(2);
    EXPECT_EQ(hero->jumpDir, 1);
    x0 = hero->sprite->x;
    until([&] { return hero->state == State::Land; });
    EXPECT_GT(hero->sprite->x, x0 + 1);
}

TEST_F(BrawlerTest, KnockDownsAndImmunityByState) {
    auto red = mob("BPirateRed", 12, 10);
    Game::inst->state->gameMode = 1;  // factor 1
    hero->hitCount = 70;
    hero->ddHurt(red.get(), 10);
    EXPECT_EQ(hero->state, State::Fall);
    EXPECT_EQ(hero->hitCount, 5);
    EXPECT_EQ(hero->life, 90);
    EXPECT_EQ(hero->sprite->dir, 6);  // turned to the attacker
    // Damage is rounded up after the difficulty's factor.
    Game::inst->state->gameMode = 0;
    hero->set_state(State::Stand);
    hero->ddHurt(red.get(), 3);
    EXPECT_EQ(hero->life, 90 - 3);  // ceil(0.7 * 3)
    EXPECT_EQ(hero->state, State::Hurt);
    hero->set_state(State::Jump);
    hero->ddHurt(red.get(), 1);
    EXPECT_EQ(hero->state, State::Fall);
    struct Row {
        State s;
        bool hittable;
    };
    Row rows[] = {{State::Stand, true},  {State::Attack, true},    {State::Land, true},   {State::Jump, true},
                  {State::Hurt, false},  {State::Fall, false},     {State::Dead, false},  {State::ComboJump, false},
                  {State::ComboPunch, false}};
    for (auto& r : rows) {
        hero->set_state(r.s);
        hero->invincible = 0;
        EXPECT_EQ(hero->canBeHit(), r.hittable) << int(r.s);
    }
    hero->set_state(State::Stand);
    hero->invincible = 0.5;
    EXPECT_FALSE(hero->canBeHit());
    hero->invincible = 0;
    hero->summunVadid = true;
    EXPECT_FALSE(hero->canBeHit());
    hero->summunVadid = false;
    hero->life = 2;
    hero->ddHurt(red.get(), 5);
    EXPECT_EQ(hero->state, State::Dead);
    EXPECT_EQ(hero->life, 0);
}

TEST_F(BrawlerTest, ContextActionOnlyOnceNoPirateRemains) {
    // The chest's trigger of the sample level (20, 7, 2 x 2), the hero facing it from the left.
    place(*hero, 19.6, 8.5, 6);
    auto box = mob("BBox", 30, 10);
    auto red = mob("BPirateRed", 34, 11);
    EXPECT_FALSE(hero->getAction().has_value());
    red->remove();
    auto a = hero->getAction();
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->text.isNull());
    hero->lock = true;
    EXPECT_FALSE(hero->getAction().has_value());
    hero->lock = false;
    hero->face(4);
    EXPECT_FALSE(hero->getAction().has_value());
}

TEST_F(BrawlerTest, CombosAndWaitCombo) {
    int resumed = 0;
    std::string got;
    auto waitFor = [&](const char* name) {
        hero->scriptSpecial(String("waitCombo"), rt::Value(String(name)), [&, name] {
            resumed++;
            got = name;
        });
    };
    // Without the flag, jump at the top gives the ordinary air kick.
    waitFor("helico");
    press(false, true);
    frames(1);
    release();
    until([&] { return std::abs(hero->zAcc) < 0.03; });
    hold(false, true);
    press(false, true);
    frames(1);
    EXPECT_EQ(hero->state, State::Jump);
    EXPECT_EQ(resumed, 0);
    release();
    until([&] { return hero->state == State::Stand; });
    // A second waitCombo replaces the first; the ordinary kick resumes "jump".
    waitFor("helico");
    waitFor("jump");
    press(false, true);
    frames(1);
    release();
    frames(2);
    until([&] { return hero->zAcc > -0.03; });
    hold(true, false);
    frames(1);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(got, "jump");
    release();
    until([&] { return hero->state == State::Stand; });
    // With the flag: the spinning kick, 0.6 s of hanging, then the same jump without a kick.
    flag("PirateHideout.comboJump");
    waitFor("helico");
    press(false, true);
    frames(1);
    release();
    until([&] { return std::abs(hero->zAcc) < 0.03; });
    double z = hero->sprite->get_z(), acc = hero->zAcc;
    press(false, true);
    frames(1);
    ASSERT_EQ(hero->state, State::ComboJump);
    EXPECT_EQ(resumed, 2);
    EXPECT_EQ(got, "helico");
    frames(30);
    EXPECT_DOUBLE_EQ(hero->sprite->get_z(), z);
    until([&] { return hero->state == State::Jump; }, 20);
    EXPECT_NEAR(hero->zAcc, acc + 0.9 * 0.02, 1e-12);  // restored, then one step of flight
    EXPECT_DOUBLE_EQ(hero->attackBounds->xMax - hero->attackBounds->xMin, 1);
    hold(true, true);
    frames(3);
    EXPECT_FALSE(hero->jumpAttack);
    release();
    // The rising punch out of a landing, not out of its own landing.
    flag("PirateHideout.comboPunch");
    waitFor("punch");
    until([&] { return hero->state == State::Land; });
    frames(1);
    press(false, true);
    frames(1);
    ASSERT_EQ(hero->state, State::ComboPunch);
    EXPECT_EQ(got, "punch");
    EXPECT_DOUBLE_EQ(hero->attackBounds->yMax, -0.19999999999999996);
    until([&] { return hero->state == State::Land; });
    EXPECT_FALSE(hero->allowCombo);
    frames(1);
    press(false, true);
    frames(1);
    EXPECT_NE(hero->state, State::ComboPunch);
}

TEST_F(BrawlerTest, VadidRollStrikesEachFighterOnceBoxesToo) {
    flag("PirateHideout.comboVadid");
    place(*hero, 10, 10, 6);
    EXPECT_TRUE(hero->canCharge());
    auto red = mob("BPirateRed", 13, 10);
    auto black = mob("BPirateBlack", 15, 10.2);
    auto box = mob("BBox", 17.5, 10);
    auto far = mob("BBox", 16, 12);  // out of the roll's depth band
    for (auto* m : {red.get(), black.get(), far.get()}) {
        m->life = 50;
        m->scriptLock = true;  // they stand still for the roll
    }
    hero->unlockSpecial(String("Vadid"), 0);
    EXPECT_TRUE(hero->hasVadid);
    EXPECT_TRUE(hero->summunVadid);
    hero->unlockSpecial(String("Vadid"), 0);  // already carried: nothing
    until([&] { return !hero->summunVadid; });
    EXPECT_EQ(hero->state, State::Stand);
    EXPECT_FALSE(hero->lock);
    for (auto* m : {red.get(), black.get(), far.get()}) m->scriptLock = false;
    red->set_state(MobState::Stand), black->set_state(MobState::Stand);
    press(true, false);
    frames(1);
    EXPECT_FALSE(hero->hasVadid);
    frames(150);
    EXPECT_EQ(red->life, 47);
    EXPECT_EQ(black->life, 47);
    EXPECT_EQ(far->life, 50);
    EXPECT_EQ(red->hitCount, 1);
    EXPECT_TRUE(box->isRemoved() || box->life == 0);
}

TEST_F(BrawlerTest, MonsterKnockDownsAndPushBack) {
    struct Row {
        int requiredHits;
        std::vector<bool> falls;
    };
    Row rows[] = {{3, {false, false, true, false, false, true}}, {0, {true, true, true}}};
    for (auto& r : rows) {
        auto m = mob("BPirateRed", 20, 10);
        m->life = 100;
        m->requiredHits = r.requiredHits;
        std::vector<bool> got;
        for (size_t i = 0; i < r.falls.size(); i++) {
            m->set_state(MobState::Stand);
            m->ddHurt(hero.get(), 1);
            got.push_back(m->state == MobState::Fall);
        }
        EXPECT_EQ(got, r.falls) << r.requiredHits;
        EXPECT_EQ(m->life, 100 - int(r.falls.size()));
        m->remove();
    }
    // 3 hits on 2 life kill at once.
    auto weak = mob("BPirateRed", 20, 10);
    weak->life = 2;
    weak->ddHurt(hero.get(), 3, 0, true);
    EXPECT_EQ(weak->state, MobState::Dead);
    weak->remove();
    // A knock-down's push-back under 0.15 is raised by 0.15: 0.1 slides as far as 0.25, 0.2 as 0.2.
    auto slide = [&](double push) {
        auto m = mob("BPirateRed", 30, 10);
        m->life = 100;
        place(*m, 30, 10, 4);
        m->ddHurt(hero.get(), 1, push, true);
        frames(40);
        double d = m->sprite->x - 30;
        m->remove();
        return d;
    };
    double a = slide(0.1), b = slide(0.2), c = slide(0.25);
    EXPECT_GT(a, 0);
    EXPECT_NEAR(a, c, 1e-9);
    EXPECT_NEAR(a / b, 0.25 / 0.2, 1e-9);
}

TEST_F(BrawlerTest, TheLaterWalkerGivesWay) {
    place(*hero, 30, 10, 6);
    auto first = mob("BPirateRed", 20, 10);
    auto second = mob("BPirateRed", 20.3, 10);
    frames(1);
    // The later one stood for that step (and walks again from the next): only the first moved.
    EXPECT_DOUBLE_EQ(second->sprite->x, 20.3);
    EXPECT_GT(first->sprite->x, 20);
}

TEST_F(BrawlerTest, BoxesBreakByHitsOrByAFallenFighter) {
    auto box = mob("BBox", 20.5, 10);
    EXPECT_DOUBLE_EQ(box->sprite->x, 20);
    EXPECT_EQ(box->life, 3);
    box->ddHurt(hero.get(), 1, 0.5, true);
    EXPECT_EQ(box->state, MobState::Hurt);
    frames(30);
    EXPECT_EQ(box->state, MobState::Stand);
    box->ddHurt(hero.get(), 2);
    EXPECT_TRUE(box->isRemoved());
    // A pirate knocked down into a full box breaks it; a walking one only bumps.
    auto box2 = mob("BBox", 24.5, 10);
    auto red = mob("BPirateRed", 25.8, 10);
    red->life = 50;
    place(*hero, 26.6, 10, 4);
    hero->scriptLock = true;
    place(*red, 25.8, 10, 4);
    red->set_state(MobState::Patrol);
    frames(10);
    EXPECT_FALSE(box2->isRemoved());
    // Struck from the right and knocked down, it slides left into the box.
    red->set_state(MobState::Stand);
    red->ddHurt(hero.get(), 1, 0.5, true);
    frames(30);
    EXPECT_TRUE(box2->isRemoved());
    // Broken by a pirate's blow, a box lets go of itself (its queue keeps no fading tint): nothing
    // of it is left once the blow's dust has settled and the test's handles are dropped.
    auto census = ent::removedEntityCensus();
    auto box3 = mob("BBox", 30.5, 10);
    box3->ddHurt(red.get(), 3);
    EXPECT_TRUE(box3->isRemoved());
    EXPECT_FALSE(box3->event->hasEvents());
    box = box2 = box3 = nullptr;
    frames(60);
    EXPECT_EQ(ent::removedEntityCensus()["ent.dd.Box"], census["ent.dd.Box"] - 2);
}

TEST_F(BrawlerTest, PiratesDistancesAndRhythms) {
    place(*hero, 10, 10, 6);
    hero->scriptLock = true;  // he stands still
    // Red stops 1.5 tiles away, Black 0.5.
    auto red = mob("BPirateRed", 16, 10);
    double nearest = 100;
    until([&] {
        nearest = std::min(nearest, red->sprite->x - 10);
        return red->state == MobState::Attack;
    }, 900);
    EXPECT_GE(nearest, 1.5 - 0.031);
    red->remove();
    auto black = mob("BPirateBlack", 10.5, 10.1);
    frames(1);
    EXPECT_EQ(black->state, MobState::Attack);
    // Black's delay shrinks with the chain: the third waits a third of the first.
    hxd::Math::seedRandom(7);
    auto b2ref = mob("BPirateBlack", 10.4, 10);
    auto* b2 = static_cast<ent::dd::PirateBlack*>(b2ref.get());
    b2->scriptLock = true;
    auto delayOf = [&](int count) {
        b2->attackCount = count - 1;
        hxd::Math::seedRandom(11);
        b2->set_state(MobState::Attack);
        int n = 0;
        while (!b2->attacking && n < 200) {
            b2->event->update(1);
            hxd::Timer::deltaT = 1.0 / 60;
            n++;
        }
        b2->set_state(MobState::Stand);
        return n;
    };
    int d1 = delayOf(1), d3 = delayOf(3);
    EXPECT_NEAR(d3, d1 / 3.0, 1.0);
    b2->remove();
    // The Girl strikes twice as hard and knocks down only while she has her chain.
    auto girl = mob("BPirateGirl", 14, 10);
    auto* g = static_cast<ent::dd::PirateGirl*>(girl.get());
    int base = g->attackValue / 2;
    EXPECT_TRUE(g->forceFall);
    EXPECT_EQ(g->requiredHits, 5);
    g->ddHurt(hero.get(), 1, 0, true);
    EXPECT_FALSE(g->hasChain);
    EXPECT_FALSE(g->forceFall);
    EXPECT_EQ(g->attackValue, base);
    girl->remove();
    // Big evades three single hits in four but never a jump kick or a combo.
    int evaded = 0, n = 400, heavy = 0;
    for (int i = 0; i < n; i++) {
        auto big = mob("BPirateBig", 14, 10);
        big->life = 100;
        big->ddHurt(hero.get(), 1);
        if (big->life == 100) evaded++;
        big->set_state(MobState::Stand);
        big->ddHurt(hero.get(), 2 + i % 2);
        if (big->life < 100 - 1) heavy++;
        big->remove();
    }
    EXPECT_NEAR(evaded / double(n), 0.75, 0.06);
    EXPECT_EQ(heavy, n);
}

TEST_F(BrawlerTest, BossSeriesStunEvadeAndSlam) {
    place(*hero, 30, 10, 6);
    hero->scriptLock = true;
    auto bossRef = mob("BPirateBoss", 32, 10);
    auto* boss = static_cast<ent::dd::PirateBoss*>(bossRef.get());
    boss->life = 1000;
    boss->scriptLock = true;
    place(*boss, 32, 10, 4);
    // Three strikes within 2 s knock it down; a fourth does not (2-hit strikes: no evade).
    std::vector<bool> falls;
    for (int i = 0; i < 4; i++) {
        boss->scriptLock = false;
        boss->set_state(MobState::Stand);
        boss->ddHurt(hero.get(), 2);
        falls.push_back(boss->state == MobState::Fall);
        frames(6);
    }
    EXPECT_EQ(falls, (std::vector<bool>{false, false, true, false}));
    // From behind: always stunned, even a single punch.
    frames(200);
    place(*hero, 33.5, 10, 4);
    boss->set_state(MobState::Stand);
    boss->face(4);
    boss->ddHurt(hero.get(), 1);
    EXPECT_EQ(boss->state, MobState::Stun);
    // Evade odds by difficulty: one in four at 0, one in three otherwise.
    place(*hero, 30, 10, 6);
    place(*boss, 32, 10, 4);
    for (int mode : {0, 1}) {
        Game::inst->state->gameMode = mode;
        int ev = 0, n = 600;
        for (int i = 0; i < n; i++) {
            boss->set_state(MobState::Stand);
            boss->face(4);
            int before = boss->life;
            boss->ddHurt(hero.get(), 1);
            if (boss->life == before) ev++;
        }
        EXPECT_NEAR(ev / double(n), mode == 0 ? 0.25 : 1 / 3.0, 0.05) << mode;
    }
    // The slam: attackValue × 1.7 truncated, before the hero's own damage rules.
    Game::inst->state->gameMode = 1;
    hero->scriptLock = false;
    boss->set_state(MobState::Patrol);
    place(*boss, 32, 10, 4);
    place(*hero, 31, 10, 6);
    hero->set_state(State::Stand);
    hero->invincible = 0;
    int life = hero->life;
    boss->scriptLock = true;
    boss->set_state(MobState::Charge);
    boss->catchHero();
    EXPECT_TRUE(hero->lock);
    bool done = until([&] { return !hero->lock; }, 600);
    EXPECT_TRUE(done);
    EXPECT_EQ(life - hero->life, int(std::trunc(boss->attackValue * 1.7)));
    EXPECT_EQ(hero->state, State::Fall);
}

// A pirate whose row attack is the top of the int range: its raised and doubled attack stay there,
// and its blow on the hard difficulty takes the hero's whole life (no conversion past the range).
TEST_F(BrawlerTest, HugeAttackFiguresStayInTheIntRange) {
    auto red = mob("BPirateRed", 12, 10);
    red->attackValue = INT32_MAX;
    int ends = 0;
    red->scriptSpecial(String("increaseDamage"), rt::Value(), [&] { ends++; });
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(red->attackValue, INT32_MAX);
    Game::inst->state->gameMode = 2;
    hero->set_state(State::Stand);
    hero->ddHurt(red.get(), red->attackValue);
    EXPECT_EQ(hero->life, 0);
    EXPECT_EQ(hero->state, State::Dead);
}

TEST_F(BrawlerTest, StarFlightAndBounce) {
    place(*hero, 30, 10, 6);
    // Through the hero's depth band at 0.3 or more it flies past and goes 20 tiles away.
    auto star = rt::create<ent::dd::Shuriken>(26, 10.3);
    star->face(6);
    star->sprite->set_z(0.5);
    until([&] { return star->isRemoved(); }, 400);
    EXPECT_TRUE(star->isRemoved());
    EXPECT_GT(star->sprite->x, 50);
    // The wall column at 24 does not stop it.
    auto through = rt::create<ent::dd::Shuriken>(22, 5);
    through->face(6);
    frames(30);
    EXPECT_GT(through->sprite->x, 25);
    through->remove();
    // Striking: 10 hits knocking down, then it slows, bounces and fades.
    Game::inst->state->gameMode = 1;
    int life = hero->life;
    auto hit = rt::create<ent::dd::Shuriken>(28, 10);
    hit->face(6);
    hit->sprite->set_z(0.5);
    until([&] { return hit->hitHero; }, 100);
    EXPECT_EQ(life - hero->life, 10);
    EXPECT_EQ(hero->state, State::Fall);
    double maxZ = 0;
    bool bounced = false;
    until([&] {
        double z = hit->sprite->get_z();
        if (z > maxZ) maxZ = z;
        if (hit->zAcc < 0) bounced = true;
        return hit->isRemoved();
    }, 600);
    EXPECT_TRUE(bounced);
    EXPECT_TRUE(hit->isRemoved());
}

TEST_F(BrawlerTest, ArrowPlaceByDirection) {
    struct Row {
        const char* dir;
        double x, y, ax, ay, rot, sx;
    };
    Row rows[] = {{"", 300 - 16 - 5, 5, 0, 0, 0, 1},
                  {"right", 300 - 16 - 5, 5, 0, 0, 0, 1},
                  {"down", 300 - 16 - 5, 200 - 37, 16, 0, M_PI / 2, 1},
                  {"left", 5, (200 - 32) >> 1, 16, 0, 0, -1},
                  {"up", 300 - 16 - 5, 5, 0, 16, -M_PI / 2, 1}};
    for (auto& r : rows) {
        auto p = ent::dd::NextIcon::placeOf(String(r.dir), 300, 200, 16);
        EXPECT_EQ(p.x, r.x) << r.dir;
        EXPECT_EQ(p.y, r.y) << r.dir;
        EXPECT_EQ(p.arrowX, r.ax) << r.dir;
        EXPECT_EQ(p.arrowY, r.ay) << r.dir;
        EXPECT_DOUBLE_EQ(p.rotation, r.rot) << r.dir;
        EXPECT_EQ(p.scaleX, r.sx) << r.dir;
    }
    // Shown: the hero is held, the arrow leaves after ten quarters of a second.
    hero->hasVadid = true;
    auto& hud = *Game::inst->ui->s2d;
    size_t shown = hud.children.size();
    rt::create<ent::dd::NextIcon>(rt::Value(String("left")));
    EXPECT_EQ(hud.children.size(), shown + 1);
    EXPECT_TRUE(hero->lock);
    EXPECT_FALSE(hero->hasVadid);
    frames(130);
    EXPECT_EQ(hud.children.size(), shown + 1);
    frames(10);
    EXPECT_EQ(hud.children.size(), shown);
    EXPECT_TRUE(hero->lock);
}

TEST_F(BrawlerTest, MissingMonsterRowFailsAndPlainMobStands) {
    try {
        mob("BNoSuchPirate", 10, 10);
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "Missing monster.BNoSuchPirate");
    }
    // A kind with a row but no class of its own is a plain monster, standing (drawn here with the
    // top-down frames of its kind: the brawler's catalogue has none for it).
    Game::inst->mode = Game::TopDown;
    auto m = mob("ZRat", 12, 10);
    Game::inst->mode = Game::Brawler;
    EXPECT_EQ(m->getClass()->name().utf8(), "ent.dd.Mob");
    EXPECT_EQ(m->state, MobState::Stand);
}

TEST_F(BrawlerTest, LiveObjectsBackAfterTheFightLeaves) {
    // The kill's pick-up is the rules service's, not the fight's: none is made here.
    auto savedDrop = logic::Logic::makeDrop;
    logic::Logic::makeDrop = [](const rt::Value&, double, double) {};
    size_t before = ent::Entity::liveCount();
    size_t events = Game::inst->event->updateList.size();
    {
        flag("PirateHideout.comboVadid");
        auto red = mob("BPirateRed", 13, 10);
        auto lee = mob("BPirateLee", 16, 10);
        rt::create<ent::dd::Shuriken>(14, 10)->face(6);
        red->ddHurt(hero.get(), 100);  // dying: the blink runs
        hero->unlockSpecial(String("Vadid"), 0);
        until([&] { return !hero->summunVadid; });
        press(true, false);
        frames(10);
        rt::create<ent::dd::NextIcon>(rt::Value(String("up")));
        frames(5);
    }
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
        if (e.get() != hero.get()) e->remove();
    ent::Entity::releaseRemoved();
    // The game leaves the level: the roll ends at once, the arrow in its own time.
    Game::inst->level = nullptr;
    for (int i = 0; i < 200; i++) Game::inst->event->update(1);
    Game::inst->level = level;
    logic::Logic::makeDrop = savedDrop;
    EXPECT_LE(Game::inst->event->updateList.size(), events);
    EXPECT_EQ(ent::Entity::liveCount(), before);
}

}  // namespace brawler_test
