// The forest puzzle and the small woodland monsters headless: position ids and the dead staying
// dead; the dragon's packed positions, pushes and guard fire; the spirit's bands and warnings; the
// mushrooms' swap and carry; the fairy's steering, charm and call-back; bushes' drops and burns;
// the squirrel's throw directions; the butterfly and the spore ring.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "ent/Damage.h"
#include "ent/Drop.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "ent/z/MobFactory.h"
#include "ent/z/monsters/Bush.h"
#include "ent/z/monsters/Mushroom.h"
#include "ent/z/monsters/Squirrel.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "ent/z/sylves/Fairy.h"
#include "ent/z/sylves/SDragon.h"
#include "ent/z/sylves/SEvil.h"
#include "ent/z/sylves/SMob.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Error.h"

namespace zforest_test {

using ent::z::Mob;
using ent::z::MobState;
using namespace ent::z::sylves;
using namespace ent::z::monsters;

namespace {

std::string row(const char* id, int life, int attack, int dropKind = 2) {
    return std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + id +
           "\",\"name\":\"" + id + "\",\"life\":" + std::to_string(life) + ",\"attack\":" + std::to_string(attack) +
           ",\"defense\":0,\"flags\":0,\"xp\":1,\"dropKind\":" + std::to_string(dropKind) + "},";
}

std::vector<uint8_t> png(const std::string& root, int w, int h) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(200));
    std::string file = root + "/forest_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    h3d::impl::FrameCapture::writePng(*px, file);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

rt::Ref<ent::Entity> power(const char* name) { return rt::create<ent::PowerDamage>(rt::String(name), 1); }

using zmobtest::make;

template <class T>
int count(Game& g) {
    int n = 0;
    for (auto& e : g.entities) n += dynamic_cast<T*>(e.get()) && !e->isRemoved() ? 1 : 0;
    return n;
}

void anchor(Game& g, const char* name, int x, int y) {
    std::vector<rt::Value> params{rt::Value(rt::String(name)), rt::Value()};
    g.level->triggers.push_back(rt::create<map::Trigger>(x, y, 1, 1, Action::info().createIndex(Action::Anchor, params)));
}

void patrol(Game& g, int x, int y, int w, int h, Direction d) {
    std::vector<rt::Value> params{rt::Conv<Direction>::to(d), rt::Value(), rt::Value()};
    g.level->triggers.push_back(rt::create<map::Trigger>(x, y, w, h, Action::info().createIndex(Action::Patrol, params)));
}

}  // namespace

class ZForestTest : public zmobtest::ZMobTest {
protected:
    void SetUp() override {
        ZMobTest::SetUp();
        std::string extra = gametest::writeFixturePack("forest.pak", root, [](hxd::fmt::pak::Writer& w, const std::string& scratch) {
            for (const char* p :
                 {"sfxBank/mobs/dragon.wav", "sfxBank/mobs/dragon_walk.wav", "sfxBank/mobs/fire_hit.wav",
                  "sfxBank/mobs/evil_warning.wav", "sfxBank/mobs/evil_scream.wav", "sfxBank/mobs/evil_die.ogg",
                  "sfxBank/mobs/mush_bounce.wav", "sfxBank/voices/fairy.ogg", "sfxBank/mobs/dragon_charmed.wav",
                  "sfxBank/break_bush.wav", "sfxBank/break_jar.wav", "sfxBank/mobs/squirrel_jump.wav", "sfxBank/puff.wav"})
                w.add(p, gametest::wavBytes());
            for (const char* p : {"present/monsters/sdragon.png", "present/monsters/sevil.png",
                                  "present/monsters/smushblue.png", "present/monsters/smushred.png",
                                  "present/monsters/srunner.png", "present/monsters/sblocker.png"})
                w.add(p, png(scratch, 144, 192));
            w.add("present/fx/dragonFire.png", png(scratch, 64, 64));
            w.add("present/fx/evilBullet.png", png(scratch, 16, 16));
            w.add("present/chars/fairy.png", png(scratch, 64, 16));
            w.add("past/fx/dragonCorrupt.png", png(scratch, 128, 32));
            w.add("past/fx/corrupt.png", png(scratch, 128, 32));
            w.add("present/fx/bush.png", png(scratch, 48, 48));
            w.add("present/objects/gold.png", png(scratch, 64, 16));
            w.add("present/objects/pot.png", png(scratch, 144, 96));
            w.add("present/monsters/Squirrel.png", png(scratch, 256, 512));
            w.add("present/fx/nut_squirrel.png", png(scratch, 24, 6));
            w.add("present/monsters/Mush.png", png(scratch, 128, 384));
            w.add("present/fx/mushSpore.png", png(scratch, 64, 16));
            w.add("past/monsters/butterflys.png", png(scratch, 48, 48));
        });
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
    }

