// The top-down monster base, its factory and the first monsters headless: life × POWER once, one
// death, contact damage, hurt always taken, the chase's progress check; the factory's table, value
// conversions and fallback; the slime's split, the angry slime's alarm and fury, tiny slimes,
// rats and chickens; the projectile base's weapon copy and removal.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <set>
#include <string>

#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/z/MobFactory.h"
#include "ent/z/Projectile.h"
#include "ent/z/monsters/Rat.h"
#include "ent/z/monsters/Slime.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Sprite.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace zmob_test {

using ent::z::Mob;
using ent::z::MobState;
using zmobtest::ZMobTest;

namespace {

using zmobtest::make;

// The animations on the level's 2D root.
std::set<h2d::Sprite*> anims(Game& g) {
    std::set<h2d::Sprite*> out;
    for (int i = 0; i < g.level->root2d->numChildren(); i++)
        if (auto* a = dynamic_cast<h2d::Anim*>(g.level->root2d->getChildAt(i).get())) out.insert(a);
    return out;
}

int count(Game& g, const char* kind) {
    int n = 0;
    for (auto& f : g.fighters)
        if (f->kind.tag == ent::EntityKind::EMob && f->kind.name == rt::String(kind)) n++;
    return n;
}

}  // namespace

TEST_F(ZMobTest, LifeIsTheRowTimesPowerOnceAndDeathRunsOnce) {
    Game& g = open();
    logic::Logic::mobPower = 2;
    auto m = make("ZRat", 10.5, 10.5);
    EXPECT_EQ(m->life, 4);  // row life 2 × POWER 2
    EXPECT_EQ(m->stateKind(), MobState::Stand);
    EXPECT_FALSE(m->isBoss());
    EXPECT_TRUE(make("ZBoss", 12.5, 12.5)->isBoss());
    auto before = anims(g);
    m->die();
    m->die();
    m->set_state(MobState::Dead);
    // One effect (present era: a puff): one new animation, gone once it has played.
    auto after = anims(g);
    int fresh = 0;
    for (auto* a : after) fresh += before.count(a) ? 0 : 1;
    EXPECT_EQ(fresh, 1);
    for (int i = 0; i < 200; i++) {
        g.event->update(1);
        for (auto* a : anims(g)) static_cast<h2d::Anim*>(a)->advance(1.0 / 60);
    }
    EXPECT_EQ(anims(g).size(), after.size() - 1);
    EXPECT_TRUE(m->isRemoved());
    EXPECT_EQ(count(g, "ZRat"), 0);
}

TEST_F(ZMobTest, ContactDamageRules) {
    struct Case {
        const char* what;
        const char* kind;
        bool hidden, locked, far;
        bool hurts;
    };
    const Case cases[] = {
        {"touching", "ZRat", false, false, false, true},
        {"attack 0", "ZMeek", false, false, false, false},
        {"hidden", "ZRat", true, false, false, false},
        {"script-locked", "ZRat", false, true, false, false},
        {"apart", "ZRat", false, false, true, false},
    };
    for (auto& c : cases) {
        Game& g = open(5.5, 5.5);
        g.hero->life = 20;
        auto m = make(c.kind, c.far ? 9.5 : 5.7, 5.5);
        m->sprite->set_visible(!c.hidden);
        m->scriptLock = c.locked;
        m->update(1);
        EXPECT_EQ(g.hero->life < 20, c.hurts) << c.what;
        if (c.hurts) { EXPECT_TRUE(m->moveLock) << c.what; }  // held for 0.3 s
        m->remove();
    }
}

TEST_F(ZMobTest, EveryHurtIsTakenAndDamageTokensDoNotPush) {
    Game& g = open();
    auto m = make("ZGuard", 10.5, 10.5);  // a fighting guard: no patrol here
    m->scriptLock = false;
    m->life = 1000;  // the hero's blows kill in one
    double x0 = m->sprite->x;
    m->set_state(MobState::Stand);  // the same state: nothing
    EXPECT_EQ(m->stateKind(), MobState::Stand);
    auto w = Mob::weapon(1, 0, 0, 0.3);
    m->hurt(g.hero.get(), w);
    EXPECT_EQ(m->stateKind(), MobState::Hurt);
    int afterOne = m->life;
    EXPECT_LT(afterOne, 1000);
    m->isBlinking = false;
    m->hurt(g.hero.get(), w);  // a second hurt is a new state, taken again
    EXPECT_LT(m->life, afterOne);
    step(g, 1, 40);
    EXPECT_EQ(m->stateKind(), MobState::Stand);
    EXPECT_GT(m->sprite->x, x0);  // pushed away from the hero at (2.5, 2.5)
    // Damage without a place pushes with force 0; the knock-back's end still leads on.
    auto token = rt::create<ent::Damage>(1);
    m->isBlinking = false;
    double x1 = m->sprite->x, y1 = m->sprite->y;
    m->hurt(token.get(), w);
    step(g, 1, 2);
    EXPECT_DOUBLE_EQ(m->sprite->x, x1);
    EXPECT_DOUBLE_EQ(m->sprite->y, y1);
    EXPECT_EQ(m->stateKind(), MobState::Stand);
    // Killed by a blow: Dead once the push ends, removed.
    m->isBlinking = false;
    m->life = 1;
    m->hurt(g.hero.get(), w);
    EXPECT_EQ(m->stateKind(), MobState::Hurt);
    step(g, 1, 40);
    EXPECT_TRUE(m->isRemoved());
}

