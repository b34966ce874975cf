// The allies' powers in platform mode: where each ally appears and faces, Vadid's ground search, his
// fall through the crates and rocks, the one strike per fighter per power, the aftershocks' ground
// snap, Rariza's descent and bolt fans with their freezing, Deza's dash and slash, the summoning at
// level 2, and a level left in the middle of a power.
#include "platform_monsters_fixture.h"

#include <cmath>

#include "ent/Npc.h"
#include "ent/p/fx/AllyPowers.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/objects/Props.h"
#include "ent/p/projectiles/AllyShots.h"
#include "game/Keys.h"

namespace platform_allies_test {

using namespace pmfix;
namespace pfx = ent::p::fx;
namespace shots = ent::p::projectiles;

namespace {

class AlliesTest : public PlatformMonstersTest {
protected:
    void SetUp() override {
        PlatformMonstersTest::SetUp();
        hxd::fmt::pak::Writer w;
        for (const char* p : {"sfxBank/break_box.wav", "sfxBank/break_rock.wav", "sfxBank/mobs/rock_fall_impact.wav",
                              "sfxBank/mobs/rockbig_fall_impact.wav"})
            w.add(p, gametest::wavBytes());
        w.add("past/fx/vadid_power.png", pngBytes(root, 64, 64, 200));
        w.add("past/fx/color_test.png", pngBytes(root, 4, 4, 200));
        std::string extra = root + "/allies.pak";
        w.writeFile(extra);
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
    }
    Game& open(int time = 0, int w = 40, int h = 24) {
        Game& g = begin(time);
        std::string t = entityData();
        size_t at = t.find("{\"id\":\"Deza\",\"name\":\"Deza\"}");
        t.insert(at, "{\"id\":\"Vadid\",\"name\":\"Vadid\"},{\"id\":\"Rariza\",\"name\":\"Rariza\"},");
        at = t.find("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\"");
        std::string prow = platformRows();
        std::string rat = "\"id\":\"PRat\",\"name\":\"PRat\",\"life\":4,\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":0";
        size_t r = prow.find(rat);
        EXPECT_NE(r, std::string::npos);
        prow[r + rat.size() - 1] = '2';  // a boss
        t.insert(at, prow);
        Data::load(rt::String(t));
        auto rows = room(w, h);
        draw(g, rows);
        camera(g, 20, 12);
        return g;
    }
    // A floor along row y (solid from y down).
    static void floorAt(Game& g, int y, int x0 = 0, int x1 = 40) {
        auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
        for (int yy = y; yy < l.height; yy++)
            for (int x = x0; x < x1 && x < l.width; x++) l.collideTag->set(x + yy * l.width, map::CollideKind::Full);
    }
    static ent::Npc* figure(Game& g, const char* kind) {
        for (auto& e : g.entities)
            if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && !n->isRemoved() && n->npcKind == rt::String(kind)) return n;
        return nullptr;
    }
    void run(Game& g, int n) { step(g, 1, n); }
};

}  // namespace

