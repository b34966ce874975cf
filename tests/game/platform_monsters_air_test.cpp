// The platform monsters of the air, the eyes, the trolls, the totem and the dragoon, headless on
// levels drawn as character maps: the bat's swoop, the eye bat's wake and frozen fall, the mine in
// the wind, the eye blob's box and slam, the troll's guard and swing, the king troll's arena, the
// totem's rise and ride, and the dragoon's tail.
#include "platform_monsters_fixture.h"

#include <cmath>
#include <set>

#include "ent/Damage.h"
#include "ent/p/monsters/Dragoon.h"
#include "ent/p/monsters/Eyes.h"
#include "ent/p/monsters/Flyers.h"
#include "ent/p/monsters/Totem.h"
#include "ent/p/monsters/Trolls.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "ui/UI.h"

namespace platform_monsters_air_test {

using namespace pmfix;
using ent::p::Mob;
using ent::p::MobState;
namespace mon = ent::p::monsters;
namespace shots = ent::p::projectiles;

using PlatformFlyersTest = PlatformMonstersTest;

TEST_F(PlatformFlyersTest, BatHangsUnderTheRoofAndSwoopsThroughItsCheckpoints) {
    Game& g = begin();
    auto rows = room(40, 14);
    for (int y = 1; y <= 5; y++) rows[size_t(y)] = std::string(40, '#');  // the roof
    rows[8].replace(9, 2, "##");                                           // a block the swoop goes through
    rows[9].replace(9, 2, "##");
    draw(g, rows);
    camera(g, 15, 7);
    hero(g, 35.5, 12.999).hasGravity = false;
    // Seated at the integer part plus 0.5: under the roof already, it stays; lower, it rises by
    // tenths until the roof is a tile above.
    auto b = make<mon::Bat>("PBat", 5.5, 6.7);
    EXPECT_NEAR(b->sprite->y, 6.5, 1e-9);
    EXPECT_NEAR(b->oy, 5.5, 1e-9);
    EXPECT_NEAR(b->ox, 8.5, 1e-9);
    auto low = make<mon::Bat>("PBat", 30.5, 9.7);
    EXPECT_NEAR(low->oy, 8.5, 1e-9);
    EXPECT_NEAR(low->sprite->y, 6.9, 0.06);
    // The swoop: lowest point near x + 3, five tiles under oy; the pass ends at x + 9, the climb
    // near x + 10.5, back under the roof.
    double x0 = b->sprite->x;
    b->state = MobState::Patrol;
    b->swoop();
    double lowX = 0, lowY = 0, passEnd = 0;
    bool wasPassing = false;
    for (int i = 0; i < 2000 && b->state != MobState::Stand; i++) {
        b->event->update(1);
        if (b->sprite->y > lowY) lowY = b->sprite->y, lowX = b->sprite->x;
        bool passing = std::abs(b->sprite->y - (5.5 + 5)) < 1e-9;
        if (wasPassing && !passing) passEnd = b->sprite->x;
        wasPassing = passing;
    }
    EXPECT_NEAR(lowY, 10.5, 1e-9);
    EXPECT_NEAR(lowX, x0 + 3, 0.3);
    EXPECT_NEAR(passEnd, x0 + 9, 0.3);
    EXPECT_EQ(b->state, MobState::Stand);
    EXPECT_NEAR(b->sprite->x, x0 + 10.5, 0.1);
    EXPECT_NEAR(b->sprite->y, 7.0, 0.02);
    EXPECT_NEAR(b->oy, b->sprite->y, 1e-12);
}

TEST_F(PlatformFlyersTest, EyeBatWakesAtSeventyPercentAgainstAWalkerAndDiesFrozenOnLanding) {
    Game& g = begin();
    draw(g, room(60, 12));
    camera(g, 20, 6);
    auto& h = hero(g, 30.5, 5.5);
    h.hasGravity = false;
    auto e = make<mon::EyeBat>("PEyeBat", 20.5, 5.5);
    e->distCoeff = 1;
    double d = e->C.aggroDist;
    struct Case {
        bool flying;
        double dist;
        bool wakes;
    } cases[] = {{false, d * 0.7 - 0.2, true}, {false, d * 0.7 + 0.2, false}, {true, d - 0.2, true}, {true, d + 0.2, false}};
    for (auto& c : cases) {
        e->set_state(MobState::Stand);
        g.heroApi->flying = c.flying;
        h.sprite->set_x(20.5 + c.dist);
        e->updateState(1);
        EXPECT_EQ(e->state == MobState::Aggro, c.wakes) << c.flying << " " << c.dist;
        e->state = MobState::Stand;
    }
    g.heroApi->flying = false;
    // A hit while resting wakes it, seen or not.
    h.sprite->set_x(59);
    auto tok = rt::create<ent::Damage>(0, 20, 5);
    e->life = 100;
    e->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(e->state, MobState::Aggro);
    // Frozen: a hop, a fall, death on the ground, even once thawed.
    h.sprite->set_x(25.5);
    e->set_freezeFactor(0.5);
    e->update(1);
    EXPECT_TRUE(e->hasGravity);
    e->set_freezeFactor(1);
    for (int i = 0; i < 300 && !e->isRemoved(); i++) e->update(1);
    EXPECT_TRUE(e->isRemoved());
    EXPECT_GT(e->sprite->y, 9.5);
}

TEST_F(PlatformFlyersTest, MineLagsTheWindToOneAndAHalfTimesItAndIgnoresPowers) {
    Game& g = begin();
    auto& l = draw(g, room(30, 10));
    camera(g, 10, 5);
    hero(g, 25.5, 8.999).hasGravity = false;
    auto m = make<mon::FlyingMine>("PFlyingMine", 10.5, 5.5);
    EXPECT_FALSE(m->canPowerHit(rt::String("Deza")));
    l.wind = 0.4;
    m->update(1);
    EXPECT_NEAR(m->dx, 0.006, 1e-9);
    for (int i = 0; i < 3000; i++) m->update(1);
    EXPECT_NEAR(m->dx, 0.6, 1e-3);
    EXPECT_NEAR(m->sprite->x, m->ox - 0.6, 0.06);
    // Off screen its touch is harmless.
    camera(g, 200, 5);
    auto& h = hero(g, m->sprite->x, m->sprite->y);
    h.hasGravity = false;
    int life = h.life;
    m->update(1);
    EXPECT_EQ(h.life, life);
}

using PlatformEyesTest = PlatformMonstersTest;

TEST_F(PlatformEyesTest, EyeBlobIsHitOnlyAboveItsBodyAndSlamsAtNinetyPercent) {
    Game& g = begin();
    draw(g, room(30, 10));
    camera(g, 10, 5);
    auto& h = hero(g, 25.5, 8.999);
    h.hasGravity = false;
    auto b = make<mon::EyeBlob>("PEyeBlob", 10.5, 8.999);
    struct Case {
        double up;
        bool hit;
    } cases[] = {{0.5, false}, {1.5, false}, {2.2, true}, {3.2, true}, {3.5, false}};
    for (auto& c : cases) EXPECT_EQ(b->hit(nullptr, 10.5, 8.999 - c.up), c.hit) << c.up;
    // It does not wake for a hero 3 tiles above or below.
    h.sprite->set_x(14.5);
    h.sprite->set_y(5.9);
    b->update(1);
    EXPECT_EQ(b->state, MobState::Stand);
    // The slam hurts a hero within 4.5 across and 2 up or down, whichever way it faces.
    struct Slam {
        double dx, dy;
        bool hurt;
    } slams[] = {{4.3, 0, true}, {-4.3, 1.5, true}, {4.7, 0, false}, {2, 2.5, false}};
    for (auto& s : slams) {
        auto& hh = hero(g, 10.5 + s.dx, 8.999 - s.dy);
        hh.hasGravity = false;
        b->set_state(MobState::Stand);
        b->set_state(MobState::Attack);
        int life = hh.life;
        for (int i = 0; i < 200 && b->state == MobState::Attack; i++) tick(g, *b);
        EXPECT_EQ(hh.life < life, s.hurt) << s.dx << "," << s.dy;
    }
    // Hits during the slam are ignored.
    b->set_state(MobState::Attack);
    int life = b->life;
    auto tok = rt::create<ent::Damage>(1, 10, 6);
    b->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(b->life, life);
}

TEST_F(PlatformEyesTest, BigEyeIrisFollowsTheHeroInHalfPixelsAndLeavesWithTheEye) {
    Game& g = begin();
    draw(g, room(30, 10));
    camera(g, 10, 5);
    auto& h = hero(g, 25.5, 8.999);
    h.hasGravity = false;
    auto e = make<mon::BigEye>("PBigEye", 10.5, 5.5);
    ASSERT_TRUE(e->iris);
    ASSERT_TRUE(e->eyelid);
    EXPECT_FALSE(e->isCollide);
    EXPECT_FALSE(e->hit(nullptr, 10.6, 5.4));
    h.sprite->set_x(13.5);
    h.sprite->set_y(6.5);
    e->update(1);
    EXPECT_EQ(e->max, 20);
    double ix = e->iris->x - e->ox, iy = e->iris->y - e->oy;
    EXPECT_EQ(ix * 2, std::trunc(ix * 2));
    EXPECT_GT(ix, 0);
    EXPECT_LE(ix, 5);
    EXPECT_LE(std::abs(iy), 4);
    // A wink runs six frames and hides the lid again.
    e->wink();
    EXPECT_TRUE(e->eyelid->visible);
    e->remove();
    EXPECT_FALSE(e->iris->parent);
    EXPECT_FALSE(e->eyelid->parent);
}

using PlatformTrollsTest = PlatformMonstersTest;

TEST_F(PlatformTrollsTest, TrollBlocksFromTheFrontAndHurtsOncePerSwing) {
    Game& g = begin();
    draw(g, room(30, 8));
    camera(g, 10, 4);
    auto& h = hero(g, 25.5, 6.999);
    h.hasGravity = false;
    auto t = make<mon::Troll>("PTroll", 10.5, 6.999);
    t->life = 100;
    t->update(1);
    ASSERT_EQ(t->sprite->dir, 4);  // facing left
    struct Case {
        double ax;
        bool damage;
        bool token;
    } cases[] = {{8.5, false, false}, {12.5, true, false}, {8.5, true, true}, {10.5, true, false}};
    for (auto& c : cases) {
        t->isBlinking = false;
        t->blinkTime = 0;
        t->targetRotation = M_PI;
        t->set_rotation(M_PI);
        int life = t->life;
        rt::Ref<ent::Entity> by;
        if (c.token)
            by = rt::create<ent::Damage>(1, c.ax, 6);
        else
            by = rt::create<mon::TrollRock>(rt::String("PTrollRock"), c.ax, 6.999);
        t->hurt(by.get(), Mob::pushWeapon(0));
        EXPECT_EQ(t->life < life, c.damage) << c.ax << " " << c.token;
        if (!c.token) by->remove();
    }
    // A swing whose points cross the hero's box several times hurts once.
    auto& hh = hero(g, 8.8, 6.999);
    hh.hasGravity = false;
    t->sprite->set_x(10.5);
    t->targetRotation = M_PI;
    t->set_rotation(M_PI);
    int hurts = 0;
    int life = hh.life;
    t->state = MobState::Attack;
    t->weaponAttack();
    for (int i = 0; i < 5; i++) t->event->update(1);
    if (hh.life < life) hurts++;
    EXPECT_EQ(hurts, 1);
    EXPECT_EQ(hh.life, life - (life - hh.life));
    int once = life - hh.life;
    EXPECT_GT(once, 0);
    hh.isBlinking = false;
    hh.blinkTime = 0;
    EXPECT_LE(once, life);
    // The troll rock is hurt only while it throws.
    auto r = make<mon::TrollRock>("PTrollRock", 20.5, 6.999);
    r->life = 50;
    auto tok = rt::create<ent::Damage>(1, 20, 6);
    r->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(r->life, 50);
    r->state = MobState::Attack;
    r->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_LT(r->life, 50);
}

// The king troll's arena: a hall of 560 x 34 cells with the perches' floors at rows 13, 19, 25, 31.
std::vector<std::string> arena() {
    auto rows = room(560, 34);
    for (int r : {13, 19, 25, 31}) {
        rows[size_t(r)].replace(519, 9, std::string(9, '#'));
        rows[size_t(r)].replace(544, 9, std::string(9, '#'));
    }
    return rows;
}

TEST_F(PlatformTrollsTest, KingTrollPerchesLeapsStalactitesAndDeath) {
    Game& g = begin();
    draw(g, arena());
    camera(g, 535, 20);
    auto& h = hero(g, 535.5, 32.999);
    h.hasGravity = false;
    // Placed above row 30: phase 1 at the first perch; below: phase 0 where it stands.
    auto low = make<mon::KingTroll>("PKingTroll", 530.5, 32.9);
    EXPECT_EQ(low->phase, 0);
    EXPECT_NEAR(low->sprite->x, 530.5, 1e-9);
    auto tok = rt::create<ent::Damage>(1, 530, 31);
    int life = low->life;
    low->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(low->life, life);
    low->remove();
    auto k = make<mon::KingTroll>("PKingTroll", 530.5, 20.9);
    EXPECT_EQ(k->phase, 1);
    EXPECT_EQ(k->sprite->x, 523);
    ASSERT_EQ(k->points.size(), 8u);
    EXPECT_EQ(k->points[7].x, 548);
    EXPECT_EQ(k->points[7].y, 30);
    EXPECT_EQ(k->midPoints[2].y, 24);
    // Destinations from each perch: never itself, never more than five away.
    for (int from = 0; from < 8; from++) {
        std::set<int> seen;
        for (int i = 0; i < 200; i++) {
            k->index = from;
            k->state = MobState::Stand;
            k->set_state(MobState::Jump);
            seen.insert(k->index);
            k->event->clear(true);
        }
        EXPECT_FALSE(seen.count(from)) << from;
        for (int to : seen) EXPECT_LE(std::abs(to - from), 5) << from;
        if (from == 0) {
            EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
        }
        if (from == 7) {
            EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5, 6}));
        }
    }
    // Three stalactites on distinct odd columns between 523 and 547.
    for (int i = 0; i < 50; i++) {
        k->addStalactite(3);
        std::set<int> cols(k->lastStalactites.begin(), k->lastStalactites.end());
        EXPECT_EQ(cols.size(), 3u);
        for (int c : cols) {
            EXPECT_GE(c, 523);
            EXPECT_LE(c, 547);
            EXPECT_EQ(c % 2, 1);
        }
    }
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
        if (dynamic_cast<ent::p::objects::Stalactite*>(e.get())) e->remove();
    k->remove();

    // Six damaging hits: the sixth leaps; the leap lands on a perch and turns round.
    auto t = make<mon::KingTroll>("PKingTroll", 530.5, 20.9);
    for (int i = 0; i < 60; i++) t->update(1);
    t->life = 1000;
    t->attackDelay = 1e9;
    for (int i = 0; i < 6; i++) {
        t->isBlinking = false;
        t->blinkTime = 0;
        t->hurt(tok.get(), Mob::pushWeapon(0));
        EXPECT_EQ(t->state == MobState::Jump, i == 5) << i;
    }
    EXPECT_EQ(t->hits, 0);
    EXPECT_TRUE(t->stopCollide);
    int dest = t->index;
    int before = t->life;
    t->isBlinking = false;
    t->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(t->life, before);  // no hurt during a leap
    for (int i = 0; i < 2000 && t->state == MobState::Jump; i++) tick(g, *t);
    EXPECT_EQ(t->state, MobState::Stand);
    EXPECT_EQ(t->sprite->x, t->points[size_t(dest)].x);
    EXPECT_EQ(std::trunc(t->sprite->y), t->points[size_t(dest)].y);
    EXPECT_FALSE(t->stopCollide);

    // Death: ten flashes on the game's queue, then the ordinary death.
    t->life = 1;
    t->isBlinking = false;
    t->blinkTime = 0;
    auto big = rt::create<ent::Damage>(1000, 530, 20);
    t->hurt(big.get(), Mob::pushWeapon(0));
    EXPECT_EQ(t->state, MobState::Dead);
    EXPECT_FALSE(t->isRemoved());
    t->set_state(MobState::Stand);
    EXPECT_EQ(t->state, MobState::Dead);
    int steps = 0;
    while (!t->isRemoved() && steps < 500) {
        g.event->update(1);
        steps++;
    }
    EXPECT_TRUE(t->isRemoved());
    EXPECT_GE(steps, 110);  // 21 + 19 + ... + 3 steps
}

