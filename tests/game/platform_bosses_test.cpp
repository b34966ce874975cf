// The platform bosses: the runner boss's bag, difficulty, entrance and chase; the spider's thread,
// bounce and fall; the final boss's robots; the ground final boss's landing points, attack bag,
// time-stop answer, charge and laser camera, and its transformation; the flying boss's armour,
// waves, formation order and attack bag.
#include "platform_monsters_fixture.h"

#include <cmath>
#include <map>

#include "ent/Damage.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/BossRobots.h"
#include "ent/p/monsters/Cherry.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/p/monsters/Spider.h"
#include "ent/p/projectiles/HybridShots.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Bounds.h"
#include "game/Action.h"
#include "map/Trigger.h"
#include "map/fx/Scene.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace platform_bosses_test {

using namespace pmfix;
using ent::p::Mob;
using ent::p::MobState;
namespace mon = ent::p::monsters;

// Builds on the monster fixture: bosses() opens a game whose entity table and pictures suit the
// bosses, hit() lands one blow. The tests then move a boss step by step with tick() and read its
// fields directly, often setting the state by hand to reach the branch they want.
class PlatformBossesTest : public PlatformMonstersTest {
protected:
    // The rows of the factory, the flying boss's parts and amoeba, and bosses with lives fit for
    // each test (the runner's 300, as in its entrance table).
    Game& bosses(int time = 0, int cherryLife = 300) {
        Game& g = start("PWalls", time);
        // The pictures the bosses cut.
        hxd::fmt::pak::Writer w;
        struct Pic {
            const char* path;
            int w, h;
        };
        for (Pic p : {Pic{"past/fx/hybridLaser.png", 64, 32}, Pic{"present/fx/laser.png", 32, 16},
                      Pic{"present/fx/bot_bullet.png", 48, 16}, Pic{"present/fx/armor_explode.png", 144, 16},
                      Pic{"present/fx/hybridBeam.png", 48, 64}, Pic{"past/fx/hybridbossFlash.png", 96, 96},
                      Pic{"past/objects/boss1.png", 64, 96}, Pic{"past/objects/boss2.png", 36, 28}})
            w.add(p.path, pngBytes(root, p.w, p.h, 200));
        // The pak goes under the test's own root and is added to the loader already in use. A test
        // that calls bosses() twice writes the same path again.
        std::string extra = root + "/platform_bosses.pak";
        w.writeFile(extra);
        dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(extra));
        std::string t = entityData();
        // The new rows go in just before the Bat row, so this text has to match the fixture's data
        // to the letter. Each row ends in a comma, which keeps the list valid JSON when it is
        // followed by an existing row.
        size_t at = t.find("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\"");
        EXPECT_NE(at, std::string::npos);
        std::string rows;
        auto row = [&](const std::string& key, int life, int flags) {
            rows += "{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"" + key +
                    "\",\"name\":\"" + key + "\",\"life\":" + std::to_string(life) +
                    ",\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":" + std::to_string(flags) + "},";
        };
        // Walking the factory's own table gives every key it can build a row. The lives are picked
        // for the tests: 20 lets a final boss take several hits of 1 in a row, and 4 lets a hit of
        // 100 finish an armour part at once.
        for (auto& r : ent::p::MobFactory::table()) {
            std::string k = r.key;
            if (k == "PCherry")
                row(k, cherryLife, 2);
            else if (k == "PHybrid" || k == "SHybrid")
                row(k, 20, 2);
            else
                row(k, 4, 0);
        }
        for (const char* k : {"SArmorCorpse", "SArmorHead", "SArmorChest", "SArmorMouth"}) row(k, 4, 0);
        row("SHybridAmibe", 1, 0);
        t.insert(at, rows);
        Data::load(rt::String(t));
        // With mobPower at 1 and a step of one sixtieth of a second, times in seconds turn into
        // the step counts tested below: 1.5 s is 90 steps, 0.35 s is 21 and 4 s is 240. The first
        // two are static, so they outlive this game.
        logic::Logic::mobPower = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        g.dt = 1;
        return g;
    }
    // Blinking is cleared before the blow, so several calls in a row without a step between them
    // all count. The tests of four hits and then a fifth depend on this.
    static void hit(Mob& m, int damage = 1) {
        auto d = rt::create<ent::Damage>(damage, m.sprite->x, m.sprite->y - 0.5);
        m.isBlinking = false;
        m.hurt(d.get(), Mob::pushWeapon(0));
    }
    // The view's width in tiles.
    static double viewW(Game& g) { return double(g.sfx->width) / g.level->cellSize; }
};