TEST_F(AlliesTest, PlacementAndFacingByEraInputAndLastFacing) {
    struct Case {
        int time;
        double axis;
        int lastLR;
        double rotation;        // Rariza's and Deza's
        double rx, ry, rz;      // Rariza from the hero at (20, 15); a negative height is the hero's own
        double dx;              // Deza
        double vx, vy;          // Vadid
    };
    // K (Rariza's offset) 2, 2, 1, H (Deza's) 0.6, 1, 2, D (Vadid's height) 7, 10, 5 and W (his
    // offset) 4, 6, 2 in the past, present and futur.
    const Case cases[] = {
        {0, 0, 6, 0, 22, 15, 2, 19.4, 24, 8},         {0, 0, 4, M_PI, 18, 15, 2, 20.6, 16, 8},
        {0, -1, 6, M_PI, 18, 15, 2, 20.6, 16, 8},     {0, 1, 4, 0, 22, 15, 2, 19.4, 24, 8},
        {1, 0, 6, 0, 22, 15, 4, 19, 26, 5},           {1, 0, 4, M_PI, 18, 15, 4, 21, 14, 5},
        {1, -1, 6, M_PI, 18, 15, 4, 21, 14, 5},       {1, 1, 4, 0, 22, 15, 4, 19, 26, 5},
        {2, 0, 6, 0, 21, 15, -1, 18, 22, 10},         {2, 0, 4, M_PI, 19, 15, -1, 22, 18, 10},
        {2, 1, 4, 0, 21, 15, -1, 18, 22, 10},
    };
    for (auto& c : cases) {
        // The fixture's level has a past variant only: the era is the state's time, set after.
        Game& g = open(0);
        g.state->currentTime = c.time;
        auto& h = hero(g, 20, 15);
        h.lastLR = c.lastLR;
        g.keys->down.xAxis = c.axis;
        std::string what = "time " + std::to_string(c.time) + " axis " + std::to_string(c.axis) + " last " +
                           std::to_string(c.lastLR);
        auto r = rt::create<pfx::RarizaPower>(rt::Ref<ent::Entity>(&h), 0);
        auto d = rt::create<pfx::DezaPower>(rt::Ref<ent::Entity>(&h), 0);
        auto v = rt::create<pfx::VadidPower>(rt::Ref<ent::Entity>(&h), 0);
        EXPECT_NEAR(r->rariza->get_rotation(), c.rotation, 1e-9) << what;
        EXPECT_NEAR(r->rariza->sprite->x, c.rx, 1e-9) << what;
        EXPECT_NEAR(r->rariza->sprite->y, c.ry, 1e-9) << what;
        EXPECT_NEAR(r->rariza->sprite->get_z(), c.rz < 0 ? h.sprite->get_z() : c.rz, 1e-9) << what;
        EXPECT_TRUE(r->rariza->noRecal && !r->rariza->allowGravity && !r->rariza->isCollide) << what;
        EXPECT_NEAR(d->deza->get_rotation(), c.rotation, 1e-9) << what;
        EXPECT_NEAR(d->deza->sprite->x, c.dx, 1e-9) << what;
        EXPECT_FALSE(d->deza->allowGravity) << what;
        EXPECT_NEAR(v->vadid->get_rotation(), M_PI / 2, 1e-9) << what;
        EXPECT_NEAR(v->vadid->sprite->x, c.vx, 1e-9) << what;
        EXPECT_NEAR(v->vadid->sprite->y, c.vy, 1e-9) << what;
        EXPECT_TRUE(v->vadid->noRecal && v->vadid->allowGravity) << what;
        g.keys->down.xAxis = 0;
        run(g, 400);
        EXPECT_EQ(figure(g, "Rariza"), nullptr) << what;
        EXPECT_EQ(figure(g, "Deza"), nullptr) << what;
        EXPECT_EQ(figure(g, "Vadid"), nullptr) << what;
    }
}

TEST_F(AlliesTest, LevelTwoIsOnlyTheSummoning) {
    Game& g = open(0);
    auto& h = hero(g, 20, 15);
    int bolts = pfx::RarizaPower::bolts, slashes = pfx::DezaPower::slashes;
    for (const char* who : {"Rariza", "Deza", "Vadid"}) {
        size_t before = g.entities.size();
        h.unlockSpecial(rt::String(who), 2);
        EXPECT_EQ(figure(g, who), nullptr) << who;
        EXPECT_LE(g.entities.size(), before + 1) << who;  // at most the summoning's own marker
    }
    run(g, 300);
    EXPECT_EQ(pfx::RarizaPower::bolts, bolts);
    EXPECT_EQ(pfx::DezaPower::slashes, slashes);
}

