// Bombs headless: the cross on fixture grids (walls, "HalfBottom", "NonActiveOnly", a second bomb
// set off with its back arm blocked), one hurt per bomb, a monster killed by the flame, the thrown
// line of `launchBomb` in the open and before a wall, the throw to distance 0, the sliding kick, and
// everything freed after leaving a level with exploded bombs, dead monsters and projectiles.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ent/z/Projectile.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Slime.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "logic/Logic.h"
#include "map/Level.h"

namespace zbomb_test {

using ent::z::Mob;
using ent::z::fx::Bomb;
using zmobtest::ZMobTest;

namespace {

// The 9 × 9 cells around (cx, cy): '#' a wall, 'h' "HalfBottom", 'n' "NonActiveOnly", and over
// them the bomb's pieces: 'O' the centre, '*' an arm's inner piece, 'x' an arm's end.
std::string picture(Game& g, const Bomb& b, int cx, int cy) {
    std::string s;
    for (int y = cy - 4; y <= cy + 4; y++) {
        for (int x = cx - 4; x <= cx + 4; x++) {
            std::string k = g.level->getCollide(x, y).utf8();
            char c = k == "Full" ? '#' : k == "HalfBottom" ? 'h' : k == "NonActiveOnly" ? 'n' : '.';
            for (auto& p : b.drawn)
                if (p.x == x && p.y == y) c = p.k == 0 ? 'O' : p.k >= 5 ? 'x' : '*';
            s += c;
        }
        s += '\n';
    }
    return s;
}

}  // namespace

TEST_F(ZMobTest, BombCrossesOnFixtureGrids) {
    struct Cell {
        int dx, dy;
        const char* kind;
    };
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        const char* cross;
    };
    const Case cases[] = {
        {"open", {},
         "....x....\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "x***O***x\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "....x....\n"},
        {"walls: right at 2, up at 1", {{2, 0, "Full"}, {0, -1, "Full"}},
         ".........\n"
         ".........\n"
         ".........\n"
         "....#....\n"
         "x***O*#..\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "....x....\n"},
        {"on a HalfBottom tile: no arm down", {{0, 0, "HalfBottom"}},
         "....x....\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "x***O***x\n"
         ".........\n"
         ".........\n"
         ".........\n"
         ".........\n"},
        {"HalfBottom two below: the arm ends on it", {{0, 2, "HalfBottom"}, {-2, 0, "HalfBottom"}},
         "....x....\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "x***O***x\n"
         "....*....\n"
         "....*....\n"
         ".........\n"
         ".........\n"},
        {"NonActiveOnly lets the flame through", {{1, 0, "NonActiveOnly"}, {3, 0, "NonActiveOnly"}},
         "....x....\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "x***O***x\n"
         "....*....\n"
         "....*....\n"
         "....*....\n"
         "....x....\n"},
    };
    for (auto& c : cases) {
        Game& g = open(25.5, 17.5);
        int cx = 10, cy = 8;
        for (auto& k : c.cells) cell(g, cx + k.dx, cy + k.dy, k.kind);
        auto b = rt::create<Bomb>(false, false, cx + 0.5, cy + 0.5);
        b->doExplode();
        EXPECT_EQ(picture(g, *b, cx, cy), c.cross) << c.what;
        b->remove();
    }
}

TEST_F(ZMobTest, AFlameSetsOffTheNextBombWithItsBackArmBlocked) {
    Game& g = open(25.5, 17.5);
    auto a = rt::create<Bomb>(false, false, 8.5, 8.5);
    auto b = rt::create<Bomb>(false, false, 10.5, 8.5);
    a->doExplode();
    ASSERT_TRUE(b->exploded());
    EXPECT_EQ(picture(g, *a, 8, 8),
              "....x....\n"
              "....*....\n"
              "....*....\n"
              "....*....\n"
              "x***O*...\n"
              "....*....\n"
              "....*....\n"
              "....*....\n"
              "....x....\n");
    EXPECT_EQ(picture(g, *b, 10, 8),
              "....x....\n"
              "....*....\n"
              "....*....\n"
              "....*....\n"
              "....O***x\n"
              "....*....\n"
              "....*....\n"
              "....*....\n"
              "....x....\n");
}

TEST_F(ZMobTest, TheFlameHurtsTheHeroOncePerBombAndKillsAMonster) {
    Game& g = open(11.5, 9.0);  // under the right arm's third piece
    g.hero->life = 1000;
    auto rat = Mob::create(rt::String("ZRat"), 8.5, 12.9);
    rat->life = 1;
    auto b = rt::create<Bomb>(false, false, 8.5, 8.5);
    b->doExplode();
    int frames = 0;
    while (!b->isRemoved() && frames < 200) {
        step(g);
        frames++;
    }
    EXPECT_TRUE(b->isRemoved());  // once the last flame has played
    EXPECT_LT(frames, 60);
    EXPECT_LT(g.hero->life, 1000);
    EXPECT_EQ(b->hitList.size(), 2u);
    // The hero was hurt once though the piece touched him for many frames.
    int life = g.hero->life;
    EXPECT_EQ(1000 - life, g.logic->calcDamages(g.hero.get(), b.get(), rt::Value()));
    step(g, 1, 40);
    EXPECT_TRUE(rat->isRemoved());
}

// The hero standing in a piece's cell is hurt wherever his feet are in it; beside the cross he is
// not. The bomb at (8.5, 8.5) lies in cell (8, 8) and its arms reach four cells.
TEST_F(ZMobTest, TheFlameHurtsTheHeroStandingAnywhereInItsCells) {
    struct Case {
        double x, y;
        bool hurt;
    };
    const Case cases[] = {
        {8.5, 8.3, true},    // the centre, his feet high in the cell
        {8.5, 8.6, true},    // the centre
        {11.5, 8.5, true},   // the right arm's third piece
        {9.2, 8.4, true},    // the right arm's first piece
        {8.5, 11.5, true},   // the lower arm
        {13.5, 8.6, false},  // past the right arm's end
        {10.5, 7.5, false},  // between the arms
        {10.5, 10.5, false},
    };
    for (auto& c : cases) {
        Game& g = open(c.x, c.y);
        g.hero->life = 1000;
        auto b = rt::create<Bomb>(false, false, 8.5, 8.5);
        b->doExplode();
        for (int f = 0; f < 200 && !b->isRemoved(); f++) step(g);
        EXPECT_EQ(g.hero->life < 1000, c.hurt) << "hero at " << c.x << ", " << c.y;
    }
}

TEST_F(ZMobTest, LaunchBombThrowsEightInTheOpenAndTwoBeforeAWall) {
    {
        Game& g = open(3.5, 5.9);
        g.hero->sprite->set_dir(6);
        auto thrown = Bomb::launchBomb(g.hero.get());
        EXPECT_EQ(thrown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        step(g, 1, 10);  // thrown within a tenth of a second
        int bombs = 0;
        for (auto& e : g.entities)
            if (auto* b = dynamic_cast<Bomb*>(e.get())) {
                bombs++;
                double z = b->sprite->get_z();
                EXPECT_TRUE(std::isfinite(z));
            }
        EXPECT_EQ(bombs, 8);
        step(g, 1, 40);
        // Landed on their cells; the one thrown to distance 0 lands at once on the hero's tile.
        std::vector<int> xs;
        for (auto& e : g.entities)
            if (auto* b = dynamic_cast<Bomb*>(e.get())) {
                EXPECT_EQ(b->sprite->get_z(), 0);
                EXPECT_DOUBLE_EQ(b->sprite->y, 5.5);
                xs.push_back(int(b->sprite->x));
            }
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    }
    {
        Game& g = open(3.5, 5.9);
        cell(g, 5, 5, "Full");
        g.hero->sprite->set_dir(6);
        EXPECT_EQ(Bomb::launchBomb(g.hero.get()), (std::vector<int32_t>{0, 1}));
        // Facing down from a HalfBottom tile: nothing.
        cell(g, 3, 5, "HalfBottom");
        g.hero->sprite->set_dir(9);
        EXPECT_TRUE(Bomb::launchBomb(g.hero.get()).empty());
    }
}

TEST_F(ZMobTest, ThrowToItsOwnSpotLandsAtOnce) {
    Game& g = open(25.5, 17.5);
    auto b = rt::create<Bomb>(false, false, 6.5, 6.5);
    b->launched(true, b->sprite->x, b->sprite->y);
    EXPECT_EQ(b->distanceLanched, 0);
    step(g);
    EXPECT_EQ(b->sprite->get_z(), 0);
    EXPECT_TRUE(b->isCollide);
    // Its fuse still runs: it goes off after 2 seconds.
    step(g, 1, 125);
    EXPECT_TRUE(b->exploded());
}

TEST_F(ZMobTest, PutBombAndAKickedBombExplodesAgainstAWall) {
    Game& g = open(3.5, 5.9);
    Bomb::putBomb(g.hero.get(), 8, 5);
    rt::Ref<Bomb> b;
    for (auto& e : g.entities)
        if (auto* x = dynamic_cast<Bomb*>(e.get())) b = rt::Ref<Bomb>(x);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->sprite->x, 8.5);
    // An occupied point gets none.
    Bomb::putBomb(g.hero.get(), 8, 5);
    int bombs = 0;
    for (auto& e : g.entities) bombs += dynamic_cast<Bomb*>(e.get()) != nullptr;
    EXPECT_EQ(bombs, 1);
    // Struck by the hero facing right: it slides and explodes at the wall, before its fuse.
    cell(g, 12, 5, "Full");
    g.hero->sprite->set_dir(6);
    b->heroHit();
    EXPECT_DOUBLE_EQ(b->speed, 0.3);
    int frames = 0;
    while (!b->exploded() && frames < 100) {
        step(g);
        frames++;
    }
    EXPECT_TRUE(b->exploded());
    EXPECT_LT(frames, 30);
    EXPECT_EQ(b->ix, 11);
}

TEST_F(ZMobTest, ABombKickingRatKicksABombAwayAndAPlainRatDoesNot) {
    Game& g = open(25.5, 17.5);
    auto plain = rt::create<Bomb>(false, false, 6.5, 6.5);
    auto rat = Mob::create(rt::String("ZRat"), 6.5, 6.9);
    rat->scriptLock = true;  // stays where it is put
    step(g, 1, 20);
    EXPECT_FALSE(plain->isMoving);
    EXPECT_EQ(plain->speed, 0);
    rat->remove();
    plain->remove();
    auto b = rt::create<Bomb>(false, false, 12.5, 6.5);
    auto kicker = Mob::create(rt::String("ZRatBomb"), 12.5, 6.9);
    kicker->scriptLock = true;
    kicker->setDir(6);
    step(g);
    EXPECT_TRUE(b->isMoving);
    EXPECT_EQ(kicker->speed, 0);  // the rat holds still while it kicks
    EXPECT_EQ(b->speed, 0);
    step(g, 1, 20);  // 0.3 s later the bomb slides the way the rat faces
    EXPECT_DOUBLE_EQ(b->speed, 0.1);
    EXPECT_GT(b->sprite->x, 12.5);
    b->remove();
}

TEST_F(ZMobTest, ProjectilesTurnAtOnceIn2dAndEaseIn3d) {
    // The 3D step: up to 0.15 radian far from the target, 0.05 near it, exactly on it within a step.
    EXPECT_NEAR(ent::z::Projectile::turnTowards(0, M_PI - 0.001, 1), 0.15, 1e-3);
    EXPECT_NEAR(ent::z::Projectile::turnTowards(0, 0.5, 1), 0.05 + 0.5 * 0.1 / M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(ent::z::Projectile::turnTowards(1.0, 1.04, 1), 1.04);
    EXPECT_NEAR(ent::z::Projectile::turnTowards(0, -0.5, 1), -(0.05 + 0.5 * 0.1 / M_PI), 1e-12);
    Game& g = open(25.5, 17.5);
    auto p = rt::create<ent::z::Projectile>(ent::ProjectileKind{}, nullptr, 5.5, 5.5);
    EXPECT_FALSE(p->wstats);
    p->targetRotation = 2;
    step(g);
    EXPECT_DOUBLE_EQ(p->get_rotation(), 2);
    p->remove();
}

TEST_F(ZMobTest, LeavingALevelFreesBombsMonstersAndProjectiles) {
    Game& g = open(3.5, 5.9);
    auto populate = [&] {
        g.hero->life = 1000;
        auto b = rt::create<Bomb>(false, false, 8.5, 8.5);
        auto fused = rt::create<Bomb>(false, false, 14.5, 3.5);
        fused->launched(false, 16.5, 3.5);
        auto rat = Mob::create(rt::String("ZRat"), 8.5, 10.9);
        rat->life = 1;
        auto s = Mob::create(rt::String("ZSlime2"), 20.5, 10.5);
        s->life = 1;
        s->hurt(g.hero.get(), Mob::weapon(1, 0, 0, 0.3));
        auto p = rt::create<ent::z::Projectile>(ent::ProjectileKind{}, rt::Ref<ent::Entity>(rat), 12.5, 12.5);
        p->event->wait(5, [p] {});
        b->doExplode();
        step(g, 1, 30);
        p->remove();
    };
    auto leave = [&] {
        go("CapitalRunner", 1);
        for (int i = 0; i < 200 && g.event->hasEvents(); i++) g.event->update(1);
        step(g);
    };
    populate();
    leave();
    size_t objects = rt::Object::liveObjects();
    size_t entities = ent::Entity::liveCount();
    populate();
    leave();
    EXPECT_EQ(ent::Entity::liveCount(), entities);
    EXPECT_EQ(rt::Object::liveObjects(), objects);
}

}  // namespace zbomb_test