// ---------------------------------------------------------------- runner boss

TEST_F(PlatformBossesTest, CherryBagRestAndBoltsFollowTheDifficulty) {
    Game& g = bosses();
    draw(g, room(60, 12));
    camera(g, 20, 6);
    hero(g, 10, 10.999);
    auto c = make<mon::Cherry>("PCherry", 20, 10.999);
    // A full bag runs each action as often as it holds it before refilling.
    std::map<int, int> seen;
    // The bag is emptied first so that the loop starts from a fresh setActions() and not from
    // whatever the constructor left. Eleven draws are exactly one bag: 2 + 3 + 1 + 3 + 2.
    c->actions.clear();
    for (int i = 0; i < 11; i++) {
        if (c->actions.empty() && i > 0) break;
        if (c->actions.empty()) c->setActions();
        size_t before = c->actions.size();
        // Writing the field skips set_state(), so nothing that goes with entering Stand happens
        // here. The set_state(Jump) that follows is what takes one action out of the bag and notes
        // it in lastAction.
        c->state = MobState::Stand;
        c->set_state(MobState::Jump);
        EXPECT_EQ(c->actions.size(), before - 1);
        seen[c->lastAction]++;
        // Drops what the chosen action has scheduled, so that it can't run on into the next draw.
        c->event->clear(true);
    }
    EXPECT_TRUE(c->actions.empty());
    EXPECT_EQ(seen, (std::map<int, int>{{0, 2}, {1, 3}, {2, 1}, {3, 3}, {4, 2}}));
    // Rest between actions and bolts of a kick jump: an unset mode counts as not 0.
    struct Row {
        std::optional<int32_t> mode;
        int rest, bolts;
    };
    // The unset mode shares its rest with modes 1 and 2 but its bolt count with mode 1 only, so a
    // test for "not 0" and a lookup by mode must both handle the empty value.
    for (Row r : {Row{0, 30, 2}, Row{1, 15, 3}, Row{2, 15, 5}, Row{std::nullopt, 15, 3}}) {
        g.state->gameMode = r.mode;
        EXPECT_EQ(c->restSteps(), r.rest);
        EXPECT_EQ(c->kickJumpBolts(), r.bolts);
        // The rest is written to sleep on entering Stand, so the state is first put elsewhere by
        // hand and then changed through set_state().
        c->state = MobState::Jump;
        c->set_state(MobState::Stand);
        EXPECT_EQ(c->sleep, r.rest);
    }
}

TEST_F(PlatformBossesTest, CherryEntranceFillsTheBarAndResumesTheScript) {
    struct Row {
        int life, steps;
    };
    // 300 adds 3 a step and ends on the 101st step at 300; a row under 100 still fills (the
    // refill is kept unrounded).
    for (Row r : {Row{300, 101}, Row{50, 102}}) {
        Game& g = bosses(0, r.life);
        draw(g, room(60, 12));
        camera(g, 20, 6);
        auto& h = hero(g, 10, 10.999);
        auto c = make<mon::Cherry>("PCherry", 20, 10.999);
        EXPECT_FALSE(g.ui->hasBossBar()) << "hidden until the entrance";
        // The callback captures step by reference and so records the step during which the script
        // is resumed. That is why step is declared outside the loop; -1 means not called yet, and
        // 0 would mean called at once, before any step.
        int resumed = -1, step = 0;
        c->scriptSpecial(rt::String("runner"), rt::Value(rt::String("boss")), [&] { resumed = step; });
        EXPECT_EQ(c->state, MobState::Start);
        EXPECT_TRUE(g.ui->hasBossBar());
        // The pivot is taken from the hero's place and not from hers: with him at 10 it lies at
        // 22.5, although she was made at 20.
        EXPECT_DOUBLE_EQ(c->roomPivotX, h.sprite->x + 12.5);
        for (step = 1; step <= 400 && resumed < 0; step++) tick(g, *c);
        EXPECT_EQ(resumed, r.steps) << r.life;
        EXPECT_EQ(c->life, r.life);
        EXPECT_EQ(c->state, MobState::Stand);
        // She is removed and released before the next row opens a new game, so nothing of this
        // entrance carries over.
        c->remove();
        ent::Entity::releaseRemoved();
    }
}

