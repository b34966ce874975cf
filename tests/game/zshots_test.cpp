// The monsters' shots headless: each shot's speed by era, what ends it (walls for eye bolts and
// Plum's bolts only) and when it may hurt; the nut's shrinking hops, the tornado's homing, fade and
// silenced loop, the web's start beside a spider, the spore's single hurt and the Plum bolt's
// per-update speed-up.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <string>

#include "ent/FighterBase.h"
#include "ent/z/Mob.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Sprite.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Manager.h"

namespace zshots_test {

using ent::z::Mob;
using namespace ent::z::projectiles;
using zmobtest::ZMobTest;

namespace {

// The default spot is also where most shots of the speed test start. The caller keeps the returned
// reference and removes the shooter itself at the end of the test.
rt::Ref<ent::Entity> shooter(const char* kind = "ZRat", double x = 15.5, double y = 10.5) {
    auto m = Mob::create(rt::String(kind), x, y);
    m->scriptLock = true;  // stays put and out of the way
    return rt::Ref<ent::Entity>(m);
}

// The channels playing the tornado's loop.
int tornadoChannels() {
    // Counts by comparing sound pointers along the manager's linked list of channels. With no
    // manager, or with the sound not in the loader's cache, the count stays 0.
    auto m = hxd::snd::Manager::instance;
    auto snd = hxd::Res::get_loader()->loadCacheIfExists<hxd::res::Sound>(rt::String(Tornado::SOUND));
    int n = 0;
    if (m && snd)
        for (auto c = m->channels; c; c = c->next) n += c->sound.get() == snd.get() ? 1 : 0;
    return n;
}

enum class Shot { Eye, Nut, Shuriken, Web, Tornado, Spore, Plum };

// The angle reaches only the eye bolt, nut, shuriken and spore. The web takes its heading from its
// owner's facing, while the tornado and the Plum bolt aim at the hero, so a caller must set those
// up first. The Plum bolt's last argument is an aim offset, not an angle.
rt::Ref<ent::z::Projectile> fire(Shot s, const rt::Ref<ent::Entity>& o, double x, double y, double ang) {
    switch (s) {
        case Shot::Eye: return rt::create<EyeBolt>(o, true, x, y, ang);
        case Shot::Nut: return rt::create<Nut>(o, x, y, ang);
        case Shot::Shuriken: return rt::create<Shuriken>(o, x, y, ang);
        case Shot::Web: return rt::create<SpiderWeb>(o, x, y);
        case Shot::Tornado: return rt::create<Tornado>(o, true, x, y);
        case Shot::Spore: return rt::create<Spore>(o, std::nullopt, x, y, ang);
        default: return rt::create<PlumBolt>(o, x, y, 0);
    }
}

}  // namespace

TEST_F(ZMobTest, ShotSpeedsByEraWallsAndEnds) {
    struct Case {
        const char* what;
        Shot shot;
        double past, present;
        bool endsAtWall;
        double x = 15.5;  // a spore covers less than a tile in the past
    };
    const Case cases[] = {
        {"eye bolt", Shot::Eye, 0.04, 0.04, true},       {"nut", Shot::Nut, 0.13, 0.17, false},
        {"shuriken", Shot::Shuriken, 0.13, 0.17, false}, {"web", Shot::Web, 0.26, 0.36, false},
        {"tornado", Shot::Tornado, 0.05, 0.07, false},   {"spore", Shot::Spore, 0.12, 0.3, false, 16.7},
        {"Plum bolt", Shot::Plum, 0.15, 0.15, true},
    };
    for (int time : {0, 1}) {
        for (auto& c : cases) {
            std::string what = std::string(c.what) + " in time " + std::to_string(time);
            // The hero beyond a wall to the right: the homing and aimed shots fly at it.
            Game& g = open(25.5, 10.5, time);
            for (int y = 0; y < 20; y++) cell(g, 17, y, "Full");
            auto o = shooter();
            // Facing right. The web reads this when it is made, so it has to be set before the
            // shot is fired.
            o->sprite->set_dir(6);
            auto p = fire(c.shot, o, c.x, 10.5, 0);
            // Read before the first update, because some shots change their speed as they fly: the
            // web slows down and the Plum bolt speeds up.
            EXPECT_DOUBLE_EQ(p->speed, time == 0 ? c.past : c.present) << what;
            // The farthest point is kept rather than the last one, so the check does not depend on
            // where the shot is when the loop stops.
            double maxX = p->sprite->x;
            bool ended = false;
            for (int i = 0; i < 50 && !p->isRemoved(); i++) {
                p->update(1);
                maxX = std::max(maxX, p->sprite->x);
                // A shot playing its explosion counts as ended although it may not be removed yet.
                // One that is removed without it is caught after the loop.
                if (p->sprite->get_currentAnim() == rt::String("explode")) ended = true;
            }
            ended = ended || p->isRemoved();
            if (c.endsAtWall) {
                EXPECT_TRUE(ended) << what;
                EXPECT_LT(maxX, 17.2) << what;
            } else {
                EXPECT_GT(maxX, 17.2) << what << " flies over the wall";
            }
            if (!p->isRemoved()) p->remove();
            o->remove();
        }
    }
}

TEST_F(ZMobTest, NutHopsLowerShorterFasterAndHurtsOnlyInItsFirstTwo) {
    Game& g = open(2.5, 2.5);
    auto o = shooter();
    auto n = rt::create<Nut>(o, 15.5, 10.5, 0);
    double s0 = n->speed;
    int bounces = 0;
    // The cap of 200 updates keeps the test from hanging should the nut never be removed.
    for (int i = 0; i < 200 && !n->isRemoved(); i++) {
        n->update(1);
        // Only updates with a new landing go on to the checks. A removed nut is skipped too, so
        // the local count stays at 2 after the third landing.
        if (n->isRemoved() || n->bounces == bounces) continue;
        bounces = n->bounces;
        // Hop height halves at each landing, 0.5 to 0.25 to 0.125, and speed drops to 0.6 and then
        // 0.36 of its start.
        EXPECT_DOUBLE_EQ(n->coeffZ, 0.5 * std::pow(0.5, bounces)) << bounces;
        EXPECT_NEAR(n->speed, s0 * std::pow(0.6, bounces), 1e-12) << bounces;
        EXPECT_EQ(n->cpt, 0);
        if (bounces < 3) {
            n->update(1);
            // The phase restarts at 0 on landing, then one update adds 0.2 in the second hop and
            // 0.3 in the third, so later hops are over sooner.
            EXPECT_NEAR(n->cpt, (bounces + 1) * 0.1, 1e-12) << "the phase of hop " << bounces + 1;
        }
    }
    EXPECT_TRUE(n->isRemoved());  // at the third landing
    EXPECT_EQ(bounces, 2);        // the third bounce removes it at once
    // On the hero during each hop: the first two hurt, the third fades.
    for (int b : {0, 1, 2}) {
        step(g, 1, 60);  // the hero over the last hurt
        g.hero->isBlinking = false;
        g.hero->life = 20;
        auto m = rt::create<Nut>(o, 2.5, 2.4, 0);
        // Setting the count by hand puts a fresh nut straight into the wanted hop, and zero speed
        // keeps it over the hero.
        m->bounces = b;
        m->speed = 0;
        double a0 = m->sprite->get_alpha();
        m->update(1);
        EXPECT_EQ(g.hero->life < 20, b < 2) << "hop " << b + 1;
        // A nut that hurts is used up by the hit. In the third hop it passes over the hero, so it
        // has to be removed by hand.
        EXPECT_EQ(m->isRemoved(), b < 2) << "hop " << b + 1;
        if (b == 2) {
            EXPECT_LT(m->sprite->get_alpha(), a0);
            m->remove();
        }
    }
    o->remove();
}

TEST_F(ZMobTest, TornadoHomesTwentyFiveStepsFadesAfterFiftyFiveAndSilencesItsLoop) {
    Game& g = open(20.5, 10.5);
    auto o = shooter();
    // The loop may already be playing, so the check below asks for a rise over this count and not
    // for an exact number.
    int before = tornadoChannels();
    auto t = rt::create<Tornado>(o, true, 15.5, 10.5);
    auto t2 = rt::create<Tornado>(o, false, 15.5, 12.5);
    EXPECT_EQ(t2->kind.projectile.tag, ent::ProjectileKind::PTornadoIce);
    EXPECT_GT(tornadoChannels(), before);
    // Turning to the hero while young.
    for (int i = 0; i < 10; i++) t->update(1);
    EXPECT_NEAR(t->ang, 0, 1e-9);
    g.hero->sprite->set_x(t->sprite->x);
    g.hero->sprite->set_y(20.5);
    t->update(1);
    // One update turns it the whole way. The hero is ten tiles below, so the tolerance of 0.05
    // allows about half a tile sideways.
    EXPECT_NEAR(t->ang, M_PI / 2, 0.05);
    while (t->cpt < 25) t->update(1);
    double ang = t->ang;
    // The hero goes up and to the left, away from the heading, so any homing left would change the
    // angle.
    g.hero->sprite->set_x(2.5);
    g.hero->sprite->set_y(2.5);
    for (int i = 0; i < 10; i++) t->update(1);
    EXPECT_DOUBLE_EQ(t->ang, ang);  // flies straight on
    // Old: harmless and fading.
    while (t->cpt <= 55) t->update(1);
    // Full life, no blinking and a place on the tornado leave its age as the reason he is not
    // hurt.
    g.hero->life = 20;
    g.hero->isBlinking = false;
    g.hero->sprite->set_x(t->sprite->x + 0.1);
    g.hero->sprite->set_y(t->sprite->y - 0.2);
    double alpha = t->sprite->get_alpha();
    t->update(1);
    EXPECT_EQ(g.hero->life, 20);
    EXPECT_LT(t->sprite->get_alpha(), alpha);
    for (int i = 0; i < 40 && !t->isRemoved(); i++) t->update(1);
    EXPECT_TRUE(t->isRemoved());
    // The removal stops every channel of the loop, the other tornado's too.
    EXPECT_EQ(tornadoChannels(), 0);
    t2->remove();
    o->remove();
}

TEST_F(ZMobTest, YoungTornadoHurtsTheHero) {
    Game& g = open(16.6, 10.9);
    g.hero->life = 20;
    auto o = shooter();
    auto t = rt::create<Tornado>(o, true, 16.5, 10.5);
    t->update(1);
    EXPECT_LT(g.hero->life, 20);
    EXPECT_TRUE(t->isRemoved());
    o->remove();
}

TEST_F(ZMobTest, WebStartsBesideASpiderThrowingSideways) {
    struct Case {
        int dir;
        double dx, dy, rot;
    };
    // Angles grow clockwise from the right, as y points down. Only sideways throws are shifted,
    // 0.1 forward and 0.3 down: facing 6 starts the web at (10.6, 10.8).
    const Case cases[] = {{1, 0, 0, 3 * M_PI / 2}, {4, -0.1, 0.3, M_PI}, {6, 0.1, 0.3, 0}, {9, 0, 0, M_PI / 2}};
    Game& g = open(2.5, 2.5);
    (void)g;
    auto o = shooter();
    for (auto& c : cases) {
        o->sprite->set_dir(c.dir);
        auto w = rt::create<SpiderWeb>(o, 10.5, 10.5);
        EXPECT_NEAR(w->sprite->x, 10.5 + c.dx, 1e-9) << c.dir;
        EXPECT_NEAR(w->sprite->y, 10.5 + c.dy, 1e-9) << c.dir;
        EXPECT_DOUBLE_EQ(w->targetRotation, c.rot) << c.dir;
        double s = w->speed;
        // The web's slowing scales with the step length: a step of 2 multiplies the speed by 0.89
        // twice, about 0.792.
        w->update(2);
        EXPECT_NEAR(w->speed, s * std::pow(0.89, 2), 1e-12);
        w->remove();
    }
    o->remove();
}

TEST_F(ZMobTest, SporeHurtsOnceBeforeEightyPercentWithItsOwnerAsAttacker) {
    Game& g = open(2.5, 2.5);
    auto o = shooter("ZRat", 4.5, 2.5);
    struct Case {
        double frameShare;
        bool hurts;
    };
    for (auto c : {Case{0.1, true}, Case{0.85, false}}) {
        g.hero->life = 20;
        g.hero->isBlinking = false;
        // Passing false gives a spore that stands still, here on the hero, whereas the empty
        // optional used in fire gives it the era's speed.
        auto s = rt::create<Spore>(o, false, 2.5, 2.9, 0);
        EXPECT_DOUBLE_EQ(s->speed, 0);
        // With no frames, both shares would give frame 0 and the two cases would not differ.
        ASSERT_GT(s->sprite->get_frameCount(), 0);
        s->sprite->set_currentFrame(c.frameShare * s->sprite->get_frameCount());
        s->update(1);
        EXPECT_EQ(g.hero->life < 20, c.hurts) << c.frameShare;
        EXPECT_EQ(s->hitted, c.hurts);
        if (c.hurts) {
            // Once only, however long it stays on the hero.
            int life = g.hero->life;
            // With the blinking cleared, the spore's own mark of having hit is what must prevent a
            // second hurt.
            g.hero->isBlinking = false;
            s->update(1);
            EXPECT_EQ(g.hero->life, life);
            EXPECT_FALSE(s->isRemoved());
        }
        if (!s->isRemoved()) s->remove();
    }
    o->remove();
}

TEST_F(ZMobTest, PlumBoltSpeedsUpOnePercentPerUpdateWhateverItsLength) {
    Game& g = open(25.5, 10.5);
    (void)g;
    auto o = shooter();
    auto b = rt::create<PlumBolt>(o, 5.5, 10.5, 1);
    // The hero is on the same row, so the plain aim is angle 0 and an offset of 1 leaves 0.1.
    EXPECT_NEAR(b->ang, 0.1, 1e-9);  // offset / 10 beside the aim at the hero
    b->update(1);
    EXPECT_NEAR(b->speed, 0.15 * 1.01, 1e-12);
    // A step of 3 still multiplies by 1.01 once, giving 0.153015, unlike the web, whose change
    // follows the step length.
    b->update(3);
    EXPECT_NEAR(b->speed, 0.15 * 1.01 * 1.01, 1e-12);
    b->remove();
    o->remove();
}

}  // namespace zshots_test