TEST_F(ZMobTest, ScriptLockStopsTimersAndContact) {
    Game& g = open(5.5, 5.5);
    g.hero->life = 20;
    auto m = make("ZRat", 5.6, 5.5);
    m->scriptLock = true;
    m->patrolTime = m->patrolSleep = m->attackDelay = 5;
    m->update(2);
    EXPECT_EQ(m->patrolTime, 5);
    EXPECT_EQ(m->patrolSleep, 5);
    EXPECT_EQ(m->attackDelay, 5);
    EXPECT_EQ(g.hero->life, 20);
}

TEST_F(ZMobTest, ChaseGivesUpAfterTenStepsWithoutProgress) {
    Game& g = open(15.5, 10.5);
    // A monster shut in a one-cell pocket: it turns and pushes, and never gets anywhere.
    for (int y = 4; y <= 6; y++)
        for (int x = 4; x <= 6; x++)
            if (x != 5 || y != 5) cell(g, x, y, "Full");
    auto m = make("ZRat", 5.5, 5.9);
    m->forceAggro = true;  // keeps a far target
    m->moveLock = false;
    m->cellTarget = rt::create<h2d::col::Point>(5.5, 8.9);
    for (int i = 0; i < 10; i++) m->updateAggro(1);  // settles against the wall
    m->cellTarget = rt::create<h2d::col::Point>(5.5, 8.9);
    for (int i = 1; i <= 9; i++) {
        m->updateAggro(1);
        ASSERT_TRUE(m->cellTarget) << "step " << i;
    }
    m->updateAggro(1);
    EXPECT_FALSE(m->cellTarget);
    EXPECT_EQ(m->saveCpt, 0);
    // A free chase keeps its target: it walks towards the point.
    auto free = make("ZRat", 12.5, 10.5);
    free->forceAggro = true;
    free->moveLock = false;
    free->cellTarget = rt::create<h2d::col::Point>(12.5, 14.5);
    free->savePos->set(12.5, 10.5);
    for (int i = 0; i < 10; i++) free->updateAggro(1);
    EXPECT_TRUE(free->cellTarget);
    EXPECT_NEAR(free->sprite->y, 10.5 + 10 * free->C.aggroSpeed, 1e-9);
}

TEST_F(ZMobTest, TuningByEra) {
    struct Case {
        int time;
        const char* kind;
        double speed, aggroSpeed, patrolTime;
    };
    const Case cases[] = {
        {0, "ZBoss", 0.05, 0.075, 180}, {1, "ZBoss", 0.08, 0.12, 270},
        {0, "ZGuard", 0.03, 0.03, 180}, {1, "ZGuard", 0.04, 0.04, 270},
        {0, "ZSlime", 0.015, 0.015, 180}, {1, "ZSlime", 0.02, 0.02, 270},
        {1, "ZSlime2", 0.02, 0.04, 270},  {0, "ZTinySlime", 0.01, 0.01, 180},
        {1, "ZTinySlime", 0.013, 0.013, 270}, {0, "ZRat", 0.03, 0.075, 180},
        {0, "ZChicken", 0.015, 0.075, 120}, {1, "ZChicken", 0.08, 0.12, 270},
    };
    for (auto& c : cases) {
        open(2.5, 2.5, c.time);
        auto m = make(c.kind, 10.5, 10.5);
        std::string what = std::string(c.kind) + " in time " + std::to_string(c.time);
        EXPECT_DOUBLE_EQ(m->C.speed, c.speed) << what;
        EXPECT_DOUBLE_EQ(m->speed, c.speed) << what;
        EXPECT_DOUBLE_EQ(m->C.aggroSpeed, c.aggroSpeed) << what;
        EXPECT_DOUBLE_EQ(m->C.patrolTime, c.patrolTime) << what;
        m->remove();
    }
}