TEST_F(PlatformBossesTest, CherryChaseHitsCountOneAndLeavingTheViewIsNoDeath) {
    Game& g = bosses();
    auto rows = room(200, 12);
    rows[0] = std::string(200, '.');  // open sky: the chase drops her in from the top
    draw(g, rows);
    camera(g, 20, 6);
    hero(g, 10, 10.999);
    auto c = make<mon::Cherry>("PCherry", 20, 10.999);
    c->life = 100;
    bool died = false;
    // The handler only raises a flag, which has to stay down to the end: her exit must remove her
    // without going through the death report.
    c->onDieEvent = [&](rt::Callback<void()>) { died = true; };
    bool k = false;
    c->scriptSpecial(rt::String("runner"), rt::Value(rt::String("run")), [&] { k = true; });
    EXPECT_TRUE(k) << "the chase calls the script on at once";
    EXPECT_EQ(c->state, MobState::Special);
    EXPECT_DOUBLE_EQ(c->sprite->x, c->viewRight() + 1);
    EXPECT_NEAR(c->sprite->y, 11, 1e-9) << "lowered to the floor";
    camera(g, c->sprite->x - 3, 6);
    // The blow is 50 against a life of 100, so ordinary damage would leave 50. The 99 expected
    // below shows that the size of the blow is ignored during the chase.
    auto big = rt::create<ent::Damage>(50, c->sprite->x, c->sprite->y - 1);
    c->hurt(big.get(), Mob::pushWeapon(0));
    EXPECT_EQ(c->life, 99) << "every chase hit deals 1";
    // A second "runner" starts the chase again, from beyond the edge at speed 0.
    camera(g, 20, 6);
    for (int i = 0; i < 30; i++) tick(g, *c);
    EXPECT_GT(c->speed, 0.1);
    // The script may pass no callback, and the restart has to cope with that. It resets place and
    // speed but not life, which is still 99 at the end.
    c->scriptSpecial(rt::String("runner"), rt::Value(rt::String("run")), nullptr);
    EXPECT_DOUBLE_EQ(c->speed, 0);
    EXPECT_DOUBLE_EQ(c->sprite->x, c->viewRight() + 1);
    for (int i = 0; i < 600 && !c->isRemoved(); i++) tick(g, *c);
    EXPECT_TRUE(c->isRemoved());
    EXPECT_FALSE(died) << "leaving at the edge is not death";
    EXPECT_EQ(c->life, 99);
}

// ---------------------------------------------------------------- spider

TEST_F(PlatformBossesTest, SpiderDropsBouncesToRestAndFallsWhenHit) {
    Game& g = bosses();
    auto rows = room(20, 16);
    draw(g, rows);
    camera(g, 10, 8);
    hero(g, 3, 14.999).hasGravity = false;
    auto s = make<mon::Spider>("PSpider", 10.5, 8);
    // The top is the first whole step up with solid level three tiles above; the bottom three
    // above the floor, less 0.1.
    EXPECT_DOUBLE_EQ(s->yMin, 3);
    // The ceiling is row 0 and the floor row 15. Going up from 8, the first height with solid
    // ground three above is 3, since 3 - 3 = 0. Going down it is 12, since 12 + 3 = 15, and less
    // 0.1 that gives 11.9.
    EXPECT_DOUBLE_EQ(s->yMax, 11.9);
    EXPECT_DOUBLE_EQ(s->sprite->y, 3);
    // Rest, a patrol up (already at the top), rest again, then the drop and the bounce.
    int bounce = -1, rest = -1;
    // The first loop step with patrolEnd set marks the start of the bounce, and Stand counts as
    // the final rest only from then on. Without that order the rests before the drop would end the
    // loop too early.
    for (int i = 0; i < 900 && rest < 0; i++) {
        tick(g, *s);
        if (bounce < 0 && s->patrolEnd) bounce = i;
        if (bounce >= 0 && s->state == MobState::Stand) rest = i;
    }
    ASSERT_GE(bounce, 0);
    ASSERT_GE(rest, 0);
    // The comparison is exact on purpose: a bounce that merely faded out near the bottom would
    // leave a small remainder, and the thread's length, 11.9 - 3 = 8.9, is derived from the same
    // two limits.
    EXPECT_DOUBLE_EQ(s->sprite->y, s->yMax) << "set exactly on the bottom";
    EXPECT_NEAR(s->threadScale(), s->yMax - s->yMin, 1e-9);
    // A hit drops it; its thread pulls back by 0.9 a step; it lands and walks at the hero.
    camera(g, 10, 8);
    hit(*s);
    EXPECT_EQ(s->state, MobState::Fall);
    // Read after the hit and before the next step, so that exactly one pull is measured: 8.9
    // becomes 8.01. The thread shortens by a factor, not by a fixed length.
    double t0 = s->threadScale();
    tick(g, *s);
    EXPECT_NEAR(s->threadScale(), t0 * 0.9, 1e-9);
    for (int i = 0; i < 300 && s->state != MobState::Aggro; i++) tick(g, *s);
    EXPECT_EQ(s->state, MobState::Aggro);
    hit(*s);
    EXPECT_EQ(s->state, MobState::Aggro) << "hits no longer change it";
}