TEST_F(AlliesTest, GroundSearchKeepsTheLowestSurfaceNotBelowTheStart) {
    struct Case {
        const char* what;
        std::vector<int> floors;  // rows made solid under Vadid's column (each one row thick)
        double heroY;
        int stopY;
        int height = 24;
    };
    const Case cases[] = {
        {"the hero's floor", {16}, 15.5, 16},
        {"a ledge above the start wins over the floor", {13, 16}, 15.5, 16},
        {"surface above only", {14}, 15.5, 14},
        {"only a surface below: the first one", {19, 21}, 15.5, 19},
        {"stacked rows count once", {16, 17, 18}, 15.5, 16},
        {"none within reach: the start row", {}, 5.5, 6, 40},
    };
    for (auto& c : cases) {
        Game& g = open(0, 40, c.height);
        auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
        for (int y = 1; y < l.height - 1; y++)
            for (int x = 1; x < l.width - 1; x++) l.collideTag->set(x + y * l.width, map::CollideKind::No);
        for (int y : c.floors)
            for (int x = 20; x < 30; x++) l.collideTag->set(x + y * l.width, map::CollideKind::Full);
        auto& h = hero(g, 20, c.heroY);
        h.lastLR = 6;
        auto v = rt::create<pfx::VadidPower>(rt::Ref<ent::Entity>(&h), 0);
        EXPECT_EQ(v->startY, int(std::ceil(c.heroY))) << c.what;  // rounded up
        ASSERT_TRUE(v->stopY) << c.what;
        EXPECT_EQ(*v->stopY, c.stopY) << c.what;
        v->vadid->remove();
    }
}

TEST_F(AlliesTest, AftershocksSnapToTheGroundWithinAHundredMoves) {
    Game& g = open(0);
    floorAt(g, 16);
    auto& h = hero(g, 20, 15.9);
    auto v = rt::create<pfx::VadidPower>(rt::Ref<ent::Entity>(&h), 0);
    EXPECT_NEAR(v->groundAt(10, 15.5), 16, 0.11);  // over the floor: down onto it
    EXPECT_NEAR(v->groundAt(10, 17.5), 16, 0.11);  // inside it: up out of it
    auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
    for (int y = 1; y < l.height - 1; y++) l.collideTag->set(35 + y * l.width, map::CollideKind::No);
    for (int y = 16; y < l.height; y++) l.collideTag->set(35 + y * l.width, map::CollideKind::No);
    EXPECT_NEAR(v->groundAt(35.5, 2.0), 12.0, 1e-6);  // nothing within reach: ten tiles on
    v->vadid->remove();
}

TEST_F(AlliesTest, VadidBreaksCratesAndRocksOnceAndStrikesEachFighterOnce) {
    Game& g = open(0);
    floorAt(g, 20);
    auto& h = hero(g, 16, 19.9);
    h.lastLR = 6;
    // Vadid falls at x 20 from y 13; a crate and a rock wait on his way down, monsters around.
    auto box = make<ent::p::objects::Box>("PBox", 20, 16);
    auto rock = make<ent::p::objects::Rock>("PRock", 20, 18);
    auto near = make<ent::p::Mob>("PSlime", 21.5, 19.9);
    auto refuses = make<ent::p::Mob>("PSlime", 18.5, 19.9);
    auto aftershock = make<ent::p::Mob>("PSlime", 28, 19.9);  // reached by the level-1 pair at +8 only
    near->life = refuses->life = aftershock->life = 1000;
    int hurts = 0;
    auto v = rt::create<pfx::VadidPower>(rt::Ref<ent::Entity>(&h), 1);
    ASSERT_TRUE(v->stopY);
    EXPECT_EQ(*v->stopY, 20);
    int lifeNear = near->life, lifeAfter = aftershock->life, lifeRefuses = refuses->life;
    bool boxHit = false, rockHit = false;
    for (int i = 0; i < 400; i++) {
        refuses->isBlinking = true;  // refuses every power
        run(g, 1);
        boxHit = boxHit || std::count(v->hitted.begin(), v->hitted.end(), rt::Ref<ent::Entity>(box.get())) == 1;
        rockHit = rockHit || std::count(v->hitted.begin(), v->hitted.end(), rt::Ref<ent::Entity>(rock.get())) == 1;
        if (boxHit && rockHit && !v->landed) hurts = 1;
    }
    EXPECT_EQ(hurts, 1) << "crate and rock broken during the fall";
    EXPECT_TRUE(box->isRemoved() || box->life < 1);
    // Each once in the shared list, however many waves reached them.
    for (ent::Entity* e : {static_cast<ent::Entity*>(near.get()), static_cast<ent::Entity*>(refuses.get()),
                           static_cast<ent::Entity*>(aftershock.get()), static_cast<ent::Entity*>(box.get())})
        EXPECT_EQ(std::count(v->hitted.begin(), v->hitted.end(), rt::Ref<ent::Entity>(e)), 1);
    EXPECT_EQ(std::count(v->hitted.begin(), v->hitted.end(), rt::Ref<ent::Entity>(&h)), 0);
    EXPECT_LT(near->life, lifeNear);
    EXPECT_LT(aftershock->life, lifeAfter);
    EXPECT_EQ(refuses->life, lifeRefuses);  // marked, not hurt
    EXPECT_EQ(v->waves.size(), size_t(5));
    EXPECT_NEAR(v->waves[1]->x - v->vadid->sprite->x, 4, 1e-9);
    EXPECT_NEAR(v->waves[2]->x - v->vadid->sprite->x, -4, 1e-9);
    EXPECT_NEAR(v->waves[3]->x - v->vadid->sprite->x, 8, 1e-9);
    EXPECT_NEAR(v->waves[3]->power, 0.6, 1e-9);
    EXPECT_NEAR(v->waves[1]->y, 20, 0.11);
    EXPECT_EQ(figure(g, "Vadid"), nullptr);
    for (auto& w : v->waves) EXPECT_TRUE(w->ended);
}