    // Leaves the level as a level change does, so that queued steps let go of their creatures.
    void TearDown() override {
        if (Game* g = Game::inst.get()) {
            std::vector<rt::Ref<ent::Entity>> es(g->entities.begin(), g->entities.end());
            for (auto& e : es) e->remove();
            g->clearEntities();
        }
        ent::Entity::releaseRemoved();
        ZMobTest::TearDown();
    }

    // The fixture's level with the forest's rows and a fresh forest record (as on entering it).
    Game& forest(double hx = 2.5, double hy = 2.5) {
        Game& g = open(hx, hy, 1);
        std::string t = data();
        std::string rows;
        for (const char* k : {"SRunner", "SBlocker", "SDragon", "SEvil", "SMushBlue", "SMushRed", "ZBush", "ZPot",
                              "ZSquirrel", "ZSquirrel2", "ZButterfly", "ZMushroom", "ZMushroom2"})
            rows += row(k, 1, 1);
        size_t at = t.find("\"name\":\"monster\",\"columns\":");
        t.insert(t.find("\"lines\":[", at) + 9, rows);
        Data::load(rt::String(t));
        SylvesRecord r;
        r.dr = rt::create<rt::IntMap>();
        g.sylvesState = r;
        return g;
    }

    ent::z::Hero& hero(Game& g) { return dynamic_cast<ent::z::Hero&>(*g.hero); }

    // Steps the game with the animations, as the frame loop does.
    void run(Game& g, int n) {
        for (int k = 0; k < n; k++) {
            step(g);
            std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
            for (auto& e : es)
                if (e->sprite && e->sprite->anim && !e->isRemoved()) e->sprite->anim->advance(1.0 / 60);
        }
    }
};

TEST_F(ZForestTest, FactoryBuildsTheForestAndWoodlandClasses) {
    Game& g = forest();
    anchor(g, "destMush1", 3, 3);
    struct Built {
        const char* key;
        const char* cls;
        rt::Value value;
    };
    const Built built[] = {
        {"SRunner", "ent.z.sylves.SRunner", {}},     {"SBlocker", "ent.z.sylves.SBlocker", {}},
        {"SDragon", "ent.z.sylves.SDragon", {}},     {"SEvil", "ent.z.sylves.SEvil", {}},
        {"SMushBlue", "ent.z.sylves.SMush", rt::Value(rt::String("mush1"))},
        {"SMushRed", "ent.z.sylves.SMush", {}},     {"ZBush", "ent.z.monsters.Bush", {}},
        {"ZPot", "ent.z.monsters.Bush", {}},         {"ZSquirrel", "ent.z.monsters.Squirrel", {}},
        {"ZSquirrel2", "ent.z.monsters.Squirrel2", {}}, {"ZButterfly", "ent.z.monsters.Butterfly", {}},
        {"ZMushroom", "ent.z.monsters.Mushroom", {}}, {"ZMushroom2", "ent.z.monsters.Mushroom2", {}},
    };
    for (auto& b : built) {
        auto m = Mob::create(rt::String(b.key), 12.5, 12.5, b.value);
        ASSERT_TRUE(m) << b.key;
        EXPECT_EQ(m->getClass()->name().utf8(), b.cls);
        EXPECT_FALSE(m->scriptLock) << b.key;
        m->remove();
    }
    // A ninja squirrel exists in the past only: reported, and nothing half-made joins the game.
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    size_t fighters = g.fighters.size();
    EXPECT_FALSE(Mob::createReported(rt::String("ZSquirrel"), 8.5, 8.5, rt::Value(rt::String("Ninja"))));
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(g.fighters.size(), fighters);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "ZSquirrel: TODO: set weapon WWeapon2");
}

