// The creature families headless: what the factory builds; how shells, mammoths, skeletons and
// blue flames answer each attacker; the creeper's and the mole's dashes, the creeper's one
// explosion and the buried mole; the spider's states and weapons; the zombies' wake chain and
// "doubletap"; the ghost's `canKill`; the eye plant's volleys and pauses; the bear's weapons; the
// island chickens' charges, landings, re-entry circle and swarm.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <set>
#include <string>

#include "ent/Damage.h"
#include "ent/z/MobFactory.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Bear.h"
#include "ent/z/monsters/Chargers.h"
#include "ent/z/monsters/Chicken2.h"
#include "ent/z/monsters/EyePlant.h"
#include "ent/z/monsters/Spider.h"
#include "ent/z/monsters/Spirits.h"
#include "ent/z/monsters/Undead.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Action.h"
#include "game/State.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace zcreatures_test {

using ent::z::Mob;
using ent::z::MobState;
using namespace ent::z::monsters;
using zmobtest::ZMobTest;

namespace {

using zmobtest::make;

// Adds a named anchor to the level's triggers, with a null second parameter. The width and height
// default to one cell; zones pass a larger rectangle. A creature that looks for an anchor while it
// is being built needs it in place first, so the tests call this before make.
void anchor(Game& g, const char* name, int x, int y, int w = 1, int h = 1) {
    std::vector<rt::Value> params{rt::Value(rt::String(name)), rt::Value()};
    g.level->triggers.push_back(
        rt::create<map::Trigger>(x, y, w, h, Action::info().createIndex(Action::Anchor, params)));
}

// Counts the live mobs of one factory key. A removed fighter can still be listed, so isRemoved is
// tested as well as the name, and the tag is compared first because the name is only of interest
// for a mob.
int count(Game& g, const char* kind) {
    int n = 0;
    for (auto& f : g.fighters)
        if (f->kind.tag == ent::EntityKind::EMob && f->kind.name == rt::String(kind) && !f->isRemoved()) n++;
    return n;
}

// Counts the live entities of class T or of a class derived from it, through dynamic_cast. It
// suits bombs and shots, which are told apart by class, where count goes by a mob's key.
template <class T>
int countEntities(Game& g) {
    int n = 0;
    for (auto& e : g.entities) n += dynamic_cast<T*>(e.get()) && !e->isRemoved() ? 1 : 0;
    return n;
}

// Steps the game as the frame loop does, the entities' animations included (their ends drive the
// attacks).
void run(Game& g, int times) {
    for (int k = 0; k < times; k++) {
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        // The loop walks a copy because an update may add or remove entities, which would disturb
        // iteration over the live list. The copied references also keep each entity alive until
        // the end of the step. An entity born during this step gets its first update in the next
        // one.
        std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
        for (auto& e : es) e->update(1);
        g.event->update(1);
        // Animations advance after the updates and events, and an entity removed earlier in the
        // same step is skipped, so the end of its animation can't trigger anything more.
        for (auto& e : es)
            if (e->sprite && e->sprite->anim && !e->isRemoved()) e->sprite->anim->advance(1.0 / 60);
    }
}

// Returned as a plain Entity so that powers, the hero and a mob can share one table of attackers.
rt::Ref<ent::Entity> power(const char* name) { return rt::create<ent::PowerDamage>(rt::String(name), 1); }

}  // namespace

TEST_F(ZMobTest, FactoryBuildsTheCreatureFamilies) {
    Game& g = open(2.5, 2.5);
    // ZChicken2 can't be built without this anchor; the end of the test clears the triggers to
    // show the error it then gives.
    anchor(g, "centerIsland", 14, 10);
    struct Built {
        const char* key;
        const char* cls;
    };
    // Each key is paired with its expected runtime class name. The two ectoplasms, the two eye
    // plants, and ZSpirit with ZWindSpiritIce share a class, so there the key alone decides the
    // variant.
    const Built built[] = {
        {"ZChicken2", "ent.z.monsters.Chicken2"}, {"ZSpider", "ent.z.monsters.Spider"},
        {"ZCreeper", "ent.z.monsters.Creeper"},   {"ZMole", "ent.z.monsters.Mole"},
        {"ZShell", "ent.z.monsters.Shell"},       {"ZMamut", "ent.z.monsters.Mamut"},
        {"ZBear", "ent.z.monsters.Bear"},         {"ZBearCol", "ent.z.monsters.BearCol"},
        {"ZSkeleton", "ent.z.monsters.Skeleton"}, {"ZZombie", "ent.z.monsters.Zombie"},
        {"ZEctoplasm", "ent.z.monsters.Ectoplasm"}, {"ZEctoplasmIce", "ent.z.monsters.Ectoplasm"},
        {"ZGhost", "ent.z.monsters.Ghost"},       {"ZSpirit", "ent.z.monsters.Spirit"},
        {"ZWindSpiritIce", "ent.z.monsters.Spirit"}, {"ZBlueFlame", "ent.z.monsters.BlueFlame"},
        {"ZEyePlant", "ent.z.monsters.EyePlant"}, {"ZEyePlantIce", "ent.z.monsters.EyePlant"},
        {"ZJumpingFish", "ent.z.monsters.JumpingFish"},
    };
    for (auto& b : built) {
        auto m = make(b.key, 8.5, 8.5);
        // Fatal, unlike the checks below it, because they dereference the mob.
        ASSERT_TRUE(m) << b.key;
        EXPECT_EQ(m->getClass()->name().utf8(), b.cls);
        EXPECT_FALSE(m->scriptLock) << b.key;
        // The result of find is dereferenced directly, so each key in the table must be known to
        // the factory.
        EXPECT_TRUE(ent::z::MobFactory::built(*ent::z::MobFactory::find(rt::String(b.key)))) << b.key;
        m->remove();
    }
    // Reported by the factory, never a crash, and nothing half-made left in the game: the totem
    // outside the futur era and an island chicken in a level without the island's centre.
    std::vector<std::string> traces;
    // The handler captures the local vector by reference, so it has to be taken off again before
    // the test returns. Both failed creations run while it is installed.
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    // Taken before the failed creations and compared after them: a mob that registered itself and
    // then failed would raise the count.
    size_t fighters = g.fighters.size();
    EXPECT_FALSE(Mob::createReported(rt::String("ZTotemWood"), 8.5, 8.5, rt::Value()));
    g.level->triggers.clear();
    EXPECT_FALSE(Mob::createReported(rt::String("ZChicken2"), 8.5, 8.5, rt::Value()));
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(g.fighters.size(), fighters);
    // Fatal because the next two lines index the vector.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], "ZTotemWood: TODO: set weapon WDefault");
    EXPECT_EQ(traces[1], "ZChicken2: Missing anchor centerIsland");
}

