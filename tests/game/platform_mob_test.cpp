// The platform monster base and its factory, and the platform scenery, headless on levels drawn as
// character maps: the factory's table, life by the power factor, the off-screen refusal and the
// crushes that reach past it, pikes, lifts and their riders, falling rocks, stalactites, crates,
// rocks, the giant block, doors, sewer gates and fans.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ent/Damage.h"
#include "ent/Drop.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/MobFactory.h"
#include "ent/p/fx/HybridLaser.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/objects/Props.h"
#include "ent/p/projectiles/HybridShots.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/PlatformLevel.h"
#include "map/Trigger.h"
#include "rt/Array.h"
#include "script_cut.h"

namespace platform_mob_test {

using ent::p::Hero;
using ent::p::Mob;
using ent::p::MobFactory;
using ent::p::MobState;
using map::CollideKind;
namespace obj = ent::p::objects;

// Every key of the factory with a row of the monster sheet; "PBoss" is a boss row.
std::string platformRows() {
    std::string rows;
    for (auto& r : MobFactory::table())
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + r.key + "\",\"name\":\"" + r.key +
                "\",\"life\":4,\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":0},";
    // The flying final boss's parts and amoeba, which its class makes without the factory.
    for (const char* k : {"SArmorCorpse", "SArmorHead", "SArmorChest", "SArmorMouth", "SHybridAmibe"})
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + k +
                "\",\"name\":\"" + k + "\",\"life\":4,\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":0},";
    rows += "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"PBoss\",\"name\":\"PBoss\",\"life\":50,\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":2},";
    return rows;
}

class PlatformMobTest : public entitytest::EntityTest {
protected:
    void SetUp() override {
        entitytest::EntityTest::SetUp();
        hxd::fmt::pak::Writer w;
        for (const char* p : {"sfxBank/fight/hit2.wav", "sfxBank/mobs/default_death.wav", "sfxBank/break_box.wav",
                              "sfxBank/break_rock.wav", "sfxBank/runner_door.wav", "sfxBank/mobs/rock_fall_impact.wav",
                              "sfxBank/mobs/rockbig_fall_impact.wav"})
            w.add(p, gametest::wavBytes());
        // The eye-bat bolt cuts its sparks from its sheet.
        auto px = hxd::Pixels::alloc(64, 32, hxd::PixelFormat::RGBA);
        std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(200));
        std::string png = root + "/eyebat.png";
        h3d::impl::FrameCapture::writePng(*px, png);
        std::ifstream in(png, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        w.add("platform/present/fx/eyebatBolt.png", bytes);
        w.add("past/fx/hybridLaser.png", bytes);
        std::string extra = root + "/platform_mob.pak";
        w.writeFile(extra);
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
    }
    Game& begin() {
        Game& g = start("PWalls", 0);
        std::string t = entityData();
        size_t at = t.find("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\"");
        EXPECT_NE(at, std::string::npos);
        t.insert(at, platformRows());
        Data::load(rt::String(t));
        logic::Logic::mobPower = 1;
        return g;
    }
    void TearDown() override {
        logic::Logic::mobPower = 1;
        GameProps::resetProps();
        entitytest::EntityTest::TearDown();
    }
};

// '#' Full, '.' No, '^' Pike, 'K' Kill, 'L' Lift.
map::PlatformLevel& draw(Game& g, const std::vector<std::string>& rows) {
    auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
    l.height = int32_t(rows.size());
    l.width = int32_t(rows[0].size());
    l.collideTag = rt::create<map::CollideTags>(l.width * l.height, CollideKind::No);
    l.extraCollide = rt::create<map::CollideTags>(l.width * l.height, CollideKind::No);
    for (int y = 0; y < l.height; y++)
        for (int x = 0; x < l.width; x++) {
            CollideKind k = CollideKind::No;
            switch (rows[size_t(y)][size_t(x)]) {
                case '#': k = CollideKind::Full; break;
                case '^': k = CollideKind::Pike; break;
                case 'K': k = CollideKind::Kill; break;
                case 'L': k = CollideKind::Lift; break;
                default: break;
            }
            l.collideTag->set(x + y * l.width, k);
        }
    l.triggers.clear();
    for (auto& x : l.lift)
        if (x) x->remove();
    l.lift.clear();
    return l;
}

Hero& hero(Game& g, double x, double y) {
    if (g.hero) g.hero->remove();
    auto h = rt::create<Hero>(x, y);
    g.hero = h, g.heroApi = h.get();
    return *h;
}

void camera(Game& g, double x, double y) {
    g.scroll->x = x;
    g.scroll->y = y;
}

const std::vector<std::string> ROOM = {
    "##############################",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "#............................#",
    "##############################",
};

const char* className(const rt::Object& o) {
    static std::string s;
    s = o.getClass()->name().utf8();
    return s.c_str();
}