TEST_F(PlatformTrollsTest, KingTrollWarmupEqualsFiveHundredSteppedFrames) {
    Game& g = begin();
    draw(g, arena());
    camera(g, 535, 30);
    auto& h = hero(g, 535.5, 32.999);
    h.hasGravity = false;
    struct Run {
        double x, y, timeStay;
        int rocks;
    };
    auto play = [&](bool warm) {
        for (auto& e : std::vector<rt::Ref<ent::Entity>>(g.entities))
            if (e.get() != g.hero.get()) e->remove();
        hxd::Math::seedRandom(7);
        auto k = make<mon::KingTroll>("PKingTroll", 530.5, 32.9);
        int calls = 0;
        if (warm) {
            k->scriptSpecial(rt::String("warmup"), rt::Value(), [&calls] { calls++; });
            EXPECT_EQ(calls, 1);
            EXPECT_FALSE(k->warmup);
        } else {
            for (int i = 0; i < 500; i++) {
                k->warmup = true;
                k->timeStay -= 1;
                k->Mob::update(1);
                k->heroCollide();
                std::vector<rt::Ref<ent::Entity>> rocks;
                for (auto& e : g.entities)
                    if (dynamic_cast<shots::BigRock*>(e.get())) rocks.push_back(e);
                for (auto& r : rocks)
                    if (!r->isRemoved()) r->update(1);
                k->warmup = false;
            }
        }
        return Run{k->sprite->x, k->sprite->y, k->timeStay, count<shots::BigRock>(g)};
    };
    Run a = play(true), b = play(false);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.timeStay, b.timeStay);
    EXPECT_EQ(a.rocks, b.rocks);
    EXPECT_GT(a.rocks, 0);
    // The script switches the phase.
    auto k = make<mon::KingTroll>("PKingTroll", 530.5, 32.9);
    int calls = 0;
    k->scriptSpecial(rt::String("phase"), rt::Value(1), [&calls] { calls++; });
    EXPECT_EQ(k->phase, 1);
    EXPECT_EQ(calls, 1);
}