TEST_F(ZMobTest, ShellMammothSkeletonAndBlueFlameAnswersByAttacker) {
    Game& g = open(2.5, 2.5);
    // The breaker is a model of the 3D levels: made in the futur's era, then back to the present.
    g.state->currentTime = 2;
    auto breaker = make("ZBreaker", 20.5, 15.5);
    g.state->currentTime = 1;
    ASSERT_TRUE(breaker);
    struct Case {
        const char* who;
        rt::Ref<ent::Entity> attacker;
        bool shellFlips, mamutRuns, skeletonWounded;
    };
    // One row per attacker, with the expected answer of each creature. The breaker and the powers
    // are held as references here, so they outlive all the blows struck in the loop.
    const Case cases[] = {
        {"sword", rt::Ref<ent::Entity>(g.hero), true, false, false},
        {"Deza", power("Deza"), false, false, false},
        {"Vadid", power("Vadid"), true, true, true},
        {"Rariza", power("Rariza"), true, true, false},
        {"breaker", rt::Ref<ent::Entity>(breaker), true, false, true},
    };
    // The same weapon serves every blow, so differences between rows come from the attacker alone.
    auto w = Mob::weapon(1, 0, 0, 0.3);
    for (auto& c : cases) {
        auto shell = make<Shell>("ZShell", 10.5, 10.5);
        int life = shell->life;
        shell->hurt(c.attacker.get(), w);
        rt::String anim = shell->sprite->get_currentAnim();
        // Either of the two animations counts as the start of a flip.
        bool turning = anim == rt::String("UDToReverse") || anim == rt::String("LRToReverse");
        EXPECT_EQ(turning, c.shellFlips) << c.who;
        EXPECT_EQ(shell->life, life) << c.who << ": a shell on its feet loses nothing";
        if (turning) {
            shell->hurt(c.attacker.get(), w);  // immune while turning
            EXPECT_EQ(shell->life, life) << c.who;
            // The second blow neither shortens nor restarts anything visible: the countdown to
            // righting itself still stands at its full 200.
            EXPECT_EQ(shell->timerToReverseUp, 200);
        }
        shell->remove();

        auto mamut = make<Mamut>("ZMamut", 14.5, 10.5);
        life = mamut->life;
        mamut->hurt(c.attacker.get(), w);
        EXPECT_EQ(mamut->moving, c.mamutRuns) << c.who;
        EXPECT_EQ(mamut->life, life) << c.who;
        mamut->remove();

        auto sk = make<Skeleton>("ZSkeleton", 18.5, 10.5);
        // Starting from 30 makes the outcomes distinct: a wound leaves less than 30, while a
        // toggling blow leaves exactly 31.
        sk->life = 30;
        sk->set_state(MobState::Patrol);
        sk->hurt(c.attacker.get(), w);
        if (c.skeletonWounded) {
            EXPECT_LT(sk->life, 30) << c.who;
            EXPECT_EQ(sk->stateKind(), MobState::Hurt) << c.who;
        } else {
            EXPECT_EQ(sk->life, 31) << c.who << ": toggled, never wounded";
            EXPECT_EQ(sk->stateKind(), MobState::Sleep) << c.who;
            EXPECT_FALSE(sk->canBeHit()) << c.who << ": in pieces";
            // The pieces can't be hit, so the skeleton is put back on patrol before the second
            // blow. Life then goes 30, 31, 30: two toggling blows cancel out and no damage builds
            // up.
            sk->set_state(MobState::Patrol);
            sk->hurt(c.attacker.get(), w);
            EXPECT_EQ(sk->life, 30) << c.who;
        }
        sk->remove();

        auto flame = make<BlueFlame>("ZBlueFlame", 22.5, 10.5);
        double fx = flame->sprite->x;
        // Life alternates and never runs down: the three blows leave 2, 1 and 2. The same holds
        // for each attacker in the table, powers included.
        for (int i = 0; i < 3; i++) {
            flame->hurt(c.attacker.get(), w);
            EXPECT_EQ(flame->life, i % 2 == 0 ? 2 : 1) << c.who;
        }
        // The blows must not push the flame either, so its x is compared exactly with the value
        // read before them.
        EXPECT_EQ(flame->sprite->x, fx);
        EXPECT_FALSE(flame->isRemoved());
        flame->remove();
    }
    // What the ally powers are told before they strike.
    auto shell = make<Shell>("ZShell", 10.5, 10.5);
    auto mamut = make<Mamut>("ZMamut", 14.5, 10.5);
    // Expected answers: the shell blocks Deza and Vadid, the mammoth blocks Deza alone, and
    // neither blocks Rariza. This is a separate question from how hurt reacts: the shell still
    // flips for Vadid in the table above.
    for (const char* p : {"Deza", "Vadid", "Rariza"}) {
        EXPECT_EQ(shell->powerBlock(rt::String(p)), std::string(p) != "Rariza") << p;
        EXPECT_EQ(mamut->powerBlock(rt::String(p)), std::string(p) == "Deza") << p;
    }
    // A shell on its back is wounded and still rights itself after 200 steps.
    shell->life = 100;
    // The reversed state is set by hand, flag and countdown together, which avoids waiting for the
    // flip animation. The raised life keeps the blow from killing the shell.
    shell->isReverse = true;
    shell->timerToReverseUp = 200;
    int life = shell->life;
    shell->hurt(g.hero.get(), w);
    EXPECT_LT(shell->life, life);
    // Bounded at 201 updates so that a countdown that stalls fails the test instead of hanging it.
    // One more update follows, to let the righting animation begin once the countdown has run out.
    for (int i = 0; i < 201 && shell->timerToReverseUp > 0; i++) shell->update(1);
    shell->update(1);
    rt::String anim = shell->sprite->get_currentAnim();
    EXPECT_TRUE(anim == rt::String("reverseToUD") || anim == rt::String("reverseToLR")) << anim.utf8();
    shell->remove();
    mamut->remove();
    breaker->remove();
}