TEST_F(PlatformMobTest, FactoryKeysClassesConversionsAndUnknownKeys) {
    Game& g = begin();
    draw(g, ROOM);
    hero(g, 25.5, 8.999);
    camera(g, 15, 5);
    // Every key makes an object of its own row's class: the table names no class without a builder.
    for (auto& r : MobFactory::table()) {
        if (std::string(r.args == MobFactory::Args::Owner ? "owner" : "") == "owner") continue;
        auto m = Mob::create(rt::String(r.key), rt::Value(), 5.5, 8.999);
        ASSERT_TRUE(m) << r.key;
        EXPECT_EQ(m->kindKey(), rt::String(r.key));
        EXPECT_TRUE(MobFactory::built(r)) << r.key;
        EXPECT_STREQ(className(*m), r.cls) << r.key;
        m->remove();
    }
    EXPECT_TRUE(MobFactory::built(*MobFactory::find(rt::String("PBox"))));
    EXPECT_TRUE(MobFactory::built(*MobFactory::find(rt::String("PCherry"))));
    // Keys compare whole and exactly.
    EXPECT_STREQ(MobFactory::find(rt::String("PBat2"))->key, "PBat2");
    for (const char* k : {"PBat3", "PBa", "pbat", "", "ZRat", "Bat"})
        EXPECT_FALSE(Mob::create(rt::String(k), rt::Value(), 5.5, 8.999)) << k;
    EXPECT_FALSE(Mob::create(rt::String(), rt::Value(), 5.5, 8.999));
    // Value conversions.
    using A = MobFactory::Args;
    auto rec = rt::create<rt::Anon>();
    struct Case {
        A a;
        rt::Value in, out;
        const char* what;
    } cases[] = {
        {A::Bool, rt::Value(true), rt::Value(true), "bool"},
        {A::Bool, rt::Value(), rt::Value(false), "nothing as bool"},
        {A::Int, rt::Value(3.7), rt::Value(3), "integer"},
        {A::Int, rt::Value(), rt::Value(0), "nothing as integer"},
        {A::Text, rt::Value(rt::String("invincible")), rt::Value(rt::String("invincible")), "text"},
        {A::Text, rt::Value(), rt::Value(), "nothing stays nothing"},
        {A::Record, rt::Value(rec), rt::Value(rec), "record"},
        {A::Value, rt::Value(7), rt::Value(7), "unchanged"},
        {A::Kind, rt::Value(7), rt::Value(), "kind only"},
    };
    for (auto& c : cases) EXPECT_TRUE(MobFactory::convert(c.a, c.in) == c.out) << c.what;
    auto t = MobFactory::convert(A::Text, rt::Value(12));
    EXPECT_TRUE(t.isString());
    // The flagged crate and the invincible rock receive their converted values.
    auto rock = Mob::create(rt::String("PRock"), rt::Value(rt::String("invincible")), 5.5, 8.999).cast<obj::Rock>();
    ASSERT_TRUE(rock);
    EXPECT_TRUE(rock->invincible);
    // A monster of a kind the sheet lacks fails.
    EXPECT_ANY_THROW(rt::create<Mob>(rt::String("PNowhere"), 3.5, 8.999));
}

TEST_F(PlatformMobTest, LifeByPowerSquaredBossBarAndState) {
    Game& g = begin();
    draw(g, ROOM);
    hero(g, 25.5, 8.999);
    struct Case {
        int power, life;
    } cases[] = {{1, 4}, {2, 16}, {3, 36}};
    for (auto& c : cases) {
        logic::Logic::mobPower = c.power;
        auto m = Mob::create(rt::String("PRat"), rt::Value(), 5.5, 8.999);
        EXPECT_EQ(m->life, c.life) << c.power;
        EXPECT_EQ(m->state, MobState::Stand);
        EXPECT_NEAR(m->targetRotation, M_PI, 1e-12);
        EXPECT_FALSE(m->isBoss());
        m->remove();
    }
    logic::Logic::mobPower = 1;
    auto boss = rt::create<Mob>(rt::String("PBoss"), 5.5, 8.999);
    EXPECT_TRUE(boss->isBoss());
    EXPECT_EQ(boss->distCoeff, 1.0);
}

TEST_F(PlatformMobTest, OffScreenRefusalFinalBossAndCrushTokens) {
    Game& g = begin();
    auto& l = draw(g, ROOM);
    hero(g, 25.5, 8.999);
    camera(g, 5, 5);
    auto far = Mob::create(rt::String("PRat"), rt::Value(), 28.5, 8.999);
    far->hasGravity = false;
    ASSERT_FALSE(far->intoScreen());
    auto hit = rt::create<ent::Damage>(1, 28, 8);
    far->hurt(g.hero.get(), Mob::pushWeapon(0));
    EXPECT_EQ(far->life, 4);
    EXPECT_FALSE(far->touchedByHero);
    EXPECT_FALSE(far->isBlinking);
    // The crush token of a "Kill" cell or a lift reaches it all the same.
    auto crush = rt::create<ent::Damage>(10000, 28, 8);
    far->hurt(crush.get(), Mob::pushWeapon(0));
    EXPECT_TRUE(far->isRemoved());
    // In the final boss's level every hit counts.
    auto e = rt::create<rt::Anon>();
    e->set(rt::String("id"), rt::Value(rt::String("SFinalBoss")));
    e->set(rt::String("kind"), rt::Value(1));
    l.entry = rt::Value(e);
    auto far2 = Mob::create(rt::String("PRat"), rt::Value(), 28.5, 8.999);
    far2->hurt(g.hero.get(), Mob::pushWeapon(0));
    EXPECT_LT(far2->life, 4);
    EXPECT_TRUE(far2->touchedByHero);
}

TEST_F(PlatformMobTest, PikeKillsWithLifeLeftAndDeathIsOnce) {
    Game& g = begin();
    draw(g, {
                 "##########",
                 "#........#",
                 "#........#",
                 "#........#",
                 "####^#####",
             });
    hero(g, 8.5, 3.999);
    camera(g, 5, 2);
    // A pike cell lets fighters in: the monster stands in it.
    auto m = Mob::create(rt::String("PRat"), rt::Value(), 4.5, 4.5);
    m->hitBounds->set(-0.4, -1, 0.4, 0);  // within the pike cell's column
    m->hasGravity = false;
    m->life = 100;
    int deaths = 0;
    m->onDieEvent = [&deaths](rt::Callback<void()>) { deaths++; };
    auto tok = rt::create<ent::Damage>(1, 4, 3);
    m->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_GT(m->life, 0);
    EXPECT_TRUE(m->isRemoved());
    EXPECT_EQ(m->state, MobState::Dead);
    EXPECT_FALSE(m->touchedByHero);
    m->set_state(MobState::Dead);
    EXPECT_EQ(deaths, 1);
}