TEST_F(PlatformBossesTest, SpiderThreadSearchesStopAtTheLevelEdge) {
    Game& g = bosses();
    std::vector<std::string> rows(10, std::string(12, '.'));
    draw(g, rows);
    camera(g, 6, 5);
    // The level has no floor, so a hero with gravity would drop out of it during the test.
    hero(g, 1, 9.5).hasGravity = false;
    auto s = make<mon::Spider>("PSpider", 6.5, 5);
    // Points outside the level are solid.
    EXPECT_DOUBLE_EQ(s->yMin, 2);
    EXPECT_DOUBLE_EQ(s->yMax, 6.9);
}

// ---------------------------------------------------------------- robots

TEST_F(PlatformBossesTest, LaserBotGrowsFliesSpinsDownAndSparesABlinkingHero) {
    Game& g = bosses();
    draw(g, room(60, 30));
    camera(g, 30, 15);
    auto& h = hero(g, 10, 20);
    h.hasGravity = false;
    auto l = rt::create<mon::LaserBot>(0.5, nullptr, 20, 15, 40, 15);
    int flies = -1;
    // The scale is read before each step, so step 18 is the one that brings it to full size and
    // step 19 the first that starts at full size, which is when the flight may begin.
    for (int i = 1; i <= 40 && flies < 0; i++) {
        double before = l->sprite->get_scaleX();
        tick(g, *l);
        if (before < 1 && l->sprite->get_scaleX() >= 1) { EXPECT_EQ(i, 18) << l->sprite->get_scaleX(); }
        if (before >= 1) flies = i;
    }
    EXPECT_EQ(flies, 19);
    for (int i = 0; i < 600 && l->state == MobState::Start; i++) tick(g, *l);
    ASSERT_EQ(l->state, MobState::Stand);
    // Once its time has run out the spin decays for 73 steps before the beams fire.
    while (l->time >= 0) tick(g, *l);
    int decay = 0;
    while (l->state == MobState::Stand && decay < 200) tick(g, *l), decay++;
    EXPECT_EQ(l->state, MobState::Attack);
    EXPECT_NEAR(decay, 73, 1);
    // The hero on a beam's line is spared while blinking.
    h.sprite->set_x(l->sprite->x + 3 * std::cos(l->sprite->rotation2D));
    // The beam's line runs from the robot along its rotation. The hero is put three tiles out on
    // it and half a tile lower, so that the line crosses above his feet.
    h.sprite->set_y(l->sprite->y + 3 * std::sin(l->sprite->rotation2D) + 0.5);
    int life = h.life;
    h.isBlinking = true;
    tick(g, *l);
    EXPECT_EQ(h.life, life);
    // The counter-check: the hero hasn't been moved, and now he loses life. Without it the
    // unchanged life above could just mean that the beam had missed him.
    h.isBlinking = false;
    tick(g, *l);
    EXPECT_LT(h.life, life);
}

// ---------------------------------------------------------------- ground final boss

class GroundBossTest : public PlatformBossesTest {
protected:
    // A shaft of ledges, its period marked by the anchors; the boss arrived and standing.
    rt::Ref<mon::Hybrid> boss(Game& g, ent::p::Hero*& h) {
        std::vector<std::string> rows = room(60, 120);
        // Ledges are six tiles wide and swap columns every five rows. Forty rows down, y / 5 has
        // grown by 8, an even number, so the pattern repeats exactly over the distance between the
        // anchors. The charge test needs this when it shifts the arena by 40.
        for (int y = 5; y < 119; y += 5)
            for (int x = 3; x < 57; x++)
                if ((x / 6 + y / 5) % 2 == 0) rows[size_t(y)][size_t(x)] = '#';
        auto& l = draw(g, rows);
        // Adds a one-tile anchor trigger in column 2, left of the ledges. The boss works out its
        // period from the two rows: 50 - 10 = 40.
        auto anchor = [&](int y, const char* name) {
            auto a = ActionBuilder::build(rt::Array::of({rt::Value(int(Action::Anchor)), rt::Value(rt::String(name)), rt::Value()}));
            l.triggers.push_back(rt::create<map::Trigger>(2, y, 1, 1, a));
        };
        anchor(10, "End");
        anchor(50, "Start");
        camera(g, 30, 30);
        h = &hero(g, 30.5, 35);
        h->hasGravity = false;
        // The boss comes back in Sleep and hidden. A test that needs it standing either steps it
        // through its arrival or sets the state and clears its events.
        return make<mon::Hybrid>("PHybrid", 30.5, 30);
    }
};