TEST_F(ZMobTest, FactoryKeysConversionsAndFallback) {
    Game& g = open();
    auto& t = ent::z::MobFactory::table();
    EXPECT_EQ(t.size(), 95u);
    std::set<std::string> keys;
    for (auto& r : t) keys.insert(r.key);
    EXPECT_EQ(keys.size(), 95u);
    // The classes built so far, by key.
    struct Built {
        const char* key;
        const char* cls;
    };
    for (auto b : {Built{"ZSlime", "ent.z.monsters.Slime"}, Built{"ZSlime2", "ent.z.monsters.Slime2"},
                   Built{"ZTinySlime", "ent.z.monsters.TinySlime"}, Built{"ZRat", "ent.z.monsters.Rat"},
                   Built{"ZRatBomb", "ent.z.monsters.RatBomb"}, Built{"ZChicken", "ent.z.monsters.Chicken"}}) {
        auto m = make(b.key, 8.5, 8.5);
        ASSERT_TRUE(m) << b.key;
        EXPECT_EQ(m->getClass()->name().utf8(), b.cls);
        EXPECT_FALSE(m->scriptLock) << b.key;
        EXPECT_EQ(m->kindKey().utf8(), b.key);
        m->remove();
    }
    // Every row of the table names a class with a builder.
    for (auto& r : ent::z::MobFactory::table()) EXPECT_TRUE(ent::z::MobFactory::built(r)) << r.key;
    // A kind the table does not list: the generic monster, held.
    auto plain = make("ZBoss", 8.5, 8.5);
    EXPECT_EQ(plain->getClass(), &Mob::staticClass());
    EXPECT_TRUE(plain->scriptLock);
    EXPECT_EQ(plain->sprite->get_currentAnim().utf8(), "stand");
    // "ZGuardSleep" is a guard by its row.
    auto sleeper = make("ZGuardSleep", 9.5, 9.5);
    EXPECT_EQ(sleeper->kindKey().utf8(), "ZGuard");
    EXPECT_EQ(sleeper->getClass()->name().utf8(), "ent.z.monsters.GuardSleep");
    // A key without a row: the database's error, never a crash; the level loaders report it.
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    std::string error;
    try {
        make("zrat", 8.5, 8.5);
    } catch (rt::Error& e) {
        error = e.message().utf8();
    }
    auto none = Mob::createReported(rt::String("ZNobody"), 8.5, 8.5, rt::Value());
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(error, "Missing monster.zrat");
    EXPECT_FALSE(none);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "ZNobody: Missing monster.ZNobody");
    // A monster that cannot be made (no frames for its kind in the past era) leaves nothing behind.
    open(2.5, 2.5, 0);
    size_t entities = Game::inst->entities.size(), fighters = Game::inst->fighters.size();
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    EXPECT_FALSE(Mob::createReported(rt::String("ZNoFrames"), 8.5, 8.5, rt::Value()));
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(traces.size(), 2u);
    EXPECT_EQ(Game::inst->entities.size(), entities);
    EXPECT_EQ(Game::inst->fighters.size(), fighters);
    // Value conversions.
    using A = ent::z::MobFactory::Args;
    auto conv = [](A a, const rt::Value& v) { return ent::z::MobFactory::convert(a, v).toString().utf8(); };
    EXPECT_EQ(conv(A::Text, rt::Value(7)), "7");
    EXPECT_EQ(conv(A::Text, rt::Value()), "null");
    EXPECT_TRUE(ent::z::MobFactory::convert(A::Text, rt::Value(7)).isString());
    EXPECT_EQ(conv(A::Int, rt::Value(3)), "3");
    EXPECT_EQ(conv(A::Int, rt::Value(3.7)), "3");
    EXPECT_EQ(conv(A::Int, rt::Value()), "0");
    EXPECT_EQ(conv(A::Bool, rt::Value()), "false");
    EXPECT_EQ(conv(A::Bool, rt::Value(true)), "true");
    EXPECT_EQ(conv(A::OptBool, rt::Value()), "null");
    EXPECT_EQ(conv(A::OptBool, rt::Value(false)), "false");
    EXPECT_EQ(ent::z::MobFactory::find(rt::String("TKnight"))->args, A::Text);
    EXPECT_EQ(ent::z::MobFactory::find(rt::String("ZPlum"))->args, A::Int);
    EXPECT_EQ(ent::z::MobFactory::find(rt::String("ZReno"))->args, A::OptBool);
    EXPECT_EQ(ent::z::MobFactory::find(rt::String("ZChicken2"))->args, A::Bool);
    EXPECT_FALSE(ent::z::MobFactory::find(rt::String("zrat")));
    (void)g;
}

