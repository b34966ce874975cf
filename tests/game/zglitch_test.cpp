// The glitch level's creatures headless: the breaker's watch by the hero's place (diagonal, the
// horizontal lock, height, a wall, 15 tiles), its charge, slam and return, its deafness to blows;
// the dark slime's family (scales, children, merges) and its one death event; the firebird's
// headings and its deflection; the four refused in a 2D level.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ent/z/monsters/GlitchCreatures.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Timer.h"
#include "rt/Trace.h"

namespace zglitch_test {

using ent::z::Mob;
using ent::z::MobState;
using namespace ent::z::monsters;
using zmobtest::ZMobTest;

namespace {

constexpr double PI = std::numbers::pi;

using zmobtest::make;

using zmobtest::run;

// The present's level with the futur's era: the models' classes are made.
Game& futur(ZMobTest& t, Game& g) {
    (void)t;
    g.state->currentTime = 2;
    return g;
}

}  // namespace

TEST(ZBreakerWatch, TheLineDirectionByTheTargetsPlace) {
    struct Case {
        const char* what;
        double tx, ty;
        bool lockHoriz;
        int dir;  // 0: none
    };
    const Case cases[] = {
        {"same row, right", 15, 10, false, 6},
        {"same row, left", 3, 10.5, false, 4},
        {"same column, below", 10, 14, false, 9},
        {"same column, above", 10.9, 2, false, 1},
        {"diagonal, nearer in y: horizontal", 11.1, 11.0, false, 6},
        {"diagonal, nearer in x: vertical", 11.0, 11.1, false, 9},
        {"diagonal, equal: vertical", 11.0, 11.0, false, 9},
        {"locked horizontal, even when nearer in x", 10.5, 11.1, true, 6},
        {"locked horizontal: no vertical charge", 10.2, 15, true, 0},
        {"off both lines", 13, 13, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Breaker::lineDirection(10, 10, c.tx, c.ty, c.lockHoriz);
        EXPECT_EQ(d.value_or(0), c.dir);
    }
}

TEST_F(ZMobTest, TheBreakerChargesInLineButNotAcrossHeightWallsOrFifteenTiles) {
    Game& g = futur(*this, open(2.5, 2.5));
    struct Case {
        const char* what;
        double hx, hy, hz;
        bool wall;
        bool charges;
    };
    const Case cases[] = {
        {"in line", 16.5, 9.9, 0, false, true},
        {"in line, another height", 16.5, 9.9, 1, false, false},
        {"in line, a wall next to it", 16.5, 9.9, 0, true, false},
        {"in line, 15.5 tiles away", 25.4, 9.9, 0, false, false},
        {"off the line", 16.5, 14.5, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int x = 0; x < 30; x++) cell(g, x, 9, "No");
        auto b = make<Breaker>("ZBreaker", 10.5, 10.5);
        ASSERT_TRUE(b);
        EXPECT_DOUBLE_EQ(b->startX, 10.0);
        EXPECT_DOUBLE_EQ(b->startY, 9.9);
        if (c.wall) cell(g, 11, 9, "Full");
        b->mspeed = 0.2, b->mdist = 3, b->blockTime = 2;
        g.hero->sprite->set_x(c.hx);
        g.hero->sprite->set_y(c.hy);
        g.hero->sprite->set_z(c.hz);
        run(g, 1);
        EXPECT_EQ(bool(b->moving), c.charges);
        if (c.charges) {
            EXPECT_EQ(*b->moving, 6);
        } else {
            // The watch resets them on every look.
            EXPECT_DOUBLE_EQ(b->mspeed, 0.05);
            EXPECT_DOUBLE_EQ(b->mdist, 0);
            EXPECT_DOUBLE_EQ(b->blockTime, 0);
        }
        b->remove();
        g.hero->sprite->set_z(0);
    }
}

TEST_F(ZMobTest, TheBreakerSlamsSlidesBackAndSnapsToItsStart) {
    Game& g = futur(*this, open(2.5, 2.5));
    auto b = make<Breaker>("ZBreaker", 10.5, 10.5);
    ASSERT_TRUE(b);
    int life = b->life;
    b->hurt(g.hero.get(), ent::Entity::defaultWeapon());
    EXPECT_EQ(b->life, life);
    EXPECT_TRUE(b->powerBlock(rt::String("Vadid")));
    // A wall three cells to the right: the charge stops there, slams and returns.
    cell(g, 14, 9, "Full");
    g.hero->sprite->set_x(20.5);
    g.hero->sprite->set_y(9.9);
    run(g, 1);
    ASSERT_TRUE(b->moving);
    EXPECT_EQ(*b->moving, 6);
    int frames = 0;
    while (b->moving && !b->back && frames < 300) run(g, 1), frames++;
    ASSERT_TRUE(b->back) << "the return starts at the wall";
    EXPECT_EQ(*b->moving, 4);
    EXPECT_GT(b->sprite->x, 11.5);
    EXPECT_NEAR(b->mdist, b->sprite->x - b->startX, 1e-9);
    // The hero leaves the line; the block slides back and lands exactly on its start.
    g.hero->sprite->set_y(20);
    while (b->moving && frames < 900) run(g, 1), frames++;
    EXPECT_FALSE(b->moving);
    EXPECT_FALSE(b->back);
    EXPECT_DOUBLE_EQ(b->sprite->x, b->startX);
    EXPECT_DOUBLE_EQ(b->sprite->y, b->startY);
    // A return blocked for more than 3 seconds stops where it is.
    g.hero->sprite->set_y(9.9);
    run(g, 1);
    ASSERT_TRUE(b->moving);
    while (b->moving && !b->back && frames < 1300) run(g, 1), frames++;
    ASSERT_TRUE(b->back);
    cell(g, 10, 9, "Full");
    cell(g, 9, 9, "Full");
    int back = 0;
    while (b->moving && back < 400) run(g, 1), back++;
    EXPECT_FALSE(b->moving);
    EXPECT_GT(back, 170);
    EXPECT_GT(b->sprite->x, b->startX + 0.5) << "not snapped to its start";
}

TEST_F(ZMobTest, DarkSlimeFamiliesSplitByScaleAndTheirDeathEventFiresAfterTheLast) {
    Game& g = futur(*this, open(2.5, 2.5));
    auto count = [&] {
        int n = 0;
        for (auto& f : g.fighters)
            if (dynamic_cast<DarkSlime*>(f.get()) && !f->isRemoved()) n++;
        return n;
    };
    struct Case {
        rt::Value data;
        std::vector<int> generations;  // slimes alive after each round of deaths
        int deaths;
    };
    const Case cases[] = {
        {rt::Value(1.0), {2, 4, 0}, 7},                 // 1 → two of 0.5 → four of 0.25
        {rt::Value(rt::String("big")), {2, 4, 0}, 7},   // not a number: scale 1
        {rt::Value(0.4), {0}, 1},                       // below 0.5: no split
        {rt::Value(3.0), {3, 6, 12, 0}, 22},            // above 2: three children of 1.5
        {rt::Value(4.0), {3, 6, 12, 24, 0}, 46},        // three of 2, which split in two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toString().utf8());
        auto s = make<DarkSlime>("ZDarkSlime", 10.5, 10.5, c.data);
        ASSERT_TRUE(s);
        EXPECT_DOUBLE_EQ(s->scale(), DarkSlime::scaleOf(c.data));
        int fired = 0;
        s->onDieEvent = [&](rt::Callback<void()>) { fired++; };
        int deaths = 0;
        std::vector<rt::Ref<DarkSlime>> alive{s};
        for (size_t gen = 0; gen < c.generations.size(); gen++) {
            for (auto& d : alive) {
                EXPECT_EQ(fired, 0) << "before the last slime of the family";
                d->die();
                deaths++;
            }
            alive.clear();
            for (auto& f : g.fighters)
                if (auto* d = dynamic_cast<DarkSlime*>(f.get()); d && !d->isRemoved()) alive.push_back(d);
            EXPECT_EQ(count(), c.generations[gen]);
        }
        EXPECT_EQ(deaths, c.deaths);
        EXPECT_EQ(fired, 1);
    }
}

TEST_F(ZMobTest, EqualSmallDarkSlimesMergeIntoOneThatTakesTheirPlaceInTheFamily) {
    Game& g = futur(*this, open(2.5, 2.5));
    auto s = make<DarkSlime>("ZDarkSlime", 10.5, 10.5, rt::Value(1.0));
    int fired = 0;
    s->onDieEvent = [&](rt::Callback<void()>) { fired++; };
    s->die();
    std::vector<rt::Ref<DarkSlime>> kids;
    for (auto& f : g.fighters)
        if (auto* d = dynamic_cast<DarkSlime*>(f.get()); d && !d->isRemoved()) kids.push_back(d);
    ASSERT_EQ(kids.size(), 2u);
    struct Case {
        const char* what;
        double wait, scaleB;
        bool merges;
    };
    // Not while waiting, not at unequal scales.
    for (auto& k : kids) k->set_state(MobState::Patrol);
    kids[1]->sprite->set_x(kids[0]->sprite->x + 0.5);
    kids[1]->sprite->set_y(kids[0]->sprite->y);
    kids[0]->mergeWait = 10;
    kids[0]->merge();
    EXPECT_FALSE(kids[0]->isRemoved());
    kids[0]->mergeWait = 0;
    kids[1]->sprite->set_scaleX(0.51);
    kids[0]->merge();
    EXPECT_FALSE(kids[0]->isRemoved());
    kids[1]->sprite->set_scaleX(0.5);
    kids[0]->merge();
    EXPECT_TRUE(kids[0]->isRemoved());
    EXPECT_TRUE(kids[1]->isRemoved());
    rt::Ref<DarkSlime> merged;
    for (auto& f : g.fighters)
        if (auto* d = dynamic_cast<DarkSlime*>(f.get()); d && !d->isRemoved()) merged = d;
    ASSERT_TRUE(merged);
    EXPECT_DOUBLE_EQ(merged->scale(), 0.5);
    run(g, 30);
    EXPECT_DOUBLE_EQ(merged->scale(), 1.0) << "it grew to twice their size";
    EXPECT_EQ(fired, 0);
    // The merged slime counts for the pair: its family ends the placed slime's.
    std::vector<rt::Ref<DarkSlime>> alive{merged};
    for (int round = 0; round < 4 && !alive.empty(); round++) {
        for (auto& d : alive) d->die();
        alive.clear();
        for (auto& f : g.fighters)
            if (auto* d = dynamic_cast<DarkSlime*>(f.get()); d && !d->isRemoved()) alive.push_back(d);
    }
    EXPECT_EQ(fired, 1);
}

TEST_F(ZMobTest, TheFirebirdsFirstHeadingAndItsDeflection) {
    Game& g = futur(*this, open(2.5, 2.5));
    const double starts[][2] = {{-1, 0}, {1, PI / 2}, {2, PI}, {3, 3 * PI / 2}};
    for (auto& s : starts) {
        auto b = make<Firebird>("ZFirebird", 10.5, 10.5, s[0] < 0 ? rt::Value() : rt::Value(int(s[0])));
        ASSERT_TRUE(b);
        EXPECT_DOUBLE_EQ(b->ang, s[1]);
        int life = b->life;
        b->hurt(g.hero.get(), ent::Entity::defaultWeapon());
        EXPECT_EQ(b->life, life + 1);
        b->remove();
    }
    struct Case {
        double ang, deflector;
        double expect;
    };
    const Case cases[] = {
        // A deflector whose turn has cos × sin ≥ 0 sends a bird flying along x up (−π/2) and
        // one flying along y to the left (+π/2); the other diagonal the other way.
        {0, 0, -PI / 2},
        {0, PI / 4, -PI / 2},
        {0, 3 * PI / 4, PI / 2},
        {PI / 2, 0, PI},
        {PI / 2, 3 * PI / 4, 0},
        {PI, 3 * PI / 4, PI + PI / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(Firebird::deflected(c.ang, c.deflector), c.expect, 1e-12) << c.ang << " " << c.deflector;
}

// Its first steps follow its heading, even when the first update has no length (as the game's
// first frame has): a step of no length is no wall to turn back at.
TEST_F(ZMobTest, TheFirebirdsFirstStepsFollowItsHeading) {
    Game& g = futur(*this, open(2.5, 2.5));
    struct Case {
        int data;
        double dx, dy;  // the heading's unit step
    };
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {2, -1, 0}, {3, 0, -1}};
    for (const Case& c : cases) {
        auto b = make<Firebird>("ZFirebird", 15.5, 10.5, rt::Value(c.data));
        ASSERT_TRUE(b);
        double x0 = b->sprite->x, y0 = b->sprite->y, a0 = b->ang;
        b->update(0);
        run(g, 5);
        double step = 5 * b->C.speed;
        EXPECT_EQ(b->ang, a0) << c.data;
        EXPECT_EQ(b->state.kind, MobState::Patrol) << c.data;
        EXPECT_NEAR(b->sprite->x - x0, c.dx * step, 1e-6) << c.data;
        EXPECT_NEAR(b->sprite->y - y0, c.dy * step, 1e-6) << c.data;
        b->remove();
    }
}

TEST_F(ZMobTest, GlitchCreaturesInA2DLevelAreRefusedNamingTheirKind) {
    Game& g = open(2.5, 2.5, 1);
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    size_t fighters = g.fighters.size();
    for (const char* k : {"ZBreaker", "ZDarkSlime", "ZFirebird", "ZTop"}) EXPECT_FALSE(Mob::createReported(rt::String(k), 8.5, 8.5, rt::Value())) << k;
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(g.fighters.size(), fighters);
    ASSERT_EQ(traces.size(), 4u);
    EXPECT_EQ(traces[0], "ZBreaker: a 3D model, not placed in a 2D level");
    EXPECT_EQ(traces[1], "ZDarkSlime: a 3D model, not placed in a 2D level");
    EXPECT_EQ(traces[2], "ZFirebird: a 3D model, not placed in a 2D level");
    // The dead tree is no model: it stands in any level.
    auto tree = make<Blocking>("ZDeadTree", 5.5, 5.5);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->mass, 1000);
    EXPECT_TRUE(tree->isCollide);
    EXPECT_DOUBLE_EQ(tree->collideBounds->yMin, -1.5);
}

}  // namespace zglitch_test