TEST_F(GroundBossTest, LandingPointsAnchorsAndTheAttackBag) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    EXPECT_DOUBLE_EQ(b->getDY(), 40);
    for (int i = 0; i < 200; i++) {
        bool near = i % 2 == 0;
        auto p = b->getLandingPoint(near);
        ASSERT_TRUE(p);
        double d = b->getDistTo(nullptr, p->x - 0.5, p->y);
        // The distance is kept from both sides: a point is at least 8 and at most 20 tiles from
        // the boss. The charge test builds its limit of 20 on this.
        EXPECT_GE(d, 8);
        EXPECT_LE(d, 20);
        // A landing point is the solid tile itself with a free one above it, so the boss ends up
        // on top of a ledge and not inside one.
        EXPECT_TRUE(g.level->collide(p->x, p->y));
        EXPECT_FALSE(g.level->collide(p->x, p->y - 1));
        if (!near) { EXPECT_GE(h->getDistTo(nullptr, p->x - 0.5, p->y), 2); }
    }
    // Nothing within reach: none.
    draw(g, room(60, 60));
    // The bare room keeps only its outer walls, and from (30.5, 30) even the nearest is more than
    // 20 tiles away. The answer is then empty, and a caller has to check it before use.
    EXPECT_FALSE(b->getLandingPoint(true));
    // Five draws hold two charges and one of each other; the sixth starts a new bag.
    std::map<int, int> seen;
    for (int i = 0; i < 5; i++) {
        b->state = MobState::Stand;
        // A delay below 0 makes the next updateState() choose an attack straight away, so each
        // pass takes exactly one. Clearing the events keeps the previous attack from running on.
        b->attackDelay = -1;
        b->event->clear(true);
        b->updateState(1);
        seen[b->attack]++;
    }
    EXPECT_EQ(seen, (std::map<int, int>{{0, 2}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_TRUE(b->S.empty());
}

TEST_F(GroundBossTest, ArrivalHiddenThenTheFifthHitInATimeStopTeleports) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    EXPECT_EQ(b->state, MobState::Sleep);
    EXPECT_FALSE(b->canBeHit());
    int shown = -1;
    for (int i = 1; i <= 400 && b->state != MobState::Stand; i++) {
        tick(g, *b);
        if (shown < 0 && b->sprite->get_visible()) shown = i;
    }
    EXPECT_NEAR(shown, 90, 1) << "1.5 s hidden";
    ASSERT_EQ(b->state, MobState::Stand);
    EXPECT_GE(b->attackDelay, 89);
    EXPECT_LE(b->attackDelay, 120);
    // A hit while hidden does nothing.
    b->sprite->set_visible(false);
    int life = b->life;
    hit(*b);
    EXPECT_EQ(b->life, life);
    b->sprite->set_visible(true);
    // Four hits in a time stop leave it; the fifth ends the stop and teleports.
    g.stopTime = true;
    h->stopCount = 50;
    // The hits are counted without a step between them. The fourth still leaves the boss in Stand,
    // and the fifth sets the hero's stopCount to -1, starts attack 4 and puts the count back to 0.
    for (int i = 0; i < 4; i++) hit(*b);
    EXPECT_EQ(b->state, MobState::Stand);
    EXPECT_EQ(b->hits, 4);
    hit(*b);
    EXPECT_EQ(b->state, MobState::Special);
    EXPECT_EQ(b->attack, 4);
    EXPECT_EQ(h->stopCount, -1);
    EXPECT_EQ(b->hits, 0);
    // Out of a time stop a hit resets the count.
    b->hits = 3;
    // With time running, the 3 already counted becomes 0 and not 4, so hits from separate time
    // stops never add up.
    g.stopTime = false;
    hit(*b);
    EXPECT_EQ(b->hits, 0);
}

TEST_F(GroundBossTest, FiveDashesAtATileAStepAcrossTheArenaPeriod) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    b->state = MobState::Stand;
    b->sprite->set_visible(true);
    b->event->clear(true);
    b->special(0);
    int arrivals = 0;
    bool moving = false, shifted = false;
    double lx = b->sprite->x, ly = b->sprite->y, maxStep = 0, beforeShift = 0;
    for (int steps = 0; steps < 2000 && b->state == MobState::Special; steps++) {
        tick(g, *b);
        double d = std::hypot(b->sprite->x - lx, b->sprite->y - ly);
        // The first four dashes are counted when the movement stops; the last is recognised by its
        // closing animation, which leaves the loop at once. Together they make the five expected
        // below.
        if (b->sprite->get_currentAnim() == rt::String("chargeC")) {
            arrivals++;
            break;
        }
        if (d > 0) {
            maxStep = std::max(maxStep, d);
            // The camera moves the arena one period down under the second dash.
            if (!shifted && arrivals == 1) {
                shifted = true;
                beforeShift = b->sprite->y;
                // Entities and camera move by one whole period, so the ledges around them look the
                // same as before. The last position is stored again at the end of the step, which
                // keeps this jump of 40 out of maxStep.
                for (auto& e : g.entities) e->sprite->set_y(e->sprite->y + 40);
                g.scroll->y += 40;
            }
            moving = true;
        } else if (moving) {
            moving = false;
            arrivals++;
            EXPECT_TRUE(g.level->collide(b->sprite->x, b->sprite->y)) << "a dash ends on a landing point";
            EXPECT_FALSE(g.level->collide(b->sprite->x, b->sprite->y - 1));
            // A landing point lies at most 20 tiles away. Without the shift the dash could end no
            // lower than beforeShift + 20; with it, the end is at least 40 - 20 = 20 below. The
            // comparison therefore tells the two arenas apart.
            if (arrivals == 2) { EXPECT_GT(b->sprite->y, beforeShift + 20) << "it kept to the shifted arena"; }
        }
        lx = b->sprite->x, ly = b->sprite->y;
    }
    EXPECT_EQ(arrivals, 5);
    EXPECT_LE(maxStep, 1.0 + 1e-9) << "one tile a step";
    EXPECT_TRUE(shifted);
}