TEST_F(AlliesTest, RarizaDescendsToTheFloorAndFiresHerFan) {
    // Descent: z never below 0, the landing on the step after it reaches 0.
    Game& g = open(0);
    floorAt(g, 16);
    auto& h = hero(g, 20, 15.9);
    h.lastLR = 6;
    auto r = rt::create<pfx::RarizaPower>(rt::Ref<ent::Entity>(&h), 0);
    std::vector<double> zs;
    for (int i = 0; i < 12; i++) {
        run(g, 1);
        zs.push_back(r->rariza->sprite->get_z());
    }
    // v grows by 0.1 a step after each drop: 0, 0.1, 0.3, 0.6, 1.0, then the rest.
    const double want[] = {2, 1.9, 1.7, 1.4, 1.0, 0.5, 0, 0};
    for (size_t i = 0; i < 8; i++) EXPECT_NEAR(zs[i], want[i], 1e-9) << i;
    EXPECT_FALSE(r->rariza->noRecal);
    // The fans.
    auto five = pfx::RarizaPower::fanAngles(0, 0), eleven = pfx::RarizaPower::fanAngles(1, M_PI);
    ASSERT_EQ(five.size(), size_t(5));
    ASSERT_EQ(eleven.size(), size_t(11));
    EXPECT_NEAR(five.front(), -0.6, 1e-12);
    EXPECT_NEAR(five.back(), 0.6, 1e-12);
    EXPECT_NEAR(eleven.front(), M_PI - 1.75, 1e-12);
    EXPECT_NEAR(eleven.back(), M_PI + 1.75, 1e-12);
    int before = pfx::RarizaPower::bolts;
    run(g, 20);
    EXPECT_EQ(pfx::RarizaPower::bolts - before, 5);
    EXPECT_EQ(count<shots::RarizaBolt>(g), 5);
    run(g, 400);
    EXPECT_EQ(count<shots::RarizaBolt>(g), 0);
    EXPECT_EQ(figure(g, "Rariza"), nullptr);
}