TEST_F(ZForestTest, PositionIdsAndTheKilledStayDead) {
    struct Id {
        double x, y;
        int32_t id;
    };
    // Truncated toward zero, not floored.
    for (auto c : {Id{3.9, 2.7, 3 + 2048}, Id{0.5, 0.5, 0}, Id{-0.5, 1.2, 1024}, Id{12, 55.99, 12 + 55 * 1024}})
        EXPECT_EQ(SMob::positionId(c.x, c.y), c.id) << c.x << "," << c.y;

    Game& g = forest();
    g.sylvesState->killed = {SMob::positionId(5.5, 6.5), SMob::positionId(7.5, 55.5), SMob::positionId(9.5, 6.5)};
    struct Case {
        const char* kind;
        double x, y;
        bool removed;
    };
    const Case cases[] = {
        {"SRunner", 5.5, 6.5, true},    // killed: gone before any update
        {"SRunner", 7.5, 55.5, false},  // the lower forest's runners always return
        {"SBlocker", 9.5, 6.5, true},   {"SBlocker", 9.5, 8.5, false},
        {"ZBush", 9.5, 6.5, true},      // a bush with the forest record shares the rule
    };
    for (auto& c : cases) {
        auto m = Mob::create(rt::String(c.kind), c.x, c.y);
        EXPECT_EQ(m->isRemoved(), c.removed) << c.kind << " " << c.y;
    }

    // Deaths are recorded once; in the save only when it has a forest record.
    for (bool saved : {false, true}) {
        g.sylvesState->killed.clear();
        if (saved)
            g.state->sylves = SylvesRecord{};
        else
            g.state->sylves.reset();
        auto a = make<SBlocker>("SBlocker", 4.5, 10.5);
        auto b = make<SBlocker>("SBlocker", 4.2, 10.9);  // the same cell: the same id
        a->die();
        b->die();
        a->die();
        ASSERT_EQ(g.sylvesState->killed.size(), 1u);
        EXPECT_EQ(g.sylvesState->killed[0], 4 + 10 * 1024);
        if (saved) {
            ASSERT_EQ(g.state->sylves->killed.size(), 1u);
            EXPECT_EQ(g.state->sylves->killed[0], 4 + 10 * 1024);
        }
    }
}

TEST_F(ZForestTest, BlowsLandOrAreBlockedButNeverHarm) {
    Game& g = forest();
    auto runner = make<SRunner>("SRunner", 10.5, 10.5);
    auto blocker = make<SBlocker>("SBlocker", 14.5, 10.5);
    auto bomb = rt::create<ent::Damage>(5);
    struct Case {
        const char* who;
        rt::Ref<ent::Entity> by;
        int runnerGain, blockerGain;
    };
    const Case cases[] = {
        {"sword", rt::Ref<ent::Entity>(g.hero), 0, 1},
        {"Rariza", power("Rariza"), 1, 0},
        {"Deza", power("Deza"), 0, 0},
        {"bomb", rt::Ref<ent::Entity>(bomb), 0, 0},
    };
    for (auto& c : cases) {
        int r = runner->life, b = blocker->life;
        runner->hurt(c.by.get(), ent::Entity::defaultWeapon());
        blocker->hurt(c.by.get(), ent::Entity::defaultWeapon());
        EXPECT_EQ(runner->life - r, c.runnerGain) << c.who;
        EXPECT_EQ(blocker->life - b, c.blockerGain) << c.who;
    }
    // The ice bolt's factor 0.1 freezes the hop and grows the box, yet the hero still walks in and
    // is still hurt by touch: only a factor above 1 keeps him out.
    runner->set_freezeFactor(0.1);
    runner->update(1);
    EXPECT_NEAR(runner->collideBounds->xMax - runner->collideBounds->xMin, 3.98, 1e-9);
    EXPECT_FALSE(runner->collideWith(g.hero.get()));
    runner->set_freezeFactor(2);
    EXPECT_TRUE(runner->collideWith(g.hero.get()));
    EXPECT_FALSE(runner->heroCollide());
    runner->set_freezeFactor(1);
    runner->update(1);
    EXPECT_NEAR(runner->collideBounds->xMax - runner->collideBounds->xMin, 2.98, 1e-9);
}