TEST_F(GroundBossTest, ScrollingLaserDrivesTheCameraUpAndBrakes) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    b->state = MobState::Stand;
    b->event->clear(true);
    b->special(3);
    std::vector<double> speeds;
    for (int i = 0; i < 900; i++) {
        tick(g, *b);
        speeds.push_back(b->cameraSpeed);
    }
    double top = *std::max_element(speeds.begin(), speeds.end());
    // The camera's speed has to reach 0.1 exactly and change by no more than 0.002 a step, so
    // speeding up takes at least 50 steps and braking just as many. The tiny margin below only
    // absorbs rounding.
    EXPECT_DOUBLE_EQ(top, 0.1);
    EXPECT_EQ(speeds.back(), 0) << "it stands still in the end";
    for (size_t i = 1; i < speeds.size(); i++) EXPECT_LE(std::abs(speeds[i] - speeds[i - 1]), 0.002 + 1e-12);
}

TEST_F(GroundBossTest, TransformationFlashBodyAndPieces) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    for (int i = 0; i < 200 && b->state != MobState::Stand; i++) tick(g, *b);
    b->life = 1;
    hit(*b, 100);
    ASSERT_EQ(b->state, MobState::Dead);
    // Dead can't be left through set_state(), so a late event that asks for Stand can't break off
    // the transformation.
    b->set_state(MobState::Stand);
    EXPECT_EQ(b->state, MobState::Dead) << "final";
    for (int i = 0; i < 600 && !b->flash; i++) tick(g, *b);
    ASSERT_TRUE(b->flash);
    ASSERT_TRUE(b->transformed);
    int grow = -1;
    for (int i = 0; i < 100 && grow < 0; i++) {
        tick(g, *b);
        // The step is read from the boss's own flashSteps and not from the loop, because the flash
        // may already have run a little when the loop starts.
        if (b->growth > 0) grow = b->flashSteps;
    }
    EXPECT_EQ(grow, 21) << "the body grows on the 21st step of the flash";
    for (int i = 0; i < 70 && b->whiteness > 0; i++) tick(g, *b);
    EXPECT_EQ(b->whiteness, 0);
    EXPECT_FALSE(b->sprite->get_visible());
    // The pieces set off 0.35 s apart; the kill is reported 4 s after the first.
    int died = -1;
    // The handler can't see the loop's counter, so it leaves a 0 as a mark and the loop swaps it
    // for the current step.
    b->onDieEvent = [&](rt::Callback<void()>) { died = 0; };
    std::vector<int> arrivals(7, -1);
    for (int i = 0; i < 260; i++) {
        tick(g, *b);
        for (size_t k = 0; k < 7; k++)
            if (arrivals[k] < 0 && b->pieces[k].b->parent) arrivals[k] = i;
        if (died == 0) died = i;
    }
    // 0.35 s is 21 steps, so the last piece follows the first by 6 * 21 = 126. A piece counts as
    // set off once its picture has a parent, and one step of rounding is allowed.
    for (size_t k = 1; k < 7; k++) EXPECT_NEAR(arrivals[k] - arrivals[0], 21.0 * k, 1) << k;
    EXPECT_NEAR(died - arrivals[0], 240, 1);
    EXPECT_FALSE(g.canHeroDie) << "cleared for the flying stage";
    int locked = 0;
    for (auto& p : b->pieces) locked += p.lock;
    EXPECT_EQ(locked, 7);
    // A locked piece sits at its own fixed offset from the body, so the seven together form the
    // finished figure.
    for (auto& p : b->pieces)
        if (p.lock) {
            EXPECT_DOUBLE_EQ(p.b->x, b->body->x + p.dx);
            EXPECT_DOUBLE_EQ(p.b->y, b->body->y + p.dy);
        }
}