TEST_F(AlliesTest, IceBoltFreezesOnceSkipsTheFrozenAndTheHero) {
    Game& g = open(0);
    floorAt(g, 16);
    auto& h = hero(g, 5, 15.9);
    auto mob = make<ent::p::Mob>("PSlime", 12, 15);
    auto boss = make<ent::p::Mob>("PRat", 15, 15);
    auto frozen = make<ent::p::Mob>("PSlime", 18, 15);
    mob->life = boss->life = frozen->life = 1000;
    frozen->freeze(0.3, 100);
    int lifeFrozen = frozen->life;
    auto b = rt::create<shots::RarizaBolt>(0, &h, 4.0, 15.0, 0.0);
    run(g, 60);
    EXPECT_NEAR(mob->get_freezeFactor(), 0.1, 1e-9);
    EXPECT_NEAR(boss->get_freezeFactor(), 0.5, 1e-9);
    EXPECT_EQ(frozen->life, lifeFrozen);
    EXPECT_EQ(std::count(b->hitted.begin(), b->hitted.end(), rt::Ref<ent::Entity>(mob.get())), 1);
    EXPECT_EQ(std::count(b->hitted.begin(), b->hitted.end(), rt::Ref<ent::Entity>(&h)), 0);
    // It fades after 60 steps and goes once its trail is gone.
    run(g, 200);
    EXPECT_TRUE(b->isRemoved());
    EXPECT_TRUE(b->parts.empty());
    EXPECT_EQ(b->s, nullptr);
}

TEST_F(AlliesTest, DashLengthsAndOneSlashThatRetriesARefusingObject) {
    EXPECT_EQ(pfx::DezaPower::dashSteps(0.6, 0.82), 21);
    EXPECT_EQ(pfx::DezaPower::dashSteps(0.4, 0.82), 19);
    for (int time : {0}) {
        Game& g = open(time);
        floorAt(g, 16);
        auto& h = hero(g, 10, 15.9);
        h.lastLR = 6;
        int slashes = pfx::DezaPower::slashes;
        auto d = rt::create<pfx::DezaPower>(rt::Ref<ent::Entity>(&h), 0);
        run(g, 200);
        EXPECT_EQ(pfx::DezaPower::slashes - slashes, 1) << time;
        EXPECT_EQ(figure(g, "Deza"), nullptr) << time;
    }
    // The slash: an object whose hook refuses once is struck on a later step; each fighter once.
    Game& g = open(0);
    floorAt(g, 16);
    auto& h = hero(g, 5, 15.9);
    auto obj = rt::create<ent::Npc>(rt::String("Deza"), rt::String("target"), rt::String(), 8.0, 15.0);
    int calls = 0;
    obj->powerScript = [&calls](rt::String p, int32_t, rt::Callback<void()>) {
        EXPECT_EQ(p.utf8(), "Deza");
        calls++;
    };
    obj->scriptLock = true;
    auto mob = make<ent::p::Mob>("PSlime", 9, 15);
    mob->life = 1000;
    int life = mob->life;
    auto s = rt::create<shots::DezaSlash>(0, &h, 6.0, 15.0);
    run(g, 2);
    EXPECT_EQ(calls, 0);
    obj->scriptLock = false;
    run(g, 2);
    EXPECT_EQ(calls, 1);
    run(g, 40);
    EXPECT_EQ(calls, 1);
    EXPECT_LT(mob->life, life);
    EXPECT_EQ(std::count(s->hitted.begin(), s->hitted.end(), rt::Ref<ent::Entity>(mob.get())), 1);
    run(g, 200);
    EXPECT_TRUE(s->isRemoved());
    obj->remove();
}

TEST_F(AlliesTest, LeavingTheLevelMidPowerLeavesNothingBehind) {
    // The live count after a level left with no power playing, and after one left while all three
    // play (the bolts, the slash and the waves out, a monster struck and frozen).
    auto leave = [this](bool powers, int at) {
        Game& g = open(0);
        floorAt(g, 16);
        auto& h = hero(g, 20, 15.9);
        auto m = make<ent::p::Mob>("PRat", 23, 15.9);
        m->life = 1000;
        m = nullptr;
        if (powers)
            for (const char* who : {"Rariza", "Deza", "Vadid"}) h.unlockSpecial(rt::String(who), 1);
        run(g, at);
        size_t queued = g.event->updateList.size();
        Game& g2 = open(0);
        run(g2, 600);
        ent::Entity::releaseRemoved();
        return std::make_pair(ent::Entity::liveCount(), queued);
    };
    for (int at : {5, 40}) {
        auto quiet = leave(false, at), busy = leave(true, at);
        EXPECT_GT(busy.second, quiet.second + 3) << at;
        EXPECT_EQ(busy.first, quiet.first) << at;
    }
}

}  // namespace platform_allies_test