TEST_F(ZMobTest, MammothRunsUntilBlockedAndStopsOnAQuarterTile) {
    Game& g = open(10.5, 10.5);
    // A full column at x = 22 closes the way to the right, since the hero stands to the left of
    // the mammoth and it flees from him.
    for (int y = 0; y < 20; y++) cell(g, 22, y, "Full");
    // 15.3 is deliberately off the quarter grid: 15.3 * 4 = 61.2. A mammoth that stopped without
    // being aligned could therefore be caught by the checks at the end.
    auto m = make<Mamut>("ZMamut", 15.3, 10.5);
    m->hurt(power("Vadid").get(), Mob::weapon());
    EXPECT_TRUE(m->moving);
    m->hurt(power("Vadid").get(), Mob::weapon());  // running already: no restart
    step(g, 1, 60);  // 0.8 s, then the run
    EXPECT_EQ(m->stateKind(), MobState::Run);
    // The bound of 600 steps only guards against a run that never meets the wall; the loop
    // normally leaves on the step where moving falls.
    for (int i = 0; i < 600 && m->moving; i++) step(g, 1);
    EXPECT_FALSE(m->moving);
    EXPECT_EQ(m->stateKind(), MobState::Stand);
    EXPECT_GT(m->sprite->x, 18);  // away from the hero, to the wall
    // Four times a coordinate on a quarter tile is a whole number, so it equals its own floor:
    // 21.25 gives 85, while 21.3 would give 85.2.
    EXPECT_DOUBLE_EQ(m->sprite->x * 4, std::floor(m->sprite->x * 4));
    EXPECT_DOUBLE_EQ(m->sprite->y * 4, std::floor(m->sprite->y * 4));
    m->remove();
}

TEST_F(ZMobTest, CreeperAndMoleDashesStopBesideTheHerosRowOrColumn) {
    struct Case {
        const char* kind;
        double hx, hy;
        int dir;
    };
    // The creature starts at (10.5, 10.5) and dashes along the axis with the larger gap. For a
    // hero at (14.5, 11.5) the gaps are 4 and 1, so it faces 6, to the right. For (9.5, 4.5) they
    // are 1 and 6, so it faces 1, upwards; 4 is left and 9 is down.
    const Case cases[] = {
        {"ZCreeper", 14.5, 11.5, 6}, {"ZCreeper", 6.5, 9.8, 4}, {"ZCreeper", 11.5, 16.5, 9},
        {"ZCreeper", 9.5, 4.5, 1},   {"ZMole", 14.5, 11.5, 6},  {"ZMole", 10.2, 4.5, 1},
    };
    for (auto& c : cases) {
        std::string what = std::string(c.kind) + " dir " + std::to_string(c.dir);
        open(c.hx, c.hy);
        auto m = make(c.kind, 10.5, 10.5);
        // Contact with the hero is switched off so that only the dash itself can end the Aggro
        // state.
        m->autoHeroCollide = false;
        m->set_state(MobState::Aggro);
        EXPECT_EQ(m->sprite->dir, c.dir) << what;
        for (int i = 0; i < 400 && m->stateKind() == MobState::Aggro; i++) m->update(1);
        EXPECT_EQ(m->stateKind(), MobState::Patrol) << what;
        bool horizontal = c.dir == 4 || c.dir == 6;
        // The offset is measured along the line of the dash. A creature going right towards a hero
        // at x = 14.5 has to stop with its x between 14 and 15, whatever row it is on.
        double off = horizontal ? m->sprite->x - c.hx : m->sprite->y - c.hy;
        EXPECT_LT(std::abs(off), 0.5) << what;
        if (std::string(c.kind) == "ZCreeper") {
            // The loop above ends on the very update that leaves Aggro, so the timer is read
            // before any later update can change it, and the exact comparison holds. The cast
            // relies on the kind tested just before.
            EXPECT_DOUBLE_EQ(static_cast<Creeper*>(m.get())->currentTimeAggro, 0.5) << what << ": cool-down";
        }
        m->remove();
    }
}

TEST_F(ZMobTest, CreeperBlowsNeverWoundAndOneExplosionLeavesTheBomb) {
    Game& g = open(2.5, 2.5);
    auto c = make<Creeper>("ZCreeper", 10.5, 10.5);
    int life = c->life;
    c->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    // The second blow lands on a creeper that is already dying; it must neither cost life nor set
    // off a second explosion.
    c->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(c->life, life);
    EXPECT_TRUE(c->dying);
    EXPECT_EQ(c->stateKind(), MobState::Attack);
    int bombs = countEntities<ent::z::fx::CreeperBomb>(g);
    // Stops at the step of the removal. The local reference keeps the creeper readable after it
    // has left the game.
    for (int i = 0; i < 70 && !c->isRemoved(); i++) step(g, 1);
    EXPECT_TRUE(c->isRemoved());
    EXPECT_EQ(countEntities<ent::z::fx::CreeperBomb>(g), bombs + 1);
    for (auto& e : g.entities)
        if (dynamic_cast<ent::z::fx::CreeperBomb*>(e.get())) {
            // Made at (x, y - 0.7); a bomb sits 0.35 below the point it is made at.
            EXPECT_NEAR(e->sprite->x, 10.5, 1e-9);
            // With the creeper at y = 10.5 this comes to 10.5 - 0.7 + 0.35 = 10.15.
            EXPECT_NEAR(e->sprite->y, 10.5 - 0.7 + 0.35, 1e-9);
        }
    // The peak is kept over the next 70 steps, because a late second bomb could appear and vanish
    // again before a single count at the end.
    int most = 0;
    for (int i = 0; i < 70; i++) {
        step(g, 1);
        most = std::max(most, countEntities<ent::z::fx::CreeperBomb>(g));
    }
    EXPECT_LE(most, bombs + 1) << "one explosion only";
}