TEST_F(ZForestTest, RunnersPatrolFromTriggerToTrigger) {
    Game& g = forest(2.5, 2.5);
    patrol(g, 4, 5, 10, 3, Direction::Right);
    patrol(g, 12, 5, 2, 10, Direction::Down);
    auto r = make<SRunner>("SRunner", 5.5, 7.5);  // the probe (y - 1.5) lies in the first trigger
    ASSERT_TRUE(r->patrol);
    EXPECT_EQ(r->sprite->dir, 6);
    run(g, 400);
    // Handed on at the first trigger's right end, it turned down.
    EXPECT_EQ(r->sprite->dir, 9);
    EXPECT_GT(r->sprite->y, 7.5);
}

TEST_F(ZForestTest, DragonPositionsPackedAndRestored) {
    struct Pack {
        double x, y;
        int32_t v;
    };
    for (auto c : {Pack{10.25, 7.5, 41 + 65536 * 30}, Pack{0, 0, 0}, Pack{3.125, 2.0, 13 + 65536 * 8}})
        EXPECT_EQ(SDragon::pack(c.x, c.y), c.v);
    // The futur stores y + 1.5 (its sprites stand 1.5 tiles higher).
    EXPECT_EQ(SDragon::pack(10.25, 6.0 + 1.5), 41 + 65536 * 30);

    Game& g = forest();
    auto d = make<SDragon>("SDragon", 10.4, 7.6, rt::Value(1.0));
    // The value moves it down, the quarter snap follows, then the id.
    EXPECT_DOUBLE_EQ(d->sprite->x, 10.5);
    EXPECT_DOUBLE_EQ(d->sprite->y, 8.5);
    EXPECT_EQ(d->uid, 10 + 8 * 1024);
    g.sylvesState->dr->set(d->uid, rt::Value(SDragon::pack(20.25, 12.75)));
    auto again = make<SDragon>("SDragon", 10.4, 7.6, rt::Value(1.0));
    EXPECT_EQ(again->uid, d->uid);
    EXPECT_DOUBLE_EQ(again->sprite->x, 20.25);
    EXPECT_DOUBLE_EQ(again->sprite->y, 12.75);
}

TEST_F(ZForestTest, DezaPushesTheDragonToTheWall) {
    struct Case {
        const char* what;
        double wallX;  // the wall's column, right of the dragon
        double endX;
    };
    // The hero on the left pushes it right. A wall at once: it creeps, snaps and stops.
    const Case cases[] = {{"far wall", 20, 18.5}, {"wall at once", 12, 10.5}};
    for (auto& c : cases) {
        Game& g = forest(6.5, 8.5);
        for (int y = 0; y < 20; y++) cell(g, int(c.wallX), y, "Full");
        auto d = make<SDragon>("SDragon", 9, 9);
        d->hurt(power("Deza").get(), ent::Entity::defaultWeapon());
        EXPECT_TRUE(d->moving);
        EXPECT_EQ(d->moveDir, 6);
        // A second push while moving changes nothing.
        d->moveDir = 4;
        d->hurt(power("Deza").get(), ent::Entity::defaultWeapon());
        EXPECT_EQ(d->moveDir, 4) << c.what;
        d->moveDir = 6;
        int steps = 0;
        while (d->moving && steps < 2000) {
            run(g, 1);
            steps++;
        }
        EXPECT_FALSE(d->moving) << c.what;
        EXPECT_EQ(d->kind.tag, ent::EntityKind::EMob) << c.what;
        EXPECT_DOUBLE_EQ(d->sprite->x * 4, std::floor(d->sprite->x * 4)) << c.what;
        EXPECT_NEAR(d->sprite->x, c.endX, 0.5) << c.what;
        ASSERT_TRUE(g.sylvesState->dr->has(d->uid));
        EXPECT_EQ(g.sylvesState->dr->get(d->uid).toInt(), SDragon::pack(d->sprite->x, d->sprite->y));
        // Made again during the visit, it stands where it stopped.
        double x = d->sprite->x;
        d->remove();
        auto back = make<SDragon>("SDragon", 9, 9);
        EXPECT_DOUBLE_EQ(back->sprite->x, x) << c.what;
    }
}