TEST_F(PlatformMobTest, WalkSightAndAttackRules) {
    Game& g = begin();
    g.state->currentTime = 0;
    draw(g, {
                 "####################",
                 "#..................#",
                 "#..................#",
                 "#..................#",
                 "#........#.........#",
                 "#####.##############",
             });
    auto& h = hero(g, 12.5, 4.999);
    auto m = Mob::create(rt::String("PRat"), rt::Value(), 7.5, 4.999);
    m->update(1);
    // dir 4 (left) after construction; any direction but right counts as left.
    m->sprite->set_x(6.5);
    EXPECT_FALSE(m->canWalk(1.2));  // the gap at column 5
    EXPECT_TRUE(m->canWalk(0.5));
    m->sprite->set_dir(6);
    EXPECT_TRUE(m->canWalk(1));
    m->sprite->set_x(8.5);
    EXPECT_FALSE(m->canWalk(0.8));  // the wall at column 9
    m->sprite->set_dir(9);
    m->sprite->set_x(6.5);
    EXPECT_FALSE(m->canWalk(1.2));  // treated as left
    // Sight grows with the era; no attack behind the back.
    m->sprite->set_x(10.5);
    h.sprite->set_x(15.5);
    m->distCoeff = 1.0;
    EXPECT_FALSE(m->canSeeHero(4));
    m->distCoeff = 2.0;
    EXPECT_TRUE(m->canSeeHero(4));
    m->attackDelay = 0;
    m->sprite->set_dir(4);
    EXPECT_FALSE(m->canAttack(4));
    m->sprite->set_dir(6);
    EXPECT_TRUE(m->canAttack(4));
    m->attackDelay = 1;
    EXPECT_FALSE(m->canAttack(4));
    // The ground row under an entity standing on ground is its own row.
    EXPECT_EQ(m->getGroundY(m.get()), 4);
    m->sprite->set_y(1.5);
    EXPECT_EQ(m->getGroundY(m.get()), 4);
    // Up and down move vertically.
    m->hasGravity = false;
    m->sprite->set_y(3.5);
    m->sprite->set_dir(1);
    double y0 = m->sprite->y;
    m->updatePos(1);
    EXPECT_LT(m->sprite->y, y0);
}