TEST_F(ZMobTest, BurrowedMoleCannotBeHitAndResurfacesWhereItDugWhenWalledIn) {
    Game& g = open(2.5, 2.5);
    auto m = make<Mole>("ZMole", 10.5, 10.5);
    // Walls all around within three cells: no spot to come up in.
    for (int x = 7; x <= 13; x++)
        for (int y = 7; y <= 13; y++)
            if (x != 10 || y != 10) cell(g, x, y, "Full");
    // Special is the buried state. It is entered directly, after the walls are placed, so the mole
    // has no walking to do first.
    m->set_state(MobState::Special);
    EXPECT_FALSE(m->canBeHit());
    int life = m->life;
    m->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(m->life, life);
    // Called by hand. Only the cell the mole stands in is left open, so the search finds nothing
    // and the position must be exactly the one where it dug.
    m->resurface();
    EXPECT_DOUBLE_EQ(m->sprite->x, 10.5);
    EXPECT_DOUBLE_EQ(m->sprite->y, 10.5);
    m->remove();
    // In the open with the hero near, it comes up somewhere it sees the hero.
    Game& g2 = open(12.5, 10.5);
    (void)g2;
    auto n = make<Mole>("ZMole", 10.5, 10.5);
    n->resurface();
    // The hero stands 2 tiles away at the start. The landing place varies, so only its distance to
    // him is bounded.
    EXPECT_LE(n->getDistTo(g2.hero.get()), 4);
    n->remove();
}

TEST_F(ZMobTest, SpiderStatesAndWeapons) {
    struct Case {
        int time;
        double range, pushback, speed;
    };
    // Both eras run the same checks. The past gives the longer reach, 6 against 3.5, while the
    // present gives the stronger push and the faster walk.
    for (auto c : {Case{0, 6, 0.16, 0.02}, Case{1, 3.5, 0.2, 0.026}}) {
        Game& g = open(2.5, 2.5, c.time);
        auto s = make<Spider>("ZSpider", 10.5, 10.5);
        EXPECT_FALSE(s->isCatacombs);
        // Reads a weapon field by name through the runtime, since the weapon is examined here as a
        // dynamic value.
        auto num = [&](const char* f) { return rt::getField(rt::Value(s->W), rt::String(f)).toFloat(); };
        EXPECT_DOUBLE_EQ(num("range"), c.range);
        EXPECT_DOUBLE_EQ(num("pushback"), c.pushback);
        EXPECT_DOUBLE_EQ(num("reload"), 100);
        EXPECT_DOUBLE_EQ(s->C.speed, c.speed);
        // The chase is a fifth faster than the walk: 0.024 in the past and 0.0312 in the present.
        EXPECT_DOUBLE_EQ(s->C.aggroSpeed, 1.2 * c.speed);
        // No hit during a hop; a wound sends it chasing.
        s->set_state(MobState::Jump);
        EXPECT_FALSE(s->canBeHit());
        // The next blow has to count: life is high enough to survive it, blinking is cleared, and
        // the spider leaves the hop, during which it can't be hit.
        s->life = 100;
        s->isBlinking = false;
        s->set_state(MobState::Stand);
        s->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
        g.hero->sprite->set_x(300);  // out of sight: the chase ends at once, after the push
        bool aggro = false;
        // The state is sampled after every step and the loop stops at the first Aggro. As the
        // chase is so short, a single look after 60 steps could miss it.
        for (int i = 0; i < 60 && !aggro; i++) {
            step(g, 1);
            aggro = s->stateKind() == MobState::Aggro;
        }
        EXPECT_TRUE(aggro);
        std::string error;
        // The spider has no WWeapon1, so the setter must throw. If it did not, error would stay
        // empty and the comparison below would fail.
        try {
            s->set_wkind(ent::WeaponKind::WWeapon1);
        } catch (rt::Error& e) {
            error = e.message().utf8();
        }
        EXPECT_EQ(error, "TODO: set weapon WWeapon1");
        s->remove();
    }
}

TEST_F(ZMobTest, SpiderSpitsAWebThatHurtsTheHero) {
    Game& g = open(10.5, 12.3, 0);
    g.hero->life = 20;
    auto s = make<Spider>("ZSpider", 10.5, 10.5);
    // With contact damage off, the hero's loss of life can be put down to the web. He stands 1.8
    // tiles below the spider, well within the range of 6.
    s->autoHeroCollide = false;
    s->set_state(MobState::Attack);
    int webs = 0;
    for (int i = 0; i < 900 && g.hero->life == 20; i++) {
        // run is used here instead of step because the attack moves on when its animations end.
        // The web count is kept as a peak, since the web may be gone by the step in which the hero
        // loses life.
        run(g, 1);
        webs = std::max(webs, countEntities<ent::z::projectiles::SpiderWeb>(g));
    }
    EXPECT_EQ(webs, 1);
    EXPECT_LT(g.hero->life, 20);
    s->remove();
}