TEST_F(ZForestTest, TheGuardFiresOnlyDownAClearColumn) {
    struct Case {
        const char* what;
        double hx, hy;
        const char* obstacle;  // a wall, a runner or a blocker between them
        bool dead, collideOff;
        bool fires;
    };
    const Case cases[] = {
        {"clear column", 10.5, 15.5, nullptr, false, false, true},
        {"beside the column", 13.5, 15.5, nullptr, false, false, false},
        {"above the dragon", 10.5, 5.5, nullptr, false, false, false},
        {"wall between", 10.5, 15.5, "Full", false, false, false},
        {"runner between", 10.5, 17.5, "SRunner", false, false, false},
        {"blocker between", 10.5, 15.5, "SBlocker", false, false, false},
        {"dead hero", 10.5, 15.5, nullptr, true, false, false},
        {"collisions off", 10.5, 15.5, nullptr, false, true, false},
    };
    for (auto& c : cases) {
        Game& g = forest(c.hx, c.hy);
        Game::Props->set(rt::String("collide"), rt::Value(!c.collideOff));
        auto d = make<SDragon>("SDragon", 10.5, 8.5);
        if (c.obstacle && std::string(c.obstacle) == "Full") cell(g, 10, 12, "Full");
        if (c.obstacle && std::string(c.obstacle) != "Full") Mob::create(rt::String(c.obstacle), 10.5, 13);
        if (c.dead) hero(g).set_life(0);
        d->updateState(1);
        EXPECT_EQ(d->killed, c.fires) << c.what;
        EXPECT_EQ(count<SDragonFire>(g), c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(hero(g).isLocked(), c.fires) << c.what;
    }
    Game::Props->set(rt::String("collide"), rt::Value(true));
}

TEST_F(ZForestTest, TheFanBurnsEveryListedMonsterItTouches) {
    Game& g = forest(2.5, 2.5);
    g.state->sylves = SylvesRecord{};
    auto d = make<SDragon>("SDragon", 10.5, 5.5);
    auto blocker = make<SBlocker>("SBlocker", 10.5, 8.0);
    auto bush = make<Bush>("ZBush", 10.5, 8.0);
    auto other = make<Mob>("ZRat", 10.5, 8.0);  // not in the fire's list
    auto fire = rt::create<SDragonFire>(rt::Ref<ent::Entity>(d), false, 10.5, 7.9);
    fire->vx = fire->vy = 0;
    fire->update(1);
    EXPECT_TRUE(fire->hitted);
    EXPECT_TRUE(blocker->diedPlayed);
    EXPECT_FALSE(bush->isCollide);
    EXPECT_FALSE(other->isRemoved());
    EXPECT_NE(std::find(g.state->sylves->killed.begin(), g.state->sylves->killed.end(), blocker->posId),
              g.state->sylves->killed.end());
    // A broken bush burned again records and drops nothing more.
    size_t killed = g.sylvesState->killed.size(), es = g.entities.size();
    bush->die();
    EXPECT_EQ(g.sylvesState->killed.size(), killed);
    EXPECT_EQ(g.entities.size(), es);
}

TEST_F(ZForestTest, HomingFireOnTheHerosPointDoesNotSteer) {
    Game& g = forest(10.5, 12.5);
    auto d = make<SDragon>("SDragon", 10.5, 5.5);
    auto fire = rt::create<SDragonFire>(rt::Ref<ent::Entity>(d), true, 10.5, 5.5);
    g.hero->hitBounds->set(50, 50, 51, 51);  // no touch: only the steering is looked at
    fire->sprite->set_x(g.hero->sprite->x);
    fire->sprite->set_y(g.hero->sprite->y);
    fire->vx = fire->vy = 0;
    fire->speed = 1;
    fire->update(1);
    EXPECT_EQ(fire->vx, 0);
    EXPECT_EQ(fire->vy, 0);
    fire->sprite->set_x(g.hero->sprite->x - 3);
    fire->update(1);
    EXPECT_GT(fire->vx, 0);  // steering towards the hero again
}

TEST_F(ZForestTest, SpiritBandsWarningsAndKill) {
    Game& g = forest(2.5, 2.5);
    auto e = make<SEvil>("SEvil", 15, 10);
    auto& b = *e->collideBounds;
    ASSERT_DOUBLE_EQ(b.xMax - b.xMin, 3);
    double top = 10 + b.yMin;  // the row band runs from top + 0.5 to top + 2.5
    struct Case {
        double x, y;
        int dir;
    };
    const Case cases[] = {
        {15, 16, 9}, {15, 2, 1}, {14, 16, 9}, {16, 16, 9},  // the column band: x from 14 to 16
        {13.9, 16, 0}, {16.1, 16, 0},                       // just outside it
        {22, top + 1.5, 6}, {5, top + 1.5, 4},              // the row band
        {22, top + 0.4, 0}, {22, top + 2.6, 0},
        {15, 8.5, 9},                                       // on the spirit's line: no division by n = 0
    };
    for (auto& c : cases) EXPECT_EQ(e->checkDie(c.x, c.y), c.dir) << c.x << "," << c.y;
    // A wall breaks the line; a runner does too, but only during the spirit's own tests.
    cell(g, 15, 13, "Full");
    EXPECT_EQ(e->checkDie(15, 16), 0);
    cell(g, 15, 13, "No");
    auto r = make<SRunner>("SRunner", 9, top + 2.5);
    EXPECT_FALSE(e->collideWith(r.get()));
    EXPECT_EQ(e->checkDie(5, top + 1.5), 4);
    e->checkKill = true;
    EXPECT_EQ(e->checkDie(5, top + 1.5), 0);
    e->checkKill = false;
    r->remove();

    // Beside the column facing it: warned once per entry, the level told of the danger each time.
    auto& h = hero(g);
    h.setDir(6);
    struct Walk {
        double x;
        bool awake;
    };
    const Walk walk[] = {{13, true}, {13, true}, {8, false}, {13, true}};
    int wakes = 0;
    for (auto& w : walk) {
        h.sprite->set_x(w.x);
        h.sprite->set_y(16);
        g.sylvesState->danger = false;
        bool before = e->isAwake;
        e->update(1);
        wakes += !before && e->isAwake;
        EXPECT_EQ(e->isAwake, w.awake) << w.x;
        EXPECT_EQ(g.sylvesState->danger, w.awake) << w.x;
        EXPECT_FALSE(h.isLocked());
    }
    EXPECT_EQ(wakes, 2);
    // A locked hero is not watched; free in the column, he is killed.
    h.sprite->set_x(15);
    h.setLock(true);
    e->update(1);
    EXPECT_EQ(count<SEvilBullet>(g), 0);
    h.setLock(false);
    e->update(1);
    EXPECT_TRUE(h.isLocked());
    EXPECT_EQ(count<SEvilBullet>(g), 8);
    EXPECT_TRUE(e->powerBlock(rt::String("Vadid")));
    // The fire's die: once, fading, recorded once, then removed.
    e->die();
    e->die();
    EXPECT_EQ(std::count(g.sylvesState->killed.begin(), g.sylvesState->killed.end(), e->posId), 1);
    run(g, 400);
    EXPECT_TRUE(e->isRemoved());
}

TEST_F(ZForestTest, MushroomsSwapAndCarry) {
    Game& g = forest(2.5, 2.5);
    anchor(g, "destMush1", 25, 4);
    anchor(g, "destMush2", 25, 15);
    g.sylvesState->mush = true;
    auto blue = make<SMush>("SMushBlue", 10.5, 10.5, rt::Value(rt::String("mush1")));
    auto red = make<SMush>("SMushRed", 20.5, 10.5, rt::Value(rt::String("mush2")));
    auto other = make<SMush>("SMushRed", 5.5, 15.5, rt::Value(rt::String("elsewhere")));
    EXPECT_TRUE(blue->isCollide);
    EXPECT_FALSE(red->isCollide);
    EXPECT_EQ(blue->dest.x, 25);
    EXPECT_EQ(red->dest.y, 15);
    EXPECT_EQ(other->dest.x, 0);
    EXPECT_EQ(other->dest.y, 0);
    // A sword blow is blocked; Vadid's bounce lands and swaps every mushroom.
    int life = blue->life;
    blue->hurt(g.hero.get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(blue->life, life);
    blue->hurt(power("Vadid").get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(blue->life, life + 1);
    EXPECT_FALSE(g.sylvesState->mush);
    EXPECT_TRUE(red->isToogling);
    EXPECT_TRUE(red->isCollide);  // rising: solid at once
    // A second bounce while they toggle is absorbed and swaps nothing.
    red->hurt(power("Vadid").get(), ent::Entity::defaultWeapon());
    EXPECT_FALSE(g.sylvesState->mush);
    run(g, 120);
    EXPECT_FALSE(blue->isCollide);
    EXPECT_FALSE(red->isToogling);

    // Bounced again with the hero on the blue one: it rises under him and carries him, through a
    // wall, to "destMush1" within 60 steps.
    for (int y = 0; y < 20; y++) cell(g, 18, y, "Full");
    g.hero->sprite->set_x(10.5);
    g.hero->sprite->set_y(10);
    red->hurt(power("Vadid").get(), ent::Entity::defaultWeapon());
    EXPECT_TRUE(blue->isCollide);
    EXPECT_TRUE(hero(g).isLocked());
    run(g, 61);
    EXPECT_DOUBLE_EQ(g.hero->sprite->x, 25);
    EXPECT_DOUBLE_EQ(g.hero->sprite->y, 4);
    EXPECT_FALSE(hero(g).isLocked());
}

TEST_F(ZForestTest, FairySteersChargesAndIsCalledBack) {
    Game& g = forest(10.5, 12.5);
    auto& h = hero(g);
    h.setDir(6);
    auto d = make<SDragon>("SDragon", 20.5, 12.5);
    auto r = make<SRunner>("SRunner", 15.5, 12.5);
    h.unlockSpecial(rt::String("Fairy"), 0);
    ASSERT_EQ(count<Fairy>(g), 1);
    Fairy* f = nullptr;
    for (auto& e : g.entities)
        if (auto* x = dynamic_cast<Fairy*>(e.get())) f = x;
    rt::Ref<Fairy> fairy(f);
    EXPECT_GT(fairy->xAcc, 0);  // pushed along the hero's facing
    EXPECT_EQ(g.scroll->follow.get(), fairy.get());
    EXPECT_FALSE(fairy->collideWith(d.get()));
    EXPECT_FALSE(fairy->collideWith(r.get()));
    // Steered right by the axis, it flies through the runner.
    g.keys->down.xAxis = 1;
    for (int i = 0; i < 200 && fairy->sprite->x < 17; i++) run(g, 1);
    EXPECT_GT(fairy->sprite->x, 16);
    EXPECT_FALSE(fairy->hide);
    // Reaching the dragon with attack down charms it rather than calling the fairy back.
    fairy->sprite->set_x(d->sprite->x);
    fairy->sprite->set_y(d->sprite->y - 1 + fairy->sprite->get_z());
    g.keys->pressed.attack = true;
    fairy->update(1);
    g.keys->pressed.attack = false;
    g.keys->down.xAxis = 0;
    ASSERT_TRUE(fairy->hide);
    EXPECT_TRUE(fairy->isRemoved());
    EXPECT_EQ(g.scroll->follow.get(), d.get());
    g.keys->pressed.attack = false;
    run(g, 10);
    EXPECT_GT(d->sprite->get_color()->x, 1);  // the glow
    EXPECT_EQ(count<SDragonFire>(g), 0);
    g.keys->pressed.attack = true;
    run(g, 1);
    g.keys->pressed.attack = false;
    EXPECT_DOUBLE_EQ(d->sprite->get_color()->x, 1);
    // Held while counted: a flame gone and freed must not lend its address to a later one.
    std::set<SDragonFire*> flames;
    std::vector<rt::Ref<ent::Entity>> held;
    for (int i = 0; i < 61; i++) {
        run(g, 1);
        for (auto& e : g.entities)
            if (auto* fl = dynamic_cast<SDragonFire*>(e.get()); fl && flames.insert(fl).second) held.push_back(e);
    }
    EXPECT_EQ(flames.size(), 15u);
    held.clear();
    run(g, 90);
    EXPECT_EQ(g.scroll->follow.get(), g.hero.get());
    EXPECT_TRUE(h.isLocked());
    run(g, 35);
    EXPECT_FALSE(h.isLocked());
    // A second remove does not call the level's hook again (and does not fail).
    fairy->remove();
}

TEST_F(ZForestTest, BushesBreakOnceAndDropByLevel) {
    struct Case {
        const char* what;
        bool drop;
        int level;
        int minMax, maxMax;  // bounds of the largest gold piece dropped
    };
    // The gold pieces go up to max(10, the player's level).
    const Case cases[] = {{"low level", true, 1, 1, 10}, {"high level", true, 30, 11, 30}, {"drop off", false, 30, 0, 0}};
    for (auto& c : cases) {
        Game& g = open(2.5, 2.5, 1);
        std::string t = data();
        size_t at = t.find("\"name\":\"monster\",\"columns\":");
        t.insert(t.find("\"lines\":[", at) + 9, row("ZBush", 1, 0, 4) + row("ZPot", 1, 0, 4));
        Data::load(rt::String(t));
        if (!g.state->level) g.state->level.emplace();
        g.state->level->level = c.level;
        auto bush = make<Bush>("ZBush", 10.5, 10.5);
        bush->scriptSpecial(rt::String("drop"), rt::Value(c.drop), nullptr);
        size_t before = g.entities.size();
        bush->hurt(g.hero.get(), ent::Entity::defaultWeapon());
        EXPECT_FALSE(bush->isCollide) << c.what;
        EXPECT_EQ(bush->life, 0) << c.what;
        int most = 0, drops = 0;
        for (size_t i = before; i < g.entities.size(); i++)
            if (auto* d = dynamic_cast<ent::Drop*>(g.entities[i].get())) {
                drops++;
                most = std::max(most, d->dropKind.amount);
            }
        EXPECT_EQ(drops > 0, c.drop) << c.what;
        EXPECT_GE(most, c.minMax) << c.what;
        EXPECT_LE(most, c.maxMax) << c.what;
        // A second blow on the broken bush does nothing.
        size_t after = g.entities.size();
        bush->hurt(g.hero.get(), ent::Entity::defaultWeapon());
        EXPECT_EQ(g.entities.size(), after) << c.what;
        // Before the first visit of the forest nothing is recorded.
        EXPECT_FALSE(g.sylvesState) << c.what;
        run(g, 60);
        EXPECT_TRUE(bush->isRemoved()) << c.what;
    }
}

TEST_F(ZForestTest, SquirrelThrowsOnAQuarterTurn) {
    struct Q {
        double angle;
        int k;
    };
    for (auto c : {Q{0, 0}, Q{-M_PI / 2, 3}, Q{M_PI, 2}, Q{-M_PI, 2}, Q{-M_PI / 4, 0}, Q{M_PI / 4 - 0.01, 0},
                   Q{M_PI / 4 + 0.01, 1}, Q{3 * M_PI / 4 + 0.01, 2}})
        EXPECT_EQ(Squirrel::quarterOf(c.angle), c.k) << c.angle;
    Game& g = forest(10.5, 6.5);
    auto s = make<Squirrel>("ZSquirrel", 11.5, 9.5);  // the hero up and a little left
    s->set_state(MobState::Attack);
    int steps = 0;
    while (count<ent::z::projectiles::Nut>(g) == 0 && steps < 300) {
        run(g, 1);
        steps++;
    }
    ASSERT_EQ(count<ent::z::projectiles::Nut>(g), 1);
    for (auto& e : g.entities) {
        if (auto* n = dynamic_cast<ent::z::projectiles::Nut*>(e.get())) {
            EXPECT_DOUBLE_EQ(n->ang, 3 * M_PI / 2);  // the hero up and a little left: straight up
        }
    }
}

TEST_F(ZForestTest, ButterflyAndSporeRing) {
    Game& g = forest(2.5, 2.5);
    auto bf = make<Butterfly>("ZButterfly", 10.5, 10.5);
    int life = bf->life;
    bf->hurt(g.hero.get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(bf->life, life);
    // Not landed: no take-off even with the hero beside it.
    bf->dz = 0.3;
    g.hero->sprite->set_x(10.5);
    g.hero->sprite->set_y(11);
    bf->updateState(1);
    EXPECT_EQ(bf->state.kind, MobState::Stand);
    bf->dz = 0;
    bf->updateState(1);
    EXPECT_EQ(bf->state.kind, MobState::Patrol);

    auto m = make<Mushroom>("ZMushroom", 20.5, 10.5);
    m->set_state(MobState::Attack);
    for (int i = 0; i < 120 && count<ent::z::projectiles::Spore>(g) == 0; i++) run(g, 1);
    std::vector<double> angles;
    for (auto& e : g.entities)
        if (auto* sp = dynamic_cast<ent::z::projectiles::Spore*>(e.get()))
            if (sp->owner.get() == m.get()) angles.push_back(sp->ang);
    ASSERT_EQ(angles.size(), 8u);
    for (size_t i = 0; i < 8; i++) EXPECT_NEAR(angles[i], i * M_PI / 4, 1e-9);
}

}  // namespace zforest_test