TEST_F(PlatformMobTest, LiftPathsEndsSignsAndScriptSpecials) {
    Game& g = begin();
    draw(g, ROOM);
    hero(g, 25.5, 8.999);
    // The starting direction: away from the end the lift stands on.
    struct SignCase {
        int x, y, size, sx, sy, ex, ey, sign;
        const char* what;
    } signs[] = {
        {3, 5, 2, 3, 5, 10, 5, 1, "horizontal at its start"},
        {9, 5, 2, 3, 5, 10, 5, -1, "horizontal at the far column (end less width)"},
        {10, 5, 2, 3, 5, 10, 5, 1, "horizontal at the end column itself"},
        {3, 8, 2, 3, 2, 3, 8, -1, "vertical at its end"},
        {3, 2, 2, 3, 2, 3, 8, 1, "vertical at its start"},
        {3, 5, 1, 3, 5, 3, 5, 1, "coinciding ends"},
    };
    for (auto& c : signs) {
        auto l = rt::create<obj::Lift>(c.x, c.y, c.size, c.sx, c.sy, c.ex, c.ey, 1.0, 0.0);
        EXPECT_EQ(l->sign, c.sign) << c.what;
        l->remove();
    }
    // Coinciding ends: an arrival each time the pause runs out.
    auto still = rt::create<obj::Lift>(3, 5, 2, 3, 5, 3, 5, 60.0, 0.1);
    int changes = 0;
    still->onChange = [&changes] { changes++; };
    for (int i = 0; i < 15; i++) still->update(1);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(still->sprite->x, 3);
    still->remove();
    // A reversed path pins the lift at its end value.
    auto rev = rt::create<obj::Lift>(3, 6, 2, 3, 8, 3, 3, 6.0, 0.0);
    EXPECT_TRUE(rev->vertical);
    for (int i = 0; i < 5; i++) rev->update(1);
    EXPECT_EQ(rev->sprite->y, 3);
    rev->remove();
    // A horizontal lift's left edge travels from the start to the end column.
    auto h = rt::create<obj::Lift>(3, 5, 3, 3, 5, 8, 5, 60.0, 0.0);
    double maxX = 0;
    for (int i = 0; i < 12; i++) {
        h->update(1);
        maxX = std::max(maxX, h->sprite->x);
    }
    EXPECT_EQ(maxX, 8);
    // Script specials: jump to the other end, speed, and one wait at a time.
    h->sprite->set_x(5);
    int ended = 0;
    h->scriptSpecial(rt::String("moveEnd"), rt::Value(), [&ended] { ended++; });
    EXPECT_EQ(h->sprite->x, 8);
    h->scriptSpecial(rt::String("moveEnd"), rt::Value(), [&ended] { ended++; });
    EXPECT_EQ(h->sprite->x, 3);
    h->scriptSpecial(rt::String("speed"), rt::Value(120), [&ended] { ended++; });
    EXPECT_DOUBLE_EQ(h->speed, 2.0);
    EXPECT_EQ(ended, 3);
    int first = 0, second = 0;
    h->sign = 1;
    h->wait = 0;
    h->scriptSpecial(rt::String("speed"), rt::Value(30), nullptr);
    h->scriptSpecial(rt::String("waitEnd"), rt::Value(), [&first] { first++; });
    h->scriptSpecial(rt::String("waitEnd"), rt::Value(), [&second] { second++; });
    for (int i = 0; i < 5; i++) h->update(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    for (int i = 0; i < 30; i++) h->update(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    for (int i = 0; i < 60; i++) h->update(1);
    EXPECT_EQ(second, 1);  // the do-nothing callback is back
}

TEST_F(PlatformMobTest, LiftRidersOffsetsTheReachingStepAndWhoIsCarried) {
    Game& g = begin();
    draw(g, ROOM);
    auto& hh = hero(g, 5.5, 4.5);
    // A horizontal lift one tenth from its end moving half a tile a step.
    auto l = rt::create<obj::Lift>(5, 5, 7, 2, 5, 6, 5, 30.0, 1.0);
    l->sprite->set_x(5.9);
    hh.sprite->set_x(6.5);
    hh.sprite->set_y(5.1);
    hh.zAcc = 0.1;
    // The monsters stand apart from the hero, whose carry pushes it out of colliding entities.
    auto rat = Mob::create(rt::String("PRat"), rt::Value(), 8.5, 5.2);
    rat->zAcc = 0.1;
    auto king = Mob::create(rt::String("PKingTroll"), rt::Value(), 9.5, 5.2);
    king->sprite->set_x(9.5);  // the king troll goes to its arena's perch
    king->sprite->set_y(5.2);
    king->zAcc = 0.1;
    auto spider = Mob::create(rt::String("PSpider"), rt::Value(), 10.5, 5.2);
    spider->sprite->set_y(5.2);  // the spider goes to the top of its thread
    spider->zAcc = 0.1;
    spider->state = MobState::Patrol;
    auto spider2 = Mob::create(rt::String("PSpider2"), rt::Value(), 11.5, 5.2);
    spider2->sprite->set_y(5.2);
    spider2->zAcc = 0.1;
    l->update(1);
    EXPECT_EQ(l->sprite->x, 6);
    EXPECT_EQ(l->sign, -1);
    // Riders move by the full step, not the clamped one.
    EXPECT_NEAR(hh.sprite->x, 7.0, 1e-9);
    EXPECT_NEAR(hh.sprite->y, 5 - 0.03, 1e-9);
    EXPECT_TRUE(hh.onLift);
    EXPECT_TRUE(l->hasHero);
    EXPECT_EQ(hh.zAcc, 0);
    EXPECT_NEAR(rat->sprite->x, 9.0, 1e-9);
    EXPECT_EQ(rat->sprite->y, 5);
    EXPECT_EQ(rat->zAcc, 0);
    EXPECT_EQ(king->sprite->y, 5.2);
    EXPECT_EQ(spider->sprite->y, 5.2);
    EXPECT_EQ(spider2->sprite->y, 5);
    // Not falling: not carried, and the hero's flag clears.
    hh.zAcc = 0;
    l->update(1);
    EXPECT_FALSE(hh.onLift);
    EXPECT_FALSE(l->hasHero);
    // A vertical lift never shifts riders sideways.
    auto v = rt::create<obj::Lift>(20, 6, 2, 20, 2, 20, 6, 30.0, 0.0);
    hh.sprite->set_x(20.5);
    hh.sprite->set_y(6.1);
    hh.zAcc = 0.1;
    v->update(1);
    EXPECT_EQ(v->sprite->y, 5.5);
    EXPECT_NEAR(hh.sprite->x, 20.5, 1e-9);
    EXPECT_NEAR(hh.sprite->y, 5.47, 1e-9);
}

TEST_F(PlatformMobTest, RisingLiftCrushesAMonsterIntoTheCeiling) {
    Game& g = begin();
    draw(g, {
                 "##########",
                 "#........#",
                 "###.######",
                 "#........#",
                 "#........#",
                 "#........#",
                 "##########",
             });
    hero(g, 8.5, 5.999);
    camera(g, 5, 3);
    auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
    auto lift = rt::create<obj::Lift>(4, 5, 2, 4, 3, 4, 5, 6.0, 0.0);
    l.lift.push_back(lift);
    auto m = Mob::create(rt::String("PRat"), rt::Value(), 5.0, 5.0);
    m->collideBounds->set(-0.4, -1, 0.4, 0);
    m->life = 50;
    int steps = 0;
    while (!m->isRemoved() && steps < 60) {
        step(g);
        steps++;
    }
    EXPECT_TRUE(m->isRemoved());
    EXPECT_LT(lift->sprite->y, 4.6);
    l.lift.clear();
}

TEST_F(PlatformMobTest, FallingRockCycleAtBothSpeeds) {
    Game& g = begin();
    draw(g, ROOM);
    auto& hh = hero(g, 25.5, 4.999);
    struct Case {
        int gameMode;
        int fallsAfter;  // steps of the countdown
    } cases[] = {{1, 61}, {0, 121}};
    for (auto& c : cases) {
        g.state->gameMode = c.gameMode;
        auto r = rt::create<obj::FallingRock>(5.0, 5.0, 0.1);
        EXPECT_EQ(r->tmax, 60);
        // The hero lands on it: held 0.03 above, the countdown starts and shakes the rock.
        hh.sprite->set_x(6.0);
        hh.sprite->set_y(5.1);
        hh.zAcc = 0.2;
        r->update(1);
        EXPECT_TRUE(r->countDown);
        EXPECT_TRUE(hh.onLift);
        EXPECT_NEAR(hh.sprite->y, 4.97, 1e-9);
        // The hero jumps off: the countdown goes on.
        hh.sprite->set_x(25.5);
        int n = 1;
        while (!r->fall && n < 400) {
            r->update(1);
            EXPECT_GE(r->sprite->x, 5.0);
            EXPECT_LT(r->sprite->x, 5.15);
            n++;
        }
        EXPECT_EQ(n, c.fallsAfter) << c.gameMode;
        EXPECT_FALSE(hh.onLift);
        // Falls, fades after -15, hides at home and comes back 300 steps later.
        double y0 = r->sprite->y;
        for (int i = 0; i < 10; i++) r->update(1);
        EXPECT_GT(r->sprite->y, y0);
        int k = 0;
        while (!r->hide && k < 100) {
            r->update(1);
            k++;
        }
        ASSERT_TRUE(r->hide);
        EXPECT_EQ(r->sprite->x, 5.0);
        EXPECT_EQ(r->sprite->y, 5.0);
        for (int i = 0; i < 300; i++) r->update(1);
        EXPECT_TRUE(r->hide);
        r->update(1);
        r->update(1);
        EXPECT_FALSE(r->hide);
        EXPECT_FALSE(r->countDown);
        EXPECT_EQ(r->time, 60);
        EXPECT_EQ(r->sprite->get_alpha(), 1);
        r->remove();
    }
    // Hidden with the hero more than 40 tiles away: back at the next update.
    g.state->gameMode = 1;
    auto far = rt::create<obj::FallingRock>(5.0, 5.0, 0.1);
    hh.sprite->set_x(60);
    far->wait();
    EXPECT_TRUE(far->hide);
    far->update(1);
    EXPECT_FALSE(far->hide);
}

TEST_F(PlatformMobTest, StalactiteHurtsOnceAndItsDropCap) {
    Game& g = begin();
    draw(g, ROOM);
    auto& hh = hero(g, 5.5, 8.999);
    camera(g, 5, 5);
    // Hanging over the hero with no sleep: it falls through everything and hurts once.
    auto s = rt::create<obj::Stalactite>(4.4, 3.0, 0.0);
    int before = hh.life;
    int hurts = 0;
    for (int i = 0; i < 80 && !s->isRemoved(); i++) {
        int l = hh.life;
        step(g);
        if (hh.life < l) hurts++;
    }
    EXPECT_EQ(hurts, 1);
    EXPECT_LT(hh.life, before);
    EXPECT_TRUE(s->hitted);
    // The fall step runs twice a frame.
    auto t = rt::create<obj::Stalactite>(15.0, 1.0, 0.0);
    t->update(1);
    EXPECT_NEAR(t->zAcc, 0.04, 1e-12);
    EXPECT_NEAR(t->sprite->y, 1.0 + 0.02 + 0.04, 1e-12);
    t->remove();
    // A sleeping stalactite hangs.
    auto z = rt::create<obj::Stalactite>(15.0, 1.0, 10.0);
    z->update(1);
    EXPECT_EQ(z->sprite->y, 1.0);
    z->remove();
    // With seven drops about, a shattering stalactite drops nothing.
    std::vector<rt::Ref<ent::Drop>> drops;
    for (int i = 0; i < 7; i++) drops.push_back(rt::create<ent::Drop>(ent::DropKind{ent::DropKind::Gold, 1}, 20.5 + 0.1 * i, 8.5));
    auto count = [&g] {
        int n = 0;
        for (auto& e : g.entities)
            if (e->isKind(ent::EntityKind::EDrop) && !e->isRemoved()) n++;
        return n;
    };
    for (int i = 0; i < 10; i++) {
        auto q = rt::create<obj::Stalactite>(15.0, 5.0, 0.0);
        EXPECT_EQ(q->get_totalDrops(), 7);
        q->explode();
        EXPECT_TRUE(q->isRemoved());
    }
    EXPECT_EQ(count(), 7);
}

TEST_F(PlatformMobTest, CratesRocksCrushPushAndDamageStages) {
    Game& g = begin();
    draw(g, ROOM);
    hero(g, 25.5, 8.999);
    camera(g, 12, 5);
    // Flagged crates exist only outside game mode 0.
    g.state->gameMode = 0;
    EXPECT_TRUE(Mob::create(rt::String("PBox"), rt::Value(true), 3.5, 8.999)->isRemoved());
    EXPECT_TRUE(Mob::create(rt::String("PBigBox"), rt::Value(true), 3.5, 8.999)->isRemoved());
    EXPECT_FALSE(Mob::create(rt::String("PBox"), rt::Value(false), 3.5, 8.999)->isRemoved());
    g.state->gameMode = 1;
    auto kept = Mob::create(rt::String("PBox"), rt::Value(true), 6.5, 8.999);
    EXPECT_FALSE(kept->isRemoved());
    kept->remove();
    // Crush rules: (class, hero offset below the object's foot line, hero on ground, crushed).
    struct Case {
        const char* key;
        double heroDy;
        bool heroGrounded;
        bool crushed;
        const char* what;
    } cases[] = {
        {"PBox", 0.5, true, true, "a crate over the hero"},
        {"PBox", 1.2, true, false, "a crate a tile or more above"},
        {"PBox", -0.5, true, true, "a crate whose foot is below the hero's"},
        {"PBigBox", 0.5, true, true, "a big crate higher"},
        {"PBigBox", 0.0, true, false, "a big crate level with the hero"},
        {"PRock", 0.5, true, true, "a rock over a grounded hero"},
        {"PRock", 0.5, false, false, "a rock over a hero in the air"},
        {"PBigRock", 0.5, false, true, "a big rock crushes in the air too"},
    };
    for (auto& c : cases) {
        auto o = Mob::create(rt::String(c.key), rt::Value(), 12.5, 5.0);
        o->hasGravity = false;
        auto& h = hero(g, 12.5, 5.0 + c.heroDy);
        h.hasGravity = false;
        if (c.heroGrounded) {
            // Ground right under the hero's feet.
            h.sprite->set_y(std::floor(h.sprite->y) + 0.999);
            o->sprite->set_y(h.sprite->y - c.heroDy);
            for (int x = 11; x <= 14; x++) g.level->setCollide(x, int32_t(h.sprite->y) + 1, rt::String("Full"));
        }
        ASSERT_EQ(h.get_onGround(), c.heroGrounded) << c.what;
        o->update(1);
        EXPECT_EQ(h.life == 0 || h.state.kind == ent::p::HeroState::Dead, c.crushed) << c.what;
        draw(g, ROOM);
        o->remove();
    }
    auto& hh = hero(g, 25.5, 8.999);
    // The side push holds the hero out of a rock's side.
    // (The push takes a hero whose foot is more than half a tile below the rock's.)
    auto rock = Mob::create(rt::String("PRock"), rt::Value(), 12.5, 8.0).cast<obj::Rock>();
    rock->hasGravity = false;
    hh.sprite->set_y(8.999);
    // Collision boxes overlap, hit boxes not: pushed, not crushed.
    hh.sprite->set_x(14.0);
    ASSERT_TRUE(hh.canBeHit());
    ASSERT_TRUE(rock->collide(&hh));
    ASSERT_FALSE(rock->hit(&hh));
    rock->update(1);
    auto& hb = *hh.collideBounds;
    EXPECT_NEAR(hh.sprite->x, 12.5 + 1 + (hb.xMax - hb.xMin) / 2 + 0.01, 1e-9);
    // With the settings' collide flag off, no push.
    GameProps::Props->set(rt::String("collide"), rt::Value(false));
    hh.sprite->set_x(14.0);
    rock->update(1);
    EXPECT_EQ(hh.sprite->x, 14.0);
    EXPECT_GT(hh.life, 0);
    GameProps::Props->set(rt::String("collide"), rt::Value(true));
    hh.sprite->set_x(25.5);
    // Damage stages: a frame per hit; an invincible rock never changes.
    auto box = Mob::create(rt::String("PBox"), rt::Value(), 10.5, 8.999);
    box->life = 10;
    hh.sprite->set_x(25.5);
    for (int i = 0; i < 2; i++) {
        box->isBlinking = false;
        auto one = rt::create<ent::Damage>(1, 10, 8);
        box->hurt(one.get(), Mob::pushWeapon(0));
    }
    EXPECT_TRUE(box->intoScreen());
    EXPECT_EQ(box->life, 8);
    EXPECT_EQ(box->sprite->get_currentFrame(), 2);
    // Past its last stage a crate stays broken: the frame does not wrap round to the whole crate.
    box->life = 100;
    ASSERT_GT(box->sprite->get_frameCount(), 1);
    for (int i = 0; i < box->sprite->get_frameCount() + 5; i++) {
        box->isBlinking = false;
        auto one = rt::create<ent::Damage>(1, 10, 8);
        box->hurt(one.get(), Mob::pushWeapon(0));
    }
    EXPECT_EQ(box->sprite->get_currentFrame(), box->sprite->get_frameCount() - 1);
    auto inv = Mob::create(rt::String("PRock"), rt::Value(rt::String("invincible")), 15.5, 8.999);
    for (int i = 0; i < 10; i++) {
        inv->isBlinking = false;
        inv->hurt(g.hero.get(), Mob::pushWeapon(0));
    }
    EXPECT_EQ(inv->life, 4);
    EXPECT_EQ(inv->sprite->get_currentFrame(), 0);
    EXPECT_FALSE(inv->isRemoved());
    // Only Vadid's power reaches the giant block and big rocks.
    for (const char* key : {"PBigthingBlock", "PBigRock"}) {
        auto b = Mob::create(rt::String(key), rt::Value(), 18.5, 8.999);
        EXPECT_FALSE(b->canPowerHit(rt::String("Deza"))) << key;
        EXPECT_TRUE(b->powerBlock(rt::String("Deza"))) << key;
        EXPECT_TRUE(b->canPowerHit(rt::String("Vadid"))) << key;
        EXPECT_FALSE(b->powerBlock(rt::String("Vadid"))) << key;
        b->remove();
    }
}

TEST_F(PlatformMobTest, DoorCellsGateSlidesAndFanLift) {
    Game& g = begin();
    draw(g, {
                 "##############################",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "#............................#",
                 "##############################",
             });
    auto& hh = hero(g, 25.5, 10.999);
    // A door closed by a script: eight "Full" cells above its foot, solid; the script goes on when
    // the animation ends; opening keeps both.
    auto door = Mob::create(rt::String("PDoor"), rt::Value(), 10.4, 10.2).cast<obj::Door>();
    EXPECT_EQ(door->sprite->x, 10);
    EXPECT_EQ(door->sprite->y, 11);
    EXPECT_EQ(door->xClose, 11);
    EXPECT_FALSE(door->isCollide);
    int closed = 0, opened = 0;
    door->scriptSpecial(rt::String("close"), rt::Value(), [&closed] { closed++; });
    for (int i = 0; i < 200 && !closed; i++) step(g);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(door->isCollide);
    for (int r = 0; r < 8; r++) EXPECT_EQ(g.level->getCollideKind(10, 11 - r), CollideKind::Full) << r;
    EXPECT_NE(g.level->getCollideKind(10, 3), CollideKind::Full);
    door->scriptSpecial(rt::String("open"), rt::Value(), [&opened] { opened++; });
    for (int i = 0; i < 200 && !opened; i++) step(g);
    for (int i = 0; i < 10; i++) step(g);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(door->sprite->get_visible());
    EXPECT_TRUE(door->isCollide);
    EXPECT_EQ(g.level->getCollideKind(10, 8), CollideKind::Full);
    // A sewer gate slides 2 tiles per "open"; mirrored, to the right; "opened" at once.
    struct GateCase {
        rt::Value value;
        double dir;
    } gates[] = {{rt::Value(), -1}, {rt::Value(1), 1}};
    for (auto& c : gates) {
        auto gate = Mob::create(rt::String("PSewerGrid"), c.value, 15.5, 10.999);
        EXPECT_EQ(gate->sprite->x, 15);
        int calls = 0;
        gate->scriptSpecial(rt::String("open"), rt::Value(), [&calls] { calls++; });
        EXPECT_EQ(calls, 1);
        for (int i = 0; i < 150; i++) step(g);
        EXPECT_NEAR(gate->sprite->x, 15 + 2.02 * c.dir, 0.03);
        gate->scriptSpecial(rt::String("open"), rt::Value(), nullptr);
        for (int i = 0; i < 150; i++) step(g);
        EXPECT_NEAR(gate->sprite->x, 15 + 4.04 * c.dir, 0.06);
        gate->scriptSpecial(rt::String("opened"), rt::Value(), [&calls] { calls++; });
        EXPECT_EQ(calls, 2);
        EXPECT_NEAR(gate->sprite->x, 15 + 6.04 * c.dir, 0.06);
        gate->remove();
    }
    // The fan blows an airborne hero in its column upwards, not a grounded one.
    auto fan = Mob::create(rt::String("PFan"), rt::Value(), 5.5, 10.999);
    hh.sprite->set_x(5.5);
    hh.sprite->set_y(8.0);
    hh.zAcc = 0;
    fan->update(1);
    EXPECT_NEAR(hh.zAcc, -0.06, 1e-12);
    hh.sprite->set_y(10.999);
    hh.zAcc = 0;
    fan->update(1);
    EXPECT_EQ(hh.zAcc, 0);
    hh.sprite->set_x(9.0);
    hh.sprite->set_y(8.0);
    fan->update(1);
    EXPECT_EQ(hh.zAcc, 0);
}

// The level scripts' "new" makes platform monsters and scenery through the factory in platform
// levels; a key the factory does not know gives nothing.
TEST_F(PlatformMobTest, ScriptNewMakesPlatformMonsters) {
    Game& g = begin();
    draw(g, ROOM);
    hero(g, 25.5, 8.999);
    script_cut::Cut c;
    struct Row {
        const char* expr;
        const char* logged;
    } rows[] = {
        {"new PRat(5, 8)", "EMob(PRat) ent.p.monsters.Rat"},
        {"new PBox(8, 8)", "EMob(PBox) ent.p.objects.Box"},
    };
    for (auto& r : rows) {
        c.restart(std::string("function main() { var o = ") + r.expr + "; log(o.kind); }");
        EXPECT_EQ(c.run(), "") << r.expr;
        std::string cls;
        for (auto& e : g.entities)
            if (auto* m = dynamic_cast<Mob*>(e.get()); m && !m->isRemoved()) cls = m->getClass()->name().utf8();
        EXPECT_EQ(c.text() + " " + cls, r.logged) << r.expr;
        for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
            if (dynamic_cast<Mob*>(e.get())) e->remove();
    }
    // "Bat" has a row but no platform class: nothing is made.
    c.restart("function main() { var o = new Bat(5, 8); log(o == null); }");
    EXPECT_EQ(c.run(), "");
    EXPECT_EQ(c.text(), "true");
    c.drop();
}

TEST_F(PlatformMobTest, RollingRocksBounceRestFadeAndRideLifts) {
    Game& g = begin();
    draw(g, ROOM);
    hero(g, 25.5, 8.999);
    namespace pr = ent::p::projectiles;
    auto owner = Mob::create(rt::String("PTrollRock"), rt::Value(), 3.5, 8.999);
    auto r = rt::create<pr::Rock>(owner.get(), 5.5, 4.0);
    EXPECT_TRUE(r->sprite->dir == 6);  // towards the hero
    // It bounces while falling fast, counts its rest only at rest, and fades after 300.
    int bounces = 0;
    double last = r->zAcc;
    for (int i = 0; i < 120 && r->zAcc != 0; i++) {
        r->update(1);
        if (last > 0.05 && r->zAcc < 0) {
            EXPECT_NEAR(r->zAcc, -0.38 * std::min(last + 0.018, 0.7), 1e-9);
            bounces++;
        }
        if (r->zAcc != 0) { EXPECT_EQ(r->cpt, 0); }
        last = r->zAcc;
    }
    EXPECT_GE(bounces, 1);
    int steps = 0;
    while (!r->isRemoved() && steps < 400) {
        r->update(1);
        steps++;
    }
    EXPECT_TRUE(r->isRemoved());
    EXPECT_GT(steps, 195);
    EXPECT_LT(steps, 230);
    // A falling rock lands on a lift and bounces off it.
    auto lift = rt::create<obj::Lift>(10, 6, 3, 10, 6, 10, 6, 0.0, 0.0);
    auto b = rt::create<pr::Rock>(owner.get(), 11.5, 5.9);
    b->zAcc = 0.2;
    lift->update(1);
    EXPECT_NEAR(b->zAcc, -0.076, 1e-9);
    EXPECT_NEAR(b->sprite->y, 5.97, 1e-9);
}

TEST_F(PlatformMobTest, EyeBatBoltPowerSparksAndBlobsThatNeverHurt) {
    Game& g = begin();
    draw(g, ROOM);
    auto& hh = hero(g, 20.5, 8.999);
    camera(g, 15, 5);
    namespace pr = ent::p::projectiles;
    auto owner = Mob::create(rt::String("PEyeBat"), rt::Value(), 10.5, 5.0);
    auto bolt = rt::create<pr::EyeBatBolt>(owner.get(), std::nullopt, 10.5, 5.0);
    EXPECT_NEAR(bolt->a, 0.15 * M_PI, 1e-12);
    struct Case {
        double dx, dy;
        const char* what;
        double lo, hi;
    } cases[] = {
        {0, -3, "straight above: capped at 40", 40, 40},
        {0, 3, "straight below: towards 0", 0, 0.01},
        {6, 0, "ahead", 0.1, 40},
        {6, -2, "ahead and above", 0.1, 40},
    };
    for (auto& c : cases) {
        double p = bolt->calcPow(c.dx, c.dy);
        EXPECT_GE(p, c.lo) << c.what;
        EXPECT_LE(p, c.hi) << c.what;
        if (c.dx != 0 && p < 40) {
            double cs = std::cos(bolt->a);
            EXPECT_LT(std::abs(std::tan(bolt->a) * c.dx - c.dx * c.dx / (p * cs * cs) + c.dy), 0.1) << c.what;
        }
    }
    // The sparks: a batch in the level that leaves with the bolt.
    for (int i = 0; i < 5; i++) step(g);
    ASSERT_TRUE(bolt->s);
    auto batch = bolt->s;
    EXPECT_FALSE(bolt->parts.empty());
    EXPECT_TRUE(batch->parent);
    bolt->remove();
    EXPECT_FALSE(batch->parent);
    // Blobs of size 1 and 2 never hurt; size 0 does.
    for (int size : {0, 1, 2}) {
        auto p = rt::create<pr::PustuleBolt>(owner.get(), size, hh.sprite->x, hh.sprite->y - 0.5);
        p->ang = 0;
        p->speed = 0;
        int life = hh.life;
        hh.isBlinking = false;
        p->update(1);
        EXPECT_EQ(hh.life < life, size == 0) << size;
        EXPECT_EQ(p->isRemoved(), size == 0) << size;
        p->remove();
    }
    // A pike that ends off screen goes without a burst.
    auto pike = rt::create<pr::CloportePike>(owner.get(), 27.5, 5.0, 0.0);
    camera(g, 4, 5);
    ASSERT_FALSE(pike->intoScreen());
    pike->cpt = 181;
    pike->update(1);
    EXPECT_TRUE(pike->isRemoved());
}

TEST_F(PlatformMobTest, FinalBossBurstMissileLockMeteorArmingAndStoppedTime) {
    Game& g = begin();
    draw(g, ROOM);
    auto& hh = hero(g, 20.5, 8.999);
    camera(g, 15, 5);
    namespace pr = ent::p::projectiles;
    auto owner = Mob::create(rt::String("PHybrid"), rt::Value(), 25.5, 8.999);
    auto count = [&g] {
        int n = 0;
        for (auto& e : g.entities)
            if (dynamic_cast<pr::HybridBoltSmall*>(e.get()) && !e->isRemoved()) n++;
        return n;
    };
    // Pattern 2 reaching its target on the hero: eight small bolts, the burst hurts nobody.
    auto b = rt::create<pr::HybridBolt>(owner.get(), 2, 20.5, 8.0, 20.55, 8.0, 0.0);
    b->sleep = 0;
    int life = hh.life;
    b->update(1);
    EXPECT_EQ(count(), 8);
    EXPECT_EQ(hh.life, life);
    EXPECT_EQ(b->sprite->get_currentAnim(), rt::String("explode"));
    // The explosion ends under stopped time.
    g.stopTime = true;
    g.speed = 0.1;
    for (int i = 0; i < 200 && !b->isRemoved(); i++) b->update(1);
    EXPECT_TRUE(b->isRemoved());
    g.stopTime = false;
    g.speed = 1;
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (dynamic_cast<pr::HybridBoltSmall*>(e.get())) e->remove();
    // A missile within 4 tiles of the hero stops steering for good.
    auto m = rt::create<pr::HybridMissile>(owner.get(), 15.0, 4.0);
    m->sprite->setScale(1);
    double grow = 1;
    m->steer(1, grow);
    EXPECT_TRUE(m->canRotate);
    double heading = m->targetRotation;
    EXPECT_NE(heading, 0.9 * M_PI);
    EXPECT_LE(std::abs(heading - 0.9 * M_PI), 0.1 + 1e-12);  // at most 0.1 a step
    m->sprite->set_x(hh.sprite->x + 1), m->sprite->set_y(hh.sprite->y - 2);
    m->steer(1, grow);
    EXPECT_FALSE(m->canRotate);
    heading = m->targetRotation;
    m->sprite->set_x(2.5), m->sprite->set_y(2.0);
    for (int i = 0; i < 5; i++) m->steer(1, grow);
    EXPECT_FALSE(m->canRotate);
    EXPECT_EQ(m->targetRotation, heading);
    m->remove();
    // A meteor passes through ground until within 2 tiles of its target.
    auto met = rt::create<pr::HybridMeteor>(rt::String("small"), owner.get(), 5.0, 9.5, 0.0, 15.0, 9.5);
    met->ds = 0;
    met->update(1);
    EXPECT_FALSE(met->canExplode);
    EXPECT_FALSE(met->isRemoved());
    for (int i = 0; i < 30 && !met->canExplode; i++) met->update(1);
    EXPECT_TRUE(met->canExplode);
    EXPECT_LT(std::hypot(met->sprite->x - 15.0, met->sprite->y - 9.5), 2.0);
    EXPECT_TRUE(met->sprite->get_currentAnim().startsWith(rt::String("explode")));
}

TEST_F(PlatformMobTest, LaserGapWaitLayersAndClosing) {
    Game& g = begin();
    draw(g, ROOM);
    auto& hh = hero(g, 12.0, 8.999);
    auto boss = Mob::create(rt::String("PHybrid"), rt::Value(), 12.0, 8.999);
    boss->hasGravity = false;
    auto laser = rt::create<ent::p::fx::HybridLaser>(boss.get(), nullptr, 12.0, 8.999);
    // (hero x, hero y, steps, burns): in the gap or above the beams never; elsewhere at most once
    // every 60 steps; a hero already hurt is spared but the wait restarts.
    struct Case {
        double x, y;
        int steps, burns;
        const char* what;
    } cases[] = {
        {12.0, 8.999, 90, 0, "at the boss's x: in the gap"},
        {14.0, 7.5, 90, 0, "above the beams"},
        {16.0, 8.999, 90, 2, "beside the boss: twice in 90 steps"},
        {8.0, 8.999, 30, 1, "left of the boss"},
    };
    for (auto& c : cases) {
        laser->hitWait = 0;
        hh.sprite->set_x(c.x);
        hh.sprite->set_y(c.y);
        int burns = 0;
        for (int i = 0; i < c.steps; i++) {
            double w = laser->hitWait;
            g.event->update(1);
            if (laser->hitWait > w) burns++;
            hh.sprite->set_x(c.x);
            hh.sprite->set_y(c.y);
            hh.state = ent::p::HeroState(ent::p::HeroState::Stand);
            hh.life = 100;
            hh.isBlinking = false;
            hh.blinkTime = 0;
        }
        EXPECT_EQ(burns, c.burns) << c.what;
    }
    // The layers: the second blinks every fourth step; the beams reach 30 pieces.
    EXPECT_GE(laser->layers[0].length, 30);
    double a0 = laser->alpha;
    int toggles = 0;
    for (int i = 0; i < 12; i++) {
        g.event->update(1);
        if (laser->alpha != a0) toggles++, a0 = laser->alpha;
    }
    EXPECT_EQ(toggles, 3);
    // Closing runs until the left root passes x 0.
    laser->end = true;
    int steps = 0;
    while (!laser->layers[0].gone && steps < 100) {
        g.event->update(1);
        steps++;
    }
    EXPECT_TRUE(laser->layers[0].gone);
    EXPECT_TRUE(laser->layers[1].gone);
    EXPECT_GE(steps, 8);
}

}  // namespace platform_mob_test