TEST_F(ZMobTest, ZombieWakeChainAndDoubletap) {
    Game& g = open(2.5, 2.5);
    auto a = make<Zombie>("ZZombie", 10.5, 10.5);
    auto b = make<Zombie>("ZZombie", 13.5, 10.5);   // 3 tiles from a
    auto c = make<Zombie>("ZZombie", 10.5, 14.0);   // 3.5 tiles from a
    auto far = make<Zombie>("ZZombie", 17.5, 10.5); // 7 tiles from a, 4 from b
    anchor(g, "zone1", 20, 5, 4, 4);
    // Built after the anchor and inside its rectangle, which spans x from 20 to 24 and y from 5 to
    // 9. That makes this zombie start asleep, where the others start buried.
    auto zoned = make<Zombie>("ZZombie", 21.5, 6.5);
    EXPECT_EQ(zoned->stateKind(), MobState::Sleep);
    EXPECT_EQ(zoned->attackDist, 10);
    for (auto& z : {a, b, c, far}) {
        EXPECT_EQ(z->stateKind(), MobState::Start);
        EXPECT_FALSE(z->canBeHit());
    }
    // The hero steps next to a: a climbs out, then its buried neighbours one after the other.
    g.hero->sprite->set_x(10.5);
    g.hero->sprite->set_y(12.0);
    // Only this zombie is updated, so its own reaction to the hero 1.5 tiles below is seen before
    // any neighbour can answer.
    a->update(1);
    EXPECT_EQ(a->sprite->get_currentAnim().utf8(), "out");
    // Seeded with the first zombie, which is already out. The set then lets each of the others be
    // recorded once, although its animation lasts several steps.
    std::set<Zombie*> woke{a.get()};
    std::vector<Zombie*> order;
    for (int i = 0; i < 600; i++) {
        step(g, 1);
        for (auto& z : {b, c, far, zoned})
            if (!woke.count(z.get()) && z->sprite->get_currentAnim() == rt::String("out")) {
                woke.insert(z.get());
                order.push_back(z.get());
            }
    }
    EXPECT_TRUE(woke.count(b.get()));
    EXPECT_TRUE(woke.count(c.get()));
    // far is 4 tiles from b: woken by b's own call once b is out (it was still buried then).
    EXPECT_FALSE(woke.count(zoned.get())) << "a zone's zombie sleeps through the calls";
    EXPECT_EQ(zoned->stateKind(), MobState::Sleep);
    // Killing one records one step of "doubletap", even when its death comes twice.
    auto count = [&] {
        for (auto& e : g.state->ach)
            if (e.n == rt::String("doubletap")) return e.count;
        return 0;
    };
    int before = count();
    a->die();
    a->die();
    EXPECT_EQ(count(), before + 1);
    // The first zombie is left out because it has already died.
    for (auto& z : {b, c, far, zoned}) z->remove();
}

TEST_F(ZMobTest, ZombieTurnsAtMostEveryHalfSecondUnlessBeyondARightAngle) {
    Game& g = open(2.5, 2.5);
    (void)g;
    // Static because the clock below is a lambda without captures, which can still reach a static
    // local but not an ordinary one.
    static double now = 0;
    // The clock is shared by the whole class, so it is put back at the end; otherwise later tests
    // would run on frozen time.
    auto saved = Zombie::clock;
    Zombie::clock = [] { return now; };
    auto z = make<Zombie>("ZZombie", 10.5, 10.5);
    z->set_state(MobState::Patrol);
    struct Case {
        double t, dx, dy;
        int dir;  // the facing after the step
    };
    // The rows build on each other. The turn at 1.0 makes 1.2 too early for a right angle. The
    // half turn at 1.3 ignores the wait and restarts it, and 1.9 comes 0.6 s later, past the half
    // second.
    const Case cases[] = {
        {1.0, 0.05, 0, 6},    // a first turn
        {1.2, 0, 0.05, 6},    // a right angle too soon: kept
        {1.3, -0.05, 0, 4},   // half a turn: at once
        {1.9, 0, 0.05, 9},    // late enough
    };
    for (auto& c : cases) {
        now = c.t;
        // The move itself succeeds on every row, even on the one where the turn is refused: the
        // zombie then slides sideways with its old facing.
        EXPECT_TRUE(z->moveBy(c.dx, c.dy));
        z->update(0);  // the 2D facing follows the angle
        EXPECT_EQ(z->sprite->dir, c.dir) << c.t;
    }
    Zombie::clock = saved;
    z->remove();
}

TEST_F(ZMobTest, EctoplasmSleepsAfterAWoundWithoutStandingAndZeroStepsAreSafe) {
    Game& g = open(2.5, 2.5);
    auto e = make<Ectoplasm>("ZEctoplasm", 10.5, 10.5);
    EXPECT_EQ(e->stateKind(), MobState::Sleep);
    EXPECT_FALSE(e->canBeHit());
    // Two tiles to the right of the sleeper, near enough for one update to wake it.
    g.hero->sprite->set_x(12.5);
    g.hero->sprite->set_y(10.5);
    e->update(1);
    EXPECT_EQ(e->stateKind(), MobState::Start);
    EXPECT_EQ(e->nb, 1);
    e->set_state(MobState::Patrol);
    // Its target under it: no division by a zero length, no move.
    e->targetX = e->sprite->x;
    e->targetY = e->sprite->y;
    double x = e->sprite->x;
    // A zero-length step must report success and leave the position unchanged. The lambda names
    // Mob::move explicitly, so the base's move is used whatever the ectoplasm's class overrides.
    EXPECT_TRUE(stepTowards(e.get(), e->targetX, e->targetY, 0.02, 1, [](Mob* m, double dx, double dy) {
        return m->Mob::move(dx, dy);
    }));
    EXPECT_DOUBLE_EQ(e->sprite->x, x);
    EXPECT_FALSE(std::isnan(e->sprite->y));
    e->life = 100;
    e->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    std::set<int> seen;
    // Every state passed through is collected, because a brief visit to Stand would not show in
    // the final state. The hero stays near, so by the end the ectoplasm may have woken again;
    // Start is therefore accepted as well.
    for (int i = 0; i < 200; i++) {
        step(g, 1);
        seen.insert(e->stateKind());
    }
    EXPECT_FALSE(seen.count(MobState::Stand)) << "no return to Stand between the hurt and the sleep";
    EXPECT_TRUE(seen.count(MobState::Sleep) || e->stateKind() == MobState::Start);
    e->remove();
}