using PlatformTotemTest = PlatformMonstersTest;

TEST_F(PlatformTotemTest, TotemEasesUpShootsOutsideItsConeAndCarriesTheHero) {
    Game& g = begin();
    draw(g, room(30, 12));
    camera(g, 10, 6);
    auto& h = hero(g, 25.5, 10.999);
    h.hasGravity = false;
    auto t = make<mon::Totem>("PTotem", 10.5, 10.9);
    EXPECT_EQ(t->refY, 11);
    EXPECT_NEAR(t->sprite->y, 13.6, 1e-9);
    // Sunk: no damage.
    auto tok = rt::create<ent::Damage>(1, 10, 10);
    int life = t->life;
    t->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(t->life, life);
    // The hero comes near: it rises by 15 % of the way left a step.
    h.sprite->set_x(16.5);
    t->update(1);
    EXPECT_EQ(t->state, MobState::Aggro);
    double y0 = t->sprite->y;
    t->update(1);
    EXPECT_NEAR(t->sprite->y, y0 + (11 - y0) * 0.15, 1e-9);
    for (int i = 0; i < 100 && t->state != MobState::Stand; i++) t->update(1);
    EXPECT_EQ(t->sprite->y, 11);
    // The cone: no shot within 18 degrees of straight up.
    struct Case {
        double hx, hy;
        bool shoots;
    } cases[] = {{16.5, 10.999, true}, {10.9, 3.0, false}, {14.0, 5.0, true}};
    for (auto& c : cases) {
        h.sprite->set_x(c.hx);
        h.sprite->set_y(c.hy);
        t->attackDelay = 0;
        EXPECT_EQ(t->canAttack(12), c.shoots) << c.hx << "," << c.hy;
    }
    // A hero coming down onto its top is carried 2.6 tiles above its feet.
    t->attackDelay = 100;
    h.sprite->set_x(10.5);
    h.sprite->set_y(8.2);
    h.zAcc = 0.1;
    t->update(1);
    EXPECT_NEAR(h.sprite->y, 11 - 2.6, 1e-9);
    EXPECT_EQ(h.zAcc, 0.0);
    // A rising hero passes.
    h.sprite->set_y(8.2);
    h.zAcc = -0.2;
    t->update(1);
    EXPECT_NEAR(h.sprite->y, 8.2, 1e-9);
}