// ---------------------------------------------------------------- flying final boss

class FlyingBossTest : public PlatformBossesTest {
protected:
    // The level is all open sky, hence the hero without gravity. The boss keeps its armour parts
    // in fields of its own, and the tests step each part they need beside it.
    rt::Ref<mon::HybridShoot> boss(Game& g, ent::p::Hero*& h) {
        draw(g, std::vector<std::string>(30, std::string(60, '.')));
        camera(g, 30, 15);
        h = &hero(g, 10, 15);
        h->hasGravity = false;
        return make<mon::HybridShoot>("SHybrid", 40, 15);
    }
};

TEST_F(FlyingBossTest, ArmourFallsPartByPartAndTheValueGoesFromOneToZero) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    camera(g, b->sprite->x, b->sprite->y);
    EXPECT_TRUE(b->isArmored);
    EXPECT_DOUBLE_EQ(b->getArmorValue(), 1);
    EXPECT_FALSE(b->canBeHit());
    // Armoured parts and a "closed" chest refuse hits.
    int life = b->corpse->life;
    hit(*b->corpse);
    EXPECT_EQ(b->corpse->life, life);
    // The chest refuses hits for two separate reasons, its armour and its closed pose. Taking the
    // armour off by hand tests the pose alone, and it is put back before the boss takes its next
    // step.
    b->chest->armored = false;
    hit(*b->chest);
    EXPECT_EQ(b->chest->life, 4) << "closed";
    b->chest->armored = true;
    tick(g, *b);
    // Head and mouth down: the chest opens, its beam comes 240 steps later, then every 600.
    for (auto* p : {&b->head, &b->mouth}) hit(**p, 100);
    EXPECT_LT(b->getArmorValue(), 1);
    EXPECT_TRUE(b->head->dead);
    int beam = -1;
    // tick() is given a single entity here, so the chest needs a call of its own for its animation
    // to move on after the boss has ordered the beam.
    for (int i = 1; i <= 400 && beam < 0; i++) {
        tick(g, *b);
        tick(g, *b->chest);
        if (b->chest->sprite->get_currentAnim() == rt::String("beam")) beam = i;
    }
    EXPECT_DOUBLE_EQ(b->beamTime, 600) << "the next in 600 steps";
    EXPECT_EQ(beam, 242) << "the armour changes on the first step, the beam 240 steps on";
    for (int i = 0; i < 400 && b->beams == 0; i++) tick(g, *b), tick(g, *b->chest);
    EXPECT_EQ(b->beams, 1);
    EXPECT_FALSE(b->chest->armored);
    for (int i = 0; i < 60; i++) tick(g, *b), tick(g, *b->chest);
    hit(*b->chest, 100);
    EXPECT_TRUE(b->chest->dead);
    // The boss updates the armour during its own step, so the corpse can be hurt only after one
    // more tick. The order is fixed: head and mouth, then the chest, then the corpse.
    tick(g, *b);
    EXPECT_FALSE(b->corpse->armored);
    hit(*b->corpse, 100);
    EXPECT_TRUE(b->corpse->dead);
    EXPECT_DOUBLE_EQ(b->getArmorValue(), 0);
    // The armour value is 0 as soon as the corpse is dead, but isArmored changes only in the
    // boss's next step, which also sets the first attack delay.
    tick(g, *b);
    EXPECT_FALSE(b->isArmored);
    EXPECT_DOUBLE_EQ(b->attackDelay, 140 - 0);
    EXPECT_TRUE(b->canBeHit());
}