TEST_F(ZMobTest, GhostPassesWallsAndDiesOnlyOnceTheScriptAllows) {
    Game& g = open(20.5, 10.5);
    hxd::Timer::deltaT = 1.0 / 60;  // the ghost's own timers run on the frame clock
    // The wall fills the whole column at x = 15, so the ghost can reach x = 16.5 from 10.5 only by
    // crossing it.
    for (int y = 0; y < 20; y++) cell(g, 15, y, "Full");
    auto gh = make<Ghost>("ZGhost", 10.5, 10.5);
    for (int i = 0; i < 400 && gh->sprite->x < 16.5; i++) gh->update(1);
    EXPECT_GT(gh->sprite->x, 16.5) << "through the wall";
    EXPECT_GE(gh->sprite->get_z(), 0);
    EXPECT_LE(gh->sprite->get_z(), 0.5);
    // Without canKill: one point off, never a death, untouchable until 2 s and the hero 2 tiles off.
    gh->life = 1;
    gh->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(gh->life, 0);
    EXPECT_TRUE(gh->invincible);
    EXPECT_FALSE(gh->canBeHit());
    EXPECT_DOUBLE_EQ(gh->sprite->get_alpha(), 0.5);
    g.hero->sprite->set_x(gh->sprite->x);
    g.hero->sprite->set_y(gh->sprite->y);
    // The turn-round target and, on each pass below, both velocities are cleared to keep the ghost
    // from drifting away. The hero's x follows it as well, so the distance condition stays unmet
    // throughout.
    gh->turnAround = rt::Value();
    // 180 updates of 1/60 s make 3 s, more than the 2 s needed. Time alone must not end the
    // invincibility.
    for (int i = 0; i < 180; i++) {
        gh->xAcc = gh->yAcc = gh->xTacc = gh->yTacc = 0;
        g.hero->sprite->set_x(gh->sprite->x);
        gh->update(1);
    }
    EXPECT_TRUE(gh->invincible) << "the hero is still close";
    g.hero->sprite->set_x(gh->sprite->x + 5);
    // One update is enough: the time has already passed, and the hero is now 5 tiles off where 2
    // are required.
    gh->update(1);
    EXPECT_FALSE(gh->invincible);
    EXPECT_DOUBLE_EQ(gh->sprite->get_alpha(), 1);
    EXPECT_FALSE(gh->isRemoved());
    // The script's "canKill": the base's wound.
    bool done = false;
    // The completion callback is called before scriptSpecial returns, as the check right after it
    // requires.
    gh->scriptSpecial(rt::String("canKill"), rt::Value(true), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(gh->canKill);
    gh->life = 3;
    gh->isBlinking = false;
    gh->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
    EXPECT_EQ(gh->stateKind(), MobState::Hurt);
    EXPECT_LT(gh->life, 3);
    // The target velocity towards a hero right on its aim stays finite.
    gh->sprite->set_x(g.hero->sprite->x);
    gh->sprite->set_y(g.hero->sprite->y);
    gh->xAcc = gh->yAcc = 0;
    // Going through Stand makes the change to Patrol a real one, and the target velocity is then
    // checked without an update in between. The ghost sits exactly on the hero, so a direction
    // divided by its length would be 0 / 0.
    gh->set_state(MobState::Stand);
    gh->set_state(MobState::Patrol);
    EXPECT_FALSE(std::isnan(gh->xTacc));
    gh->remove();
}

TEST_F(ZMobTest, SpiritIsUntouchableWhileWindingUpAndTheIceSpiritThrowsIceTornadoes) {
    for (const char* kind : {"ZSpirit", "ZWindSpiritIce"}) {
        Game& g = open(12.5, 10.5, 0);
        auto s = make<Spirit>(kind, 10.5, 10.5);
        s->autoHeroCollide = false;
        s->set_state(MobState::Attack);
        EXPECT_DOUBLE_EQ(s->sprite->get_alpha(), 0.5);
        EXPECT_FALSE(s->canBeHit());
        // Holding a reference keeps the tornado readable for the kind check and the clean-up, even
        // if it is removed while the attack is still finishing.
        rt::Ref<ent::z::projectiles::Tornado> t;
        for (int i = 0; i < 600 && !t; i++) {
            run(g, 1);
            for (auto& e : g.entities)
                if (auto* p = dynamic_cast<ent::z::projectiles::Tornado*>(e.get())) t = rt::Ref(p);
        }
        ASSERT_TRUE(t) << kind;
        EXPECT_EQ(t->kind.projectile.tag, std::string(kind) == "ZSpirit" ? ent::ProjectileKind::PTornado
                                                                        : ent::ProjectileKind::PTornadoIce);
        // The attack goes on after the throw. The spirit has to return to Patrol by itself before
        // its alpha is expected back at 1.
        for (int i = 0; i < 600 && s->stateKind() == MobState::Attack; i++) run(g, 1);
        EXPECT_EQ(s->stateKind(), MobState::Patrol);
        run(g, 1);  // the sway ends on the next update
        EXPECT_DOUBLE_EQ(s->sprite->get_alpha(), 1);
        // The tornado may have ended by itself during these steps, so it is removed only if it is
        // still in the game.
        if (!t->isRemoved()) t->remove();
        s->remove();
    }
}

TEST_F(ZMobTest, EyePlantVolleysCrossThenXWithALongPauseEveryFourth) {
    Game& g = open(10.5, 13.5);
    auto p = make<EyePlant>("ZEyePlant", 10.5, 10.5);
    p->autoHeroCollide = false;
    // The two arguments are the volley and the bolt. Even volleys start at angle 0 and go by
    // quarter turns, so bolt 1 is at π/2; odd ones are shifted by π/4, which turns the cross into
    // an X.
    EXPECT_DOUBLE_EQ(EyePlant::volleyAngle(0, 1), M_PI / 2);
    EXPECT_DOUBLE_EQ(EyePlant::volleyAngle(1, 0), M_PI / 4);
    // Volleys over 10 s of the hero's presence, one update a tenth of a second.
    std::vector<double> at;
    int pattern = 0;
    // This matches the step passed below: 6 frames of 1/60 s are 0.1 s, so the frame clock and the
    // update argument agree.
    hxd::Timer::deltaT = 0.1;
    for (int i = 0; i < 100; i++) {
        p->update(6);
        // A change of firePattern marks a volley. Its time is taken at the end of the update,
        // hence i + 1.
        if (p->firePattern != pattern) {
            pattern = p->firePattern;
            at.push_back((i + 1) * 0.1);
        }
    }
    // Fatal because the five gaps below read the first six entries.
    ASSERT_GE(at.size(), 6u);
    const double gaps[] = {2, 1, 1, 1, 2};
    // The tolerance is one update of 0.1 s plus a little, since a volley can be noticed up to one
    // update late.
    for (size_t k = 0; k < 5; k++) EXPECT_NEAR(at[k + 1] - at[k], gaps[k], 0.11) << k;
    // The bolts: four per volley, the first a cross.
    std::set<long> angles;
    int bolts = 0;
    for (auto& e : g.entities)
        if (auto* b = dynamic_cast<ent::z::projectiles::EyeBolt*>(e.get())) {
            bolts++;
            // Angles are reduced to whole eighths of a turn: the cross gives even numbers and the
            // X odd ones, eight distinct values in all. Only the plant is updated in this test, so
            // the bolts remain in the list as they were fired.
            angles.insert(std::lround(b->ang / (M_PI / 4)));
        }
    EXPECT_GE(bolts, 8);
    EXPECT_EQ(angles.size(), 8u) << "a cross and an X";
    // The hero out of range: the countdown holds.
    g.hero->sprite->set_x(30);
    double fire = p->fire;
    // An update that would take 0.1 s off the countdown has to leave it exactly as it was.
    p->update(6);
    EXPECT_DOUBLE_EQ(p->fire, fire);
    // In a zone: asleep, unhittable, until the script wakes it; the ice plant's bolts are ice.
    anchor(g, "zoneA", 2, 2, 4, 4);
    // The anchor's rectangle runs from 2 to 6 on both axes, so this plant is born inside it. Its
    // reach is then 50.
    auto z = make<EyePlant>("ZEyePlantIce", 3.5, 3.5);
    EXPECT_EQ(z->stateKind(), MobState::Sleep);
    EXPECT_EQ(z->fireDist, 50);
    EXPECT_FALSE(z->canBeHit());
    // A null completion callback is accepted here.
    z->scriptSpecial(rt::String("wakeup"), rt::Value(), nullptr);
    EXPECT_EQ(z->stateKind(), MobState::Stand);
    z->volley(0);
    int ice = 0;
    // Only ice bolts are counted, so the ordinary ones left by the first plant don't disturb the
    // total of four from this single volley.
    for (auto& e : g.entities)
        if (e->isKind(ent::EntityKind::EProjectile) && e->kind.projectile.tag == ent::ProjectileKind::PEyeBoltIce) ice++;
    EXPECT_EQ(ice, 4);
    p->remove();
    z->remove();
}

TEST_F(ZMobTest, BearWeaponsByEraAndTheFan) {
    using ent::WeaponKind;
    struct Case {
        WeaponKind k;
        ent::RestrictTime era;
        double range, pushback, lateness;
    };
    // Range and pushback grow from era to era for both weapons. In each era the second weapon
    // reaches further and pushes harder than the first, but has a lateness of 0.2.
    const Case cases[] = {
        {WeaponKind::WWeapon1, ent::RestrictTime::Past, 1.1, 0.16, 0},
        {WeaponKind::WWeapon1, ent::RestrictTime::Present, 1.3, 0.2, 0},
        {WeaponKind::WWeapon1, ent::RestrictTime::Futur, 1.8, 0.25, 0},
        {WeaponKind::WWeapon2, ent::RestrictTime::Past, 1.3, 0.25, 0.2},
        {WeaponKind::WWeapon2, ent::RestrictTime::Present, 1.7, 0.3, 0.2},
        {WeaponKind::WWeapon2, ent::RestrictTime::Futur, 2.0, 0.35, 0.2},
    };
    for (auto& c : cases) {
        auto w = Bear::weaponOf(c.k, c.era);
        auto num = [&](const char* f) { return rt::getField(rt::Value(w), rt::String(f)).toFloat(); };
        EXPECT_DOUBLE_EQ(num("range"), c.range);
        EXPECT_DOUBLE_EQ(num("pushback"), c.pushback);
        EXPECT_DOUBLE_EQ(num("lateness"), c.lateness);
        EXPECT_DOUBLE_EQ(num("reload"), 100);
    }
    std::string error;
    try {
        // The sword isn't one of the bear's weapons, so the lookup must throw; an empty error
        // would fail the comparison below.
        Bear::weaponOf(WeaponKind::WSword, ent::RestrictTime::Past);
    } catch (rt::Error& e) {
        error = e.message().utf8();
    }
    EXPECT_EQ(error, "TODO: set weapon WSword");
    // Point 0 of every ray is the bear itself, 0.3 up; the fan spans 3 π/16 each side.
    double px, py;
    // Every ray starts at the same place: for a bear at (5, 5) that is (5, 4.7), whatever the
    // ray's number.
    for (int v = 0; v < Bear::RAYS; v++) {
        Bear::fanPoint(5, 5, 0, 2, v, 0, px, py);
        EXPECT_DOUBLE_EQ(px, 5);
        EXPECT_DOUBLE_EQ(py, 4.7);
    }
    Bear::fanPoint(5, 5, 0, 2, 6, 4, px, py);
    // The angle is taken from the raised origin (5, 4.7). Measured from the bear's own y it would
    // come out wrong, since every point of the fan is 0.3 higher.
    EXPECT_NEAR(std::atan2(py - 4.7, px - 5), 3 * M_PI / 16, 1e-12);
    // Entering the chase: stamina 1 at once, then it climbs a tenth of the gap per update.
    Game& g = open(2.5, 2.5);
    (void)g;
    auto b = make<Bear>("ZBear", 10.5, 10.5);
    b->set_state(MobState::Aggro);
    EXPECT_EQ(b->stamina, 1);
    EXPECT_EQ(b->staminaRef, 2);
    b->scriptLock = true;
    // The gap is 2 - 1, so one update adds 0.1. The step of 5 doesn't enter into it: a climb
    // scaled by the step would give 1.5. The chase speed follows at once, as walking speed times
    // stamina.
    b->update(5);
    EXPECT_NEAR(b->stamina, 1.1, 1e-12);
    EXPECT_NEAR(b->C.aggroSpeed, b->C.speed * 1.1, 1e-12);
    b->remove();
}

TEST_F(ZMobTest, BearClawReachesTheHeroAlongItsFan) {
    Game& g = open(11.5, 10.8, 0);
    g.hero->life = 20;
    auto b = make<Bear>("ZBear", 10.5, 10.5);
    b->autoHeroCollide = false;
    b->attack(rt::String("claw"));
    // The field is assigned directly, without set_state, so the claw started on the line above
    // isn't affected by what entering Attack through the setter would do.
    b->state = MobState(MobState::Attack);
    for (int i = 0; i < 600 && g.hero->life == 20; i++) run(g, 1);
    EXPECT_LT(g.hero->life, 20);
    b->remove();
}

TEST_F(ZMobTest, IslandChickensChargeLandAndReturnToTheCircle) {
    Game& g = open(10.5, 10.5);
    auto& lv = heights(g);
    // Both tables need one entry per cell of the level, all without collision here. The height is
    // written with its class because on this level the plain name is the ground-height function
    // set below.
    lv.collideTag = rt::create<map::CollideTags>(lv.width * lv.map::Level::height, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(lv.width * lv.map::Level::height, map::CollideKind::No);
    anchor(g, "centerIsland", 12, 10);
    anchor(g, "dontLandHere", 3, 3, 3, 3);
    // Water (another height) right of x = 20.
    lv.height = [](double x, double) { return x >= 20 ? -1.0 : 0.0; };
    // The true parameter makes a calm chicken, which stands; without it the chicken is angry and
    // starts in Charge. Both need the anchors placed above.
    auto calm = make<Chicken2>("ZChicken2", 8.5, 8.5, rt::Value(true));
    EXPECT_FALSE(calm->isAngry);
    EXPECT_EQ(calm->stateKind(), MobState::Stand);
    auto c = make<Chicken2>("ZChicken2", 8.5, 8.5);
    EXPECT_TRUE(c->isAngry);
    EXPECT_EQ(c->stateKind(), MobState::Charge);
    // Born on the circle of radius 50 around the fixed point.
    EXPECT_NEAR(std::hypot(c->sprite->x - 49.5, c->sprite->y - 69.5), 50, 1e-9);
    struct Case {
        const char* what;
        double x, y, rot;
        bool stops;
    };
    const Case cases[] = {
        {"over the hero's ground, heading to water", 19.5, 10.5, 0, true},
        {"over water, heading to the hero's ground", 22.5, 10.5, M_PI, false},
        {"over the hero's ground, staying on it", 10.5, 12.5, M_PI, false},
    };
    // The first row stops the chicken, so each pass puts it back into Charge before placing it.
    // The target rotation is set equal to the rotation, so that it keeps its heading during the
    // single step.
    for (auto& cs : cases) {
        c->set_state(MobState::Charge);
        c->sprite->set_x(cs.x);
        c->sprite->set_y(cs.y);
        c->set_rotation(cs.rot);
        c->targetRotation = cs.rot;
        double x0 = c->sprite->x;
        // A charge ends only when it is about to leave ground at the hero's height. From x = 19.5
        // the shore at 20 is half a tile ahead, so it stops; from the water, or along level
        // ground, it keeps flying.
        c->updatePos(1);
        EXPECT_EQ(c->stateKind() == MobState::Stand, cs.stops) << cs.what;
        if (!cs.stops) { EXPECT_NE(c->sprite->x, x0) << cs.what; }
    }
    // Landing: on the hero's ground, never in "dontLandHere".
    c->sprite->set_x(4.5);
    c->sprite->set_y(4.5);
    EXPECT_FALSE(c->canLand());
    // Only x changes, and the same row lies outside the 3 to 6 rectangle of "dontLandHere". At x =
    // 25.5 the ground is at -1 while the hero's is at 0, so landing is refused there as well.
    c->sprite->set_x(9.5);
    EXPECT_TRUE(c->canLand());
    c->sprite->set_x(25.5);
    EXPECT_FALSE(c->canLand());
    // Straying 50 tiles from "centerIsland": back on the circle around the fixed point.
    c->set_state(MobState::Charge);
    // The anchor's cell (12, 10) has its middle at (12.5, 10.5), so the chicken is 49.9 tiles out
    // and heading right. One step takes it past 50 and triggers the re-entry.
    c->sprite->set_x(12.5 + 49.9);
    c->sprite->set_y(10.5);
    c->set_rotation(0);
    c->updatePos(1);
    EXPECT_NEAR(std::hypot(c->sprite->x - 49.5, c->sprite->y - 69.5), 50, 1e-9);
    // Calm chickens never wound; angry ones only while charging.
    g.hero->life = 20;
    calm->sprite->set_x(g.hero->sprite->x);
    calm->sprite->set_y(g.hero->sprite->y);
    EXPECT_FALSE(calm->heroCollide());
    EXPECT_EQ(g.hero->life, 20);
    // The swarm: 10 now and 8 after 5 s, the completion at once.
    int before = count(g, "ZChicken2");
    bool done = false;
    calm->scriptSpecial(rt::String("beginSpawn"), rt::Value(), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(count(g, "ZChicken2"), before + 10);
    // 290 steps are about 4.83 s, just short of the second wave. The next 20 bring the total to
    // about 5.17 s, which adds the 8 to the first 10.
    step(g, 1, 290);
    EXPECT_EQ(count(g, "ZChicken2"), before + 10);
    step(g, 1, 20);
    EXPECT_EQ(count(g, "ZChicken2"), before + 18);
}

}  // namespace zcreatures_test