TEST_F(ZMobTest, SlimeSplitsIntoThreeTinySlimesThatSlideToAStop) {
    Game& g = open(2.5, 2.5);
    auto s = make<ent::z::monsters::Slime>("ZSlime", 15.5, 10.5);
    ASSERT_TRUE(s);
    s->die();
    std::vector<rt::Ref<ent::z::monsters::TinySlime>> tiny;
    for (auto& f : g.fighters)
        if (auto* t = dynamic_cast<ent::z::monsters::TinySlime*>(f.get())) tiny.push_back(rt::Ref<ent::z::monsters::TinySlime>(t));
    ASSERT_EQ(tiny.size(), 3u);
    for (auto& t : tiny) {
        EXPECT_EQ(t->stateKind(), MobState::Start);
        EXPECT_FALSE(t->canBeHit());  // sliding out
        EXPECT_FALSE(t->autoHeroCollide);
    }
    // Each slides along its own angle, slowing by 0.85 per frame unit, and stops.
    double prev[3] = {0, 0, 0};
    int frames = 0;
    for (; frames < 200; frames++) {
        bool sliding = false;
        for (auto& t : tiny) sliding |= t->stateKind() == MobState::Start;
        if (!sliding) break;
        step(g);
    }
    EXPECT_LT(frames, 60);
    for (size_t i = 0; i < 3; i++) {
        auto& t = tiny[i];
        EXPECT_NE(t->stateKind(), MobState::Start);
        EXPECT_TRUE(t->canBeHit());
        double d = t->getDistTo(nullptr, 15.5, 10.5);
        prev[i] = d;
        // Two slides of about 6 × 0.013 / (1 − 0.85) tile each at most.
        EXPECT_GT(d, 0.2);
        EXPECT_LT(d, 1.5);
    }
    // Spread out: about a third of a turn apart.
    double a0 = std::atan2(tiny[0]->sprite->y - 10.5, tiny[0]->sprite->x - 15.5);
    double a1 = std::atan2(tiny[1]->sprite->y - 10.5, tiny[1]->sprite->x - 15.5);
    double diff = std::abs(std::remainder(a1 - a0, 2 * M_PI));
    EXPECT_GT(diff, 2 * M_PI / 3 - 0.8);
    EXPECT_LT(diff, 2 * M_PI / 3 + 0.8 + 1e-9);
    (void)prev;
}

TEST_F(ZMobTest, SlimeKilledInAPocketGivesTinySlimesThatStopAgainstTheWalls) {
    Game& g = open(2.5, 2.5);
    // Walled in on every side: the slides end against the walls.
    for (int y = 9; y <= 11; y++)
        for (int x = 14; x <= 16; x++)
            if (x != 15 || y != 10) cell(g, x, y, "Full");
    auto s = make<ent::z::monsters::Slime>("ZSlime", 15.5, 10.9);
    s->die();
    step(g, 1, 60);
    int tiny = 0;
    for (auto& f : g.fighters)
        if (auto* t = dynamic_cast<ent::z::monsters::TinySlime*>(f.get())) {
            tiny++;
            EXPECT_NE(t->stateKind(), MobState::Start);
            EXPECT_LT(t->getDistTo(nullptr, 15.5, 10.9), 0.8);  // kept in the pocket
        }
    EXPECT_EQ(tiny, 3);
}