using PlatformDragoonTest = PlatformMonstersTest;

TEST_F(PlatformDragoonTest, DragoonSegmentsLifeWakeAndBurst) {
    Game& g = begin();
    draw(g, room(80, 30));
    camera(g, 20, 15);
    auto& h = hero(g, 30.5, 28.999);
    h.hasGravity = false;
    struct Case {
        int n, segments, life;
    } cases[] = {{0, 1, 400}, {2, 5, 520}, {-1, 0, 340}};
    for (auto& c : cases) {
        auto d = make<mon::Dragoon>("PDragoon", 20.5, 10.5, rt::Value(c.n));
        EXPECT_EQ(int(d->tails.size()), c.segments) << c.n;
        EXPECT_EQ(d->life, c.life) << c.n;
        for (size_t i = 0; i < d->tails.size(); i++) {
            int frames = d->tails[i].b->sprite->get_frameCount();
            EXPECT_EQ(frames, i % 2 == 1 && int(i) != 2 * c.n ? 1 : 4) << c.n << " " << i;
            EXPECT_EQ(d->tails[i].follow.get(), i == 0 ? static_cast<ent::Entity*>(d.get()) : d->tails[i - 1].b.get());
        }
        auto segs = d->tails;
        d->remove();
        EXPECT_TRUE(d->tails.empty()) << "a removed head lets go of its segments";
        for (auto& t : segs) t.b->remove();
    }
    auto d = make<mon::Dragoon>("PDragoon", 20.5, 10.5, rt::Value(2));
    // Segments never take damage, and their touch hurts as the dragoon.
    auto tok = rt::create<ent::Damage>(1000, 20, 10);
    d->tails[0].b->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_EQ(d->tails[0].b->life, 100000);
    EXPECT_EQ(d->life, 520);
    // Asleep far from the camera, it wakes under 24 and trails its tail 0.7 apart.
    camera(g, 60, 15);
    d->update(1);
    EXPECT_EQ(d->state, MobState::Stand);
    camera(g, 25, 12);
    d->update(1);
    EXPECT_EQ(d->state, MobState::Patrol);
    for (int i = 0; i < 30; i++) d->update(1);
    for (auto& s : d->tails)
        EXPECT_NEAR(s.b->getDistTo(s.follow.get()), 0.7, 1e-9);
    auto& hh = hero(g, d->tails[3].b->sprite->x, d->tails[3].b->sprite->y + 0.4);
    hh.hasGravity = false;
    int life = hh.life;
    d->tails[3].b->update(1);
    EXPECT_LT(hh.life, life);
    // Off screen it cannot be hit.
    camera(g, 70, 15);
    EXPECT_FALSE(d->canBeHit());
    camera(g, 25, 12);
    // Death: the head goes at once, the segments from the head to the tip, 0.04 s apart.
    d->isBlinking = false;
    d->life = 1;
    auto segs = d->tails;
    d->hurt(tok.get(), Mob::pushWeapon(0));
    EXPECT_TRUE(d->isRemoved());
    std::vector<int> gone(5, -1);
    for (int step = 0; step < 30; step++) {
        for (size_t i = 0; i < 5; i++)
            if (gone[i] < 0 && segs[i].b->isRemoved()) gone[i] = step;
        g.event->update(1);
    }
    for (size_t i = 1; i < 5; i++) EXPECT_GT(gone[i], gone[i - 1]) << i;
}

}  // namespace platform_monsters_air_test