TEST_F(FlyingBossTest, ArmourChainTwelveExplosionsAndTheFifthHitEndsTheStop) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    camera(g, b->sprite->x, b->sprite->y);
    auto head = b->head;
    g.stopTime = true;
    h->stopCount = 50;
    // The life is raised so that five hits can't kill the head, since its row gives it only 4.
    head->life = 100;
    for (int i = 0; i < 4; i++) hit(*head);
    EXPECT_EQ(h->stopCount, 50);
    hit(*head);
    EXPECT_EQ(h->stopCount, -1);
    g.stopTime = false;
    head->life = 1;
    hit(*head);
    EXPECT_TRUE(head->dead);
    int steps = 0;
    while (!head->isRemoved() && steps < 200) tick(g, *head), steps++;
    EXPECT_EQ(head->explosions, 12);
    EXPECT_EQ(steps, 79) << "removed one step after the twelfth, 78 steps after the first";
}

TEST_F(FlyingBossTest, WaveTimersAndTheRobotsHoldTheCountdown) {
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    EXPECT_DOUBLE_EQ(b->botsWait, 150);
    EXPECT_DOUBLE_EQ(b->lasersWait, 300);
    // The countdown of 150 is used up by 150 steps and the 151st launches the wave and sets the
    // next wait. The amoebas below follow the same count, 300 and one more.
    for (int i = 0; i < 151; i++) tick(g, *b);
    EXPECT_DOUBLE_EQ(b->botsWait, 200) << "robots launched";
    for (int i = 0; i < 200 && b->bots.size() < 5; i++) {
        tick(g, *b);
        tick(g, *b->head);
    }
    ASSERT_EQ(b->bots.size(), 5u) << "five robots in the middle setting";
    double held = b->botsWait;
    tick(g, *b);
    EXPECT_DOUBLE_EQ(b->botsWait, held) << "held while robots live";
    // The head's death sets the countdown to 300; the next wave is amoebas.
    camera(g, b->sprite->x, b->sprite->y);
    hit(*b->head, 100);
    tick(g, *b);
    EXPECT_DOUBLE_EQ(b->botsWait, 300);
    // The loop runs over a copy, so the boss's own list may change while the robots are removed.
    // It is then emptied, because a robot left in it would hold the countdown.
    for (auto& r : std::vector<rt::Ref<mon::HybridBot>>(b->bots)) r->remove();
    b->bots.clear();
    for (int i = 0; i < 301; i++) tick(g, *b);
    EXPECT_DOUBLE_EQ(b->botsWait, 400);
}

TEST_F(FlyingBossTest, OrdersAreStableAndTheSevenDrawBag) {
    std::vector<double> v = {3.5, 0.2, 0.9, -4, 3.1, 0.5};
    mon::HybridShoot::sortOffsets(v);
    // Offsets less than a tile apart keep their order; the rest rise.
    EXPECT_EQ(v, (std::vector<double>{-4, 0.2, 0.9, 0.5, 3.5, 3.1}));
    Game& g = bosses();
    ent::p::Hero* h = nullptr;
    auto b = boss(g, h);
    // The armour is switched off by hand so that the attacks of the bare boss are drawn. Seven
    // draws empty one bag: five of attack 0 and one each of 1 and 2.
    b->isArmored = false;
    std::map<int, int> seen;
    for (int i = 0; i < 7; i++) {
        b->state = MobState::Stand;
        b->event->clear(true);
        b->set_state(MobState::Attack);
        seen[b->lastAttack]++;
    }
    EXPECT_EQ(seen, (std::map<int, int>{{0, 5}, {1, 1}, {2, 1}}));
}

}  // namespace platform_bosses_test