TEST_F(ZMobTest, AngrySlimesAlarmTheirKindWithinTwelveTilesAndIgnoreBlowsInFury) {
    Game& g = open(14.5, 8.5);  // in sight of b only
    using ent::z::monsters::Slime2;
    auto a = make<Slime2>("ZSlime2", 3.5, 3.5);
    auto b = make<Slime2>("ZSlime2", 14.5, 3.5);    // 11 from a
    auto c = make<Slime2>("ZSlime2", 24.5, 3.5);    // 10 from b, 21 from a: alarmed by b
    auto far = make<Slime2>("ZSlime2", 26.5, 15.5); // 12 or more from everyone
    auto plain = make("ZSlime", 4.5, 4.5);          // another kind
    ASSERT_TRUE(a && b && c && far);
    for (auto& s : {a, b, c, far}) s->life = 1000;  // the hero's blows kill in one
    a->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(a->stateKind(), MobState::Hurt);
    for (int i = 0; i < 60 && a->aggroTime == 0; i++) step(g);  // the push ends: fury
    EXPECT_GE(a->aggroTime, 80 - 1);
    EXPECT_GE(b->aggroTime, 80 - 1);
    EXPECT_GE(c->aggroTime, 80 - 1);
    EXPECT_EQ(far->aggroTime, 0);
    EXPECT_NE(plain->stateKind(), MobState::Aggro);
    step(g);
    EXPECT_EQ(b->stateKind(), MobState::Aggro);  // the hero in sight: it stays furious
    EXPECT_EQ(a->stateKind(), MobState::Patrol); // out of sight: the fury ends at its next update
    // Blows during the fury do nothing, nor extend it.
    int life = b->life;
    double left = b->aggroTime;
    b->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(b->life, life);
    EXPECT_EQ(b->aggroTime, left);
    EXPECT_EQ(b->stateKind(), MobState::Aggro);
    step(g, 1, 10);
    EXPECT_GT(b->furyColor, 0);
    double y0 = b->sprite->y;
    step(g, 1, 30);  // after its 20 frame units of wait it chases
    EXPECT_GT(b->sprite->y, y0);
    // The fury ends in a patrol.
    step(g, 1, 140);
    EXPECT_NE(b->stateKind(), MobState::Aggro);
}

TEST_F(ZMobTest, TinySlimesPushTheHeroAndNeverWound) {
    Game& g = open(10.5, 10.5);
    g.hero->life = 20;
    auto t = make<ent::z::monsters::TinySlime>("ZTinySlime", 10.6, 10.5);
    step(g, 1, 30);
    EXPECT_EQ(g.hero->life, 20);
    EXPECT_FALSE(g.hero->collide(t.get()));  // pushed apart
    // Its wound with no life left kills it without a push.
    t->isBlinking = false;
    t->life = 1;
    t->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_TRUE(t->isRemoved());
}

TEST_F(ZMobTest, RatsAndChickens) {
    Game& g = open(2.5, 2.5);
    auto r = make<ent::z::monsters::Rat>("ZRat", 10.5, 10.5);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->isRatBomb);
    EXPECT_TRUE(make<ent::z::monsters::Rat>("ZRatBomb", 11.5, 11.5)->isRatBomb);
    // Far from the hero a rat is put back in Stand every update.
    r->set_state(MobState::Patrol);
    g.hero->sprite->set_x(300);
    r->update(1);
    EXPECT_EQ(r->stateKind(), MobState::Stand);
    g.hero->sprite->set_x(2.5);
    // Striking a chicken changes nothing.
    auto ch = make<ent::z::monsters::Chicken>("ZChicken", 20.5, 10.5);
    int life = ch->life;
    ch->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(ch->life, life);
    EXPECT_EQ(ch->stateKind(), MobState::Stand);
    // Two flights in quick succession cackle once.
    ch->set_state(MobState::Flee);
    EXPECT_EQ(ch->timerCotCot, 180);
    EXPECT_DOUBLE_EQ(ch->speed, 3 * ch->C.speed);
    ch->update(10);
    ch->set_state(MobState::Flee);
    EXPECT_LT(ch->timerCotCot, 180);
}

TEST_F(ZMobTest, ProjectileCopiesItsOwnersWeaponAndClearsItsQueueOnRemoval) {
    Game& g = open();
    auto owner = make("ZRat", 10.5, 10.5);
    owner->W = Mob::weapon(2, 0, 0, 0.4);
    auto p = rt::create<ent::z::Projectile>(ent::ProjectileKind{}, rt::Ref<ent::Entity>(owner), 10.5, 10.5);
    ASSERT_TRUE(p->wstats);
    EXPECT_NE(p->wstats.get(), owner->W.get());
    owner->W->set(rt::String("pushback"), rt::Value(0.9));
    EXPECT_EQ(rt::getField(rt::Value(p->wstats), rt::String("pushback")).toFloat(), 0.4);
    EXPECT_DOUBLE_EQ(p->speed, 0.02);
    owner->weapons->push(rt::Value(p));
    // A sound queued for later never plays after an early removal, breakable or not.
    int ran = 0;
    p->event->wait(0.5, [&] { ran++; }, false);
    p->remove();
    step(g, 1, 60);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(owner->weapons->length(), 0);
    // An owner that is not a top-down fighter: no weapon record.
    auto npc = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Bob")), 4.5, 4.5);
    auto q = rt::create<ent::z::Projectile>(ent::ProjectileKind{}, npc, 5.5, 5.5);
    EXPECT_FALSE(q->wstats);
    q->remove();
    npc->remove();
}

}  // namespace zmob_test
