// The level base's collision headless, over a running game: the fine test and the push-out box of
// every kind, the overlays (with the entity-less mends), the world map's boat rule, slopes and
// corners, the smaller correction and the hero's corner sliding, `recal` and its undo, pikes,
// heights between entities and the line of sight.
#include <gtest/gtest.h>

#include "failure.h"
#include "game_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Array.h"

namespace level_collision_test {

using gametest::GameTest;
using map::CollideKind;

namespace {

constexpr double E = 0.00001;

rt::Value entryRow(const char* id, int kind = 0) {
    auto e = rt::create<rt::Anon>();
    e->set(rt::String("id"), rt::Value(rt::String(id)));
    e->set(rt::String("kind"), rt::Value(kind));
    return rt::Value(e);
}

// A level of w × h cells of "No" without overlays, made while the game runs.
rt::Ref<map::Level> blank(int w, int h, const char* id = "Test") {
    auto lv = rt::create<map::Level>(entryRow(id), nullptr);
    lv->width = w, lv->height = h;
    lv->collideTag = rt::create<map::CollideTags>(w * h, CollideKind::No);
    lv->extraCollide = rt::create<map::CollideTags>(w * h, CollideKind::No);
    return lv;
}

ent::EntityKind kindOf(ent::EntityKind::Tag t) {
    using K = ent::EntityKind;
    if (t == K::EMob) return K::mob(rt::String("Bat"));
    if (t == K::EActive) return K::active(rt::String("Lever"));
    if (t == K::EProjectile) return K::of(ent::ProjectileKind());
    return K::plain(t);
}

rt::Ref<ent::Entity> make(ent::EntityKind::Tag t, double x, double y, double half = 0.1) {
    auto e = rt::create<ent::Entity>(kindOf(t), x, y);
    e->collideBounds->set(-half, -half, half, half);
    return e;
}

rt::String S(const char* s) { return s ? rt::String(s) : rt::String(); }

// An entity that refuses every collision with another entity.
class Aloof : public ent::Entity {
public:
    bool collideWith(ent::Entity*) override { return false; }
};

}  // namespace

TEST_F(GameTest, LevelFineTestOfEveryKind) {
    startGame(stateAt("Pyramid", 0));
    auto lv = blank(3, 3);
    struct Probe {
        double fx, fy;
        bool blocked;
    };
    struct Row {
        const char* kind;
        std::vector<Probe> probes;
    } rows[] = {
        {"No", {{0.5, 0.5, false}}},
        {"Full", {{0.01, 0.01, true}, {0.99, 0.99, true}}},
        {"Bottom", {{0.5, 0.76, true}, {0.5, 0.74, false}}},
        {"Top", {{0.5, 0.24, true}, {0.5, 0.26, false}}},
        {"Left", {{0.24, 0.5, true}, {0.26, 0.5, false}}},
        {"Right", {{0.76, 0.5, true}, {0.74, 0.5, false}}},
        {"BottomLeft", {{0.2, 0.3, true}, {0.3, 0.2, false}}},
        {"BottomRight", {{0.6, 0.6, true}, {0.4, 0.4, false}}},
        {"TopLeft", {{0.4, 0.4, true}, {0.6, 0.6, false}}},
        {"TopRight", {{0.3, 0.2, true}, {0.2, 0.3, false}}},
        {"CornerBL", {{0.1, 0.1, true}, {0.9, 0.9, true}, {0.9, 0.1, false}}},
        {"CornerBR", {{0.9, 0.1, true}, {0.1, 0.9, true}, {0.1, 0.1, false}}},
        {"CornerTL", {{0.1, 0.9, true}, {0.9, 0.1, true}, {0.9, 0.9, false}}},
        {"CornerTR", {{0.9, 0.9, true}, {0.1, 0.1, true}, {0.1, 0.9, false}}},
        {"HalfBottom", {{0.5, 0.6, true}, {0.5, 0.4, false}}},
        {"HalfTop", {{0.5, 0.4, true}, {0.5, 0.6, false}}},
        {"HalfLeft", {{0.4, 0.5, true}, {0.6, 0.5, false}}},
        {"HalfRight", {{0.6, 0.5, true}, {0.4, 0.5, false}}},
        {"Horizontal", {{0.5, 0.5, true}, {0.5, 0.3, false}, {0.5, 0.7, false}}},
        {"Vertical", {{0.5, 0.5, true}, {0.3, 0.5, false}, {0.7, 0.5, false}}},
        // Small's lower bounds belong to it, its upper ones do not.
        {"Small", {{0.2, 0.3, true}, {0.19, 0.5, false}, {0.8, 0.5, false}, {0.5, 0.9, false}}},
        {"SmallBL", {{0.4, 0.6, true}, {0.6, 0.6, false}}},
        {"SmallBR", {{0.6, 0.6, true}, {0.4, 0.6, false}}},
        {"SmallTL", {{0.4, 0.4, true}, {0.4, 0.6, false}}},
        {"SmallTR", {{0.6, 0.4, true}, {0.6, 0.6, false}}},
        // Without an entity the entity-dependent kinds are free, and so is everything else.
        {"HeroOnly", {{0.5, 0.5, false}}},
        {"MobOnly", {{0.5, 0.5, false}}},
        {"NonActiveOnly", {{0.5, 0.5, false}}},
        {"Pike", {{0.5, 0.5, false}}},
        {"CanDown", {{0.5, 0.5, false}}},
        {"Ladder", {{0.5, 0.5, false}}},
        {"Kill", {{0.5, 0.5, false}}},
        {"Custom", {{0.5, 0.5, false}}},
        {"Lava", {{0.5, 0.5, false}}},  // a text not listed
        {nullptr, {{0.5, 0.5, false}}},
    };
    // In cell (0, 0), so that the probes are their own offsets, bounds exactly.
    for (auto& r : rows) {
        lv->setCollide(0, 0, S(r.kind));
        for (auto& p : r.probes)
            EXPECT_EQ(lv->fcollide(p.fx, p.fy), p.blocked) << (r.kind ? r.kind : "null") << " at " << p.fx
                                                                    << ", " << p.fy;
    }
    // Outside the grid everything is blocked.
    EXPECT_TRUE(lv->fcollide(-0.01, 1));
    EXPECT_TRUE(lv->fcollide(1, 3));
    EXPECT_TRUE(lv->fcollide(std::nan(""), 1));
}

TEST_F(GameTest, LevelEntityDependentKindsAndOverlays) {
    Game& g = startGame(stateAt("Pyramid", 0));
    auto lv = blank(3, 3);
    auto hero = g.hero.get();
    auto mob = make(ent::EntityKind::EMob, 0, 0);
    auto shot = make(ent::EntityKind::EProjectile, 0, 0);
    auto active = make(ent::EntityKind::EActive, 0, 0);
    auto over = make(ent::EntityKind::EMob, 0, 0);
    over->sprite->set_isLevelOver(true);
    ent::Entity* none = nullptr;
    // fcollide on a base kind, per entity.
    struct Fine {
        const char* kind;
        ent::Entity* e;
        bool blocked;
    } fine[] = {
        {"HeroOnly", hero, true},     {"HeroOnly", mob.get(), false},   {"MobOnly", mob.get(), true},
        {"MobOnly", shot.get(), false}, {"NonActiveOnly", mob.get(), true}, {"NonActiveOnly", active.get(), false},
        {"Over", over.get(), true},   {"Over", mob.get(), false},       {"Under", mob.get(), true},
        {"Under", over.get(), false}, {"Pike", hero, true},             {"Pike", mob.get(), false},
        {"Under", none, false},       {"Over", none, false},
    };
    for (auto& f : fine) {
        lv->setCollide(1, 1, S(f.kind));
        EXPECT_EQ(lv->fcollide(1.5, 1.5, f.e), f.blocked) << f.kind;
    }
    g.mode = Game::Platform;  // pikes block the hero only outside platform levels
    lv->setCollide(1, 1, S("Pike"));
    EXPECT_FALSE(lv->fcollide(1.5, 1.5, hero));
    g.mode = Game::TopDown;

    // getCollideAt: the overlay resolved over the base kind "Top".
    struct At {
        const char* overlay;
        ent::Entity* e;
        const char* answer;
    } at[] = {
        {"No", hero, "Top"},
        {"Full", none, "Full"},
        {"HeroOnly", hero, "Full"},
        {"HeroOnly", mob.get(), "Top"},
        {"HeroOnly", none, "Top"},
        {"MobOnly", mob.get(), "Full"},
        {"MobOnly", shot.get(), "Full"},  // projectiles too, unlike fcollide
        {"MobOnly", hero, "Top"},
        {"NonActiveOnly", hero, "Full"},
        {"NonActiveOnly", active.get(), "Top"},
        {"NonActiveOnly", none, "Top"},
        {"Over", over.get(), "Full"},
        {"Over", mob.get(), "Top"},
        {"Under", mob.get(), "Full"},
        {"Under", over.get(), "Top"},
        // Mended: without an entity these overlays leave the base kind (no entity to ask).
        {"MobOnly", none, "Top"},
        {"Over", none, "Top"},
        {"Under", none, "Top"},
        {"Custom", none, "Top"},  // an ordinary level gives Custom no meaning
        {"Grid", hero, "Top"},
        {nullptr, hero, "Top"},
    };
    lv->setCollide(1, 1, S("Top"));
    for (auto& a : at) {
        lv->setExtraCollide(1, 1, S(a.overlay));
        EXPECT_EQ(lv->getCollideAtName(a.e, 1, 1, 1.5, 1.5).utf8(), a.answer) << (a.overlay ? a.overlay : "null");
    }
    EXPECT_EQ(lv->getCollideAt(hero, -1, 0, 0, 0), CollideKind::Full);
    EXPECT_EQ(lv->getCollideAt(hero, 0, 3, 0, 0), CollideKind::Full);

    // fcollide's overlays: the same tests, "Full" for the entity that passes them.
    lv->setCollide(1, 1, S("No"));
    for (auto& a : at) {
        lv->setExtraCollide(1, 1, S(a.overlay));
        bool expected = a.overlay && std::string(a.answer) == "Full" && std::string(a.overlay) != "Full" &&
                        !(std::string(a.overlay) == "MobOnly" && a.e == shot.get());
        EXPECT_EQ(lv->fcollide(1.5, 1.5, a.e), expected) << "fcollide " << (a.overlay ? a.overlay : "null");
    }
}

TEST_F(GameTest, LevelCellQueries) {
    Game& g = startGame(stateAt("Pyramid", 0));
    auto lv = blank(4, 3);
    lv->setCollide(3, 0, S("Kill"));
    lv->setCollide(1, 1, S("Disable"));
    lv->setCollide(2, 1, S(nullptr));
    lv->setCollide(0, 2, S("Top"));
    lv->setExtraCollide(0, 2, S("Grid"));
    lv->setCollide(4, 0, S("Full"));  // outside: nothing
    lv->setCollide(-1, 1, S("Full"));
    EXPECT_EQ(lv->getCollide(0, 1).utf8(), "No");
    // A negative x reads the end of the row above, as the movers have always seen it.
    EXPECT_EQ(lv->getCollide(-1, 1).utf8(), "Kill");
    EXPECT_EQ(lv->getCollide(0, 2, true).utf8(), "Grid");
    EXPECT_EQ(lv->getCollide(3, 0, true).utf8(), "Kill");  // overlay No: the base kind
    EXPECT_TRUE(lv->getCollide(2, 1).isNull());
    EXPECT_TRUE(lv->getCollide(0, 3).isNull());  // past the arrays
    EXPECT_TRUE(lv->collide(-0.01, 2));
    EXPECT_TRUE(lv->collide(4, 0));
    EXPECT_TRUE(lv->collide(std::nan(""), 0));
    EXPECT_FALSE(lv->collide(1.5, 1.5));  // Disable
    EXPECT_TRUE(lv->collide(2.5, 1.5));   // null
    EXPECT_TRUE(lv->collide(3.5, 0.5));   // Kill
    EXPECT_FALSE(lv->collide(0.5, 0.5));
    // An unlisted text keeps its spelling.
    lv->setCollide(0, 0, S("Lava"));
    EXPECT_EQ(lv->getCollide(0, 0).utf8(), "Lava");

    // Custom overlays by level: a forest of the present leaves the base kind; the world map frees.
    auto actionable = make(ent::EntityKind::EMob, 0, 0);
    auto forest = blank(2, 2, "Forest");
    forest->setCollide(0, 0, S("Full"));
    forest->setExtraCollide(0, 0, S("Custom"));
    g.state->currentTime = 1;
    EXPECT_EQ(forest->getCollideAt(actionable.get(), 0, 0, 0, 0), CollideKind::Full);
    auto world = blank(2, 2, "WorldMap");
    world->setCollide(0, 0, S("Full"));
    world->setExtraCollide(0, 0, S("Custom"));
    EXPECT_EQ(world->getCollideAt(nullptr, 0, 0, 0, 0), CollideKind::No);

    // Heights between entities count only in the future, and never on two levels of it.
    g.state->currentTime = 2;
    EXPECT_TRUE(blank(2, 2, "Castle")->checkColHeight);
    EXPECT_FALSE(blank(2, 2, "WorldMap")->checkColHeight);
    EXPECT_FALSE(blank(2, 2, "WindvalleyClimb")->checkColHeight);
    g.state->currentTime = 0;
    EXPECT_FALSE(blank(2, 2, "Castle")->checkColHeight);

    // Trigger rows without an action are left out; the rest keep their order.
    auto row = [](int x, rt::Value action) {
        auto r = rt::create<rt::Anon>();
        r->set(rt::String("x"), rt::Value(x));
        r->set(rt::String("y"), rt::Value(1));
        r->set(rt::String("width"), rt::Value(2));
        r->set(rt::String("height"), rt::Value(3));
        r->set(rt::String("action"), std::move(action));
        return rt::Value(r);
    };
    auto rows = rt::Array::of({row(1, rt::Value(rt::Array::of({rt::Value(4)}))), row(2, rt::Value()),
                               row(3, rt::Value(rt::Array::of({rt::Value(14)})))});
    auto withTriggers = rt::create<map::Level>(entryRow("Test"), rows);
    ASSERT_EQ(withTriggers->triggers.size(), 2u);
    EXPECT_EQ(withTriggers->triggers[0]->x, 1);
    EXPECT_TRUE(withTriggers->triggers[0]->is(Action::Up));
    EXPECT_EQ(withTriggers->triggers[1]->height, 3);
    EXPECT_TRUE(withTriggers->triggers[1]->is(Action::Checkpoint));
}

TEST_F(GameTest, LevelWorldMapBoatRule) {
    Game& g = startGame(stateAt("Pyramid", 0));
    g.mode = Game::WorldMap;
    auto lv = blank(3, 1, "Map");
    auto hero = g.hero.get();
    lv->setExtraCollide(0, 0, S("UnderWater"));  // the hero stands on water
    lv->setCollide(1, 0, S("Custom"));           // a shore cell
    lv->setCollide(2, 0, S("No"));               // plain land
    auto landAt = [&](int cx) { return lv->getCollideAtName(hero, cx, 0, 0.5, 0.5).utf8(); };
    EXPECT_EQ(landAt(1), "Full");  // no boat
    EXPECT_EQ(landAt(2), "Full");
    g.state->inventory.push_back({rt::String("Boat"), 1});
    EXPECT_EQ(landAt(1), "Custom");
    EXPECT_EQ(landAt(2), "Full");  // only through a shore cell
    // From land onto water: only from a shore cell.
    lv->setExtraCollide(0, 0, S("No"));
    lv->setExtraCollide(2, 0, S("UnderWater"));
    EXPECT_EQ(lv->getCollideAtName(hero, 2, 0, 0.5, 0.5).utf8(), "Full");
    lv->setCollide(0, 0, S("Custom"));
    lv->setExtraCollide(0, 0, S("Custom"));
    EXPECT_EQ(lv->getCollideAtName(hero, 2, 0, 0.5, 0.5).utf8(), "No");
    // Nobody but the hero, and nowhere but on the world map.
    auto mob = make(ent::EntityKind::EMob, 0, 0);
    EXPECT_EQ(lv->getCollideAtName(mob.get(), 2, 0, 1.5, 0.5).utf8(), "No");
    g.mode = Game::TopDown;
    lv->setExtraCollide(0, 0, S("No"));
    EXPECT_EQ(lv->getCollideAtName(hero, 2, 0, 0.5, 0.5).utf8(), "No");
}

TEST_F(GameTest, LevelPushOutBoxOfEveryKind) {
    Game& g = startGame(stateAt("Pyramid", 0));
    g.state->currentTime = 1;  // Bottom's box is the low strip outside the past
    auto mob = make(ent::EntityKind::EMob, 0, 0);
    auto over = make(ent::EntityKind::EMob, 0, 0);
    over->sprite->set_isLevelOver(true);
    struct Row {
        const char* kind;
        ent::Entity* e;
        double x0, y0, x1, y1;  // the box in the cell; x0 > x1: none
        const char* neighbour = nullptr;  // the kind of the cell on the side the row names
        int nx = 0, ny = 0;
    } rows[] = {
        {"Full", mob.get(), 0, 0, 1, 1},
        {"Bottom", mob.get(), 0, 0.8, 1, 1},
        {"Top", mob.get(), 0, 0, 1, 0},
        {"Left", mob.get(), 0, 0, 0, 1},
        {"Right", mob.get(), 1, 0, 1, 1},
        {"HalfBottom", mob.get(), 0, 0.5, 1, 1},
        {"HalfTop", mob.get(), 0, 0, 1, 0.5},
        {"HalfLeft", mob.get(), 0, 0, 0.5, 1},
        {"HalfRight", mob.get(), 0.5, 0, 1, 1},
        {"HalfBottom", mob.get(), 0.2, 0.5, 0.8, 1, "Small", 0, 1},
        {"HalfTop", mob.get(), 0.2, 0, 0.8, 0.5, "Small", 0, -1},
        {"HalfLeft", mob.get(), 0, 0.3, 0.5, 0.9, "Small", -1, 0},
        {"HalfRight", mob.get(), 0.5, 0.3, 1, 0.9, "Small", 1, 0},
        {"HalfBottom", mob.get(), 0, 0.5, 1, 1, "Full", 0, 1},
        {"Horizontal", mob.get(), 0, 0.4, 1, 0.6},
        {"Vertical", mob.get(), 0.4, 0, 0.6, 1},
        {"Small", mob.get(), 0.2, 0.3, 0.8, 0.9},
        {"SmallBL", mob.get(), 0, 0.5, 0.5, 1},
        {"SmallBR", mob.get(), 0.5, 0.5, 1, 1},
        {"SmallTL", mob.get(), 0, 0, 0.5, 0.5},
        {"SmallTR", mob.get(), 0.5, 0, 1, 0.5},
        {"NonActiveOnly", mob.get(), 0, 0, 1, 1},
        {"Under", mob.get(), 0, 0, 1, 1},
        {"Over", over.get(), 0, 0, 1, 1},
        {"CanDown", mob.get(), 0, 0, 1, 1},
        {"Ladder", mob.get(), 0, 0, 1, 1},
        {"Ladder", mob.get(), 1, 0, 0, 0, "Ladder", 0, -1},  // a ladder going on up
        {"VLadder", mob.get(), 0, 0, 1, 1, "Ladder", 0, -1},
        {"Lava", mob.get(), 0, 0, 1, 1},
        {nullptr, mob.get(), 0, 0, 1, 1},
        {"CanDown", g.hero.get(), 1, 0, 0, 0},
        {"Ladder", g.hero.get(), 1, 0, 0, 0},
        {"HeroOnly", mob.get(), 1, 0, 0, 0},
        {"MobOnly", mob.get(), 1, 0, 0, 0},
        {"Over", mob.get(), 1, 0, 0, 0},
        {"No", mob.get(), 1, 0, 0, 0},
        {"Kill", mob.get(), 1, 0, 0, 0},
        {"Disable", mob.get(), 1, 0, 0, 0},
        {"Grid", mob.get(), 1, 0, 0, 0},
        {"Lift", mob.get(), 1, 0, 0, 0},
        {"Shade", mob.get(), 1, 0, 0, 0},
        {"UnderWater", mob.get(), 1, 0, 0, 0},
        {"Bridge", mob.get(), 1, 0, 0, 0},
        {"Custom", mob.get(), 1, 0, 0, 0},
    };
    const double h = 0.1;  // the entity's half size
    for (auto& r : rows) {
        auto lv = blank(3, 3);
        lv->setCollide(1, 1, S(r.kind));
        if (r.neighbour) lv->setCollide(1 + r.nx, 1 + r.ny, S(r.neighbour));
        std::string what = std::string(r.kind ? r.kind : "null") + (r.neighbour ? " by " + std::string(r.neighbour) : "");
        auto& s = *r.e->sprite;
        auto& b = *r.e->collideBounds;
        double saved[4] = {b.xMin, b.yMin, b.xMax, b.yMax};
        b.set(-h, -h, h, h);
        if (r.x0 > r.x1) {
            // No box: an entity stepping into the middle of the cell stays there.
            s.x = 1.5, s.y = 1.5;
            EXPECT_FALSE(lv->checkCollide(r.e, 1, 1, 1.4, 1.4)) << what;
            EXPECT_EQ(s.x, 1.5) << what;
            EXPECT_EQ(s.y, 1.5) << what;
        } else {
            // Down into its top side, 0.05 deep: out above it.
            s.x = 1 + (r.x0 + r.x1) / 2, s.y = 1 + r.y0 + 0.05 - h;
            EXPECT_TRUE(lv->checkCollide(r.e, 1, 1, s.x, s.y - 0.1)) << what;
            EXPECT_NEAR(s.y + h, 1 + r.y0 - E, 1e-9) << what;
            EXPECT_EQ(s.x, 1 + (r.x0 + r.x1) / 2) << what;
            // Right into its left side: out left of it.
            s.x = 1 + r.x0 + 0.05 - h, s.y = 1 + (r.y0 + r.y1) / 2;
            EXPECT_TRUE(lv->checkCollide(r.e, 1, 1, s.x - 0.1, s.y)) << what;
            EXPECT_NEAR(s.x + h, 1 + r.x0 - E, 1e-9) << what;
        }
        b.set(saved[0], saved[1], saved[2], saved[3]);
    }
    // In the past, Bottom stops at the cell's bottom edge only.
    g.state->currentTime = 0;
    auto lv = blank(3, 3);
    lv->setCollide(1, 1, S("Bottom"));
    mob->sprite->x = 1.5, mob->sprite->y = 1.85;  // inside the low strip, above the edge
    EXPECT_FALSE(lv->checkCollide(mob.get(), 1, 1, 1.5, 1.75));
    mob->sprite->y = 2.05;  // across the edge
    EXPECT_TRUE(lv->checkCollide(mob.get(), 1, 1, 1.5, 1.95));
    EXPECT_NEAR(mob->sprite->y + 0.1, 2 - E, 1e-9);
}

TEST_F(GameTest, LevelSlopesCornersAndTheSmallerCorrection) {
    startGame(stateAt("Pyramid", 0));
    auto lv = blank(3, 3);
    auto mob = make(ent::EntityKind::EMob, 0, 0);
    auto& s = *mob->sprite;
    // The lower-right corner inside a BottomRight triangle: up and left by the same amount.
    lv->setCollide(1, 1, S("BottomRight"));
    s.x = 1.6, s.y = 1.5;  // corner (1.7, 1.6): u 0.7, v 0.4
    EXPECT_TRUE(lv->checkCollide(mob.get(), 1, 1, 1.5, 1.5));
    EXPECT_NEAR(s.x, 1.6 - 0.30002, 1e-12);
    EXPECT_NEAR(s.y, 1.5 - 0.30002, 1e-12);
    // The corner outside the cell: its right edge pushes (the entity came from the right).
    s.x = 1.95, s.y = 1.2;  // corner (2.05, 1.3): u 1.05
    EXPECT_TRUE(lv->checkCollide(mob.get(), 1, 1, 2.05, 1.2));
    EXPECT_NEAR(s.x - 0.1, 2 + E, 1e-9);
    EXPECT_EQ(s.y, 1.2);
    // The four slopes, each with the leading corner 0.1 into its triangle.
    struct Slope {
        const char* kind;
        double x, y;    // the entity, its box 0.2 wide
        double mx, my;  // the direction it is pushed
    } slopes[] = {
        {"BottomRight", 1.6, 1.5, -1, -1},  // corner (R, B) = (1.7, 1.6)
        {"BottomLeft", 1.4, 1.5, 1, -1},    // corner (L, B) = (1.3, 1.6): u 0.3, v 0.6
        {"TopLeft", 1.4, 1.5, 1, 1},        // corner (L, T) = (1.3, 1.4): u 0.3, v 0.6
        {"TopRight", 1.6, 1.5, -1, 1},      // corner (R, T) = (1.7, 1.4): u 0.7, v 0.4
    };
    for (auto& sl : slopes) {
        lv->setCollide(1, 1, S(sl.kind));
        s.x = sl.x, s.y = sl.y;
        EXPECT_TRUE(lv->checkCollide(mob.get(), 1, 1, sl.x, sl.y)) << sl.kind;
        EXPECT_NEAR((s.x - sl.x) * sl.mx, 0.30002, 1e-12) << sl.kind;
        EXPECT_NEAR((s.y - sl.y) * sl.my, 0.30002, 1e-12) << sl.kind;
    }
    // A corner cell entered from inside, moving up and left: both edges act, the top one first,
    // so the entity ends pushed down and right.
    lv->setCollide(1, 1, S("CornerTL"));
    s.x = 1.05, s.y = 1.05;
    EXPECT_TRUE(lv->checkCollide(mob.get(), 1, 1, 1.15, 1.15));
    EXPECT_NEAR(s.x - 0.1, 1 + E, 1e-9);
    EXPECT_NEAR(s.y - 0.1, 1 + E, 1e-9);

    // collideBox alone (a box 0.25 wide, so that depths are exact): boxes that share an edge do
    // not overlap.
    const double q = 0.125;
    mob->collideBounds->set(-q, -q, q, q);
    s.x = 1.875, s.y = 0.5;  // R = 2.0
    EXPECT_FALSE(lv->collideBox(mob.get(), nullptr, 2, 0, 3, 1, 1.775, 0.5));
    // Both corrections: the smaller one stays.
    s.x = 2.0, s.y = 0.875;  // 0.125 into the box's left side, 0.5 into its top
    EXPECT_TRUE(lv->collideBox(mob.get(), nullptr, 2, 0.5, 3, 1.5, 1.9, 0.8));
    EXPECT_NEAR(s.x + q, 2 - E, 1e-9);
    EXPECT_EQ(s.y, 0.875);
    // A tie keeps the vertical one.
    s.x = 2.0, s.y = 0.5;  // 0.125 into both
    EXPECT_TRUE(lv->collideBox(mob.get(), nullptr, 2, 0.5, 3, 1.5, 1.9, 0.4));
    EXPECT_EQ(s.x, 2.0);
    EXPECT_NEAR(s.y + q, 0.5 - E, 1e-9);
    // An entity's box: both must agree to collide.
    auto aloof = rt::create<Aloof>(kindOf(ent::EntityKind::EMob), 2.5, 0.5);
    s.x = 2.05, s.y = 0.5;
    EXPECT_FALSE(lv->collideBox(mob.get(), aloof.get(), 2, 0, 3, 1, 1.95, 0.5));
    EXPECT_EQ(s.x, 2.05);
}

TEST_F(GameTest, LevelHeroSlidesAlongCornersAndPikesHurtIt) {
    Game& g = startGame(stateAt("Pyramid", 0));
    auto lv = blank(4, 4);
    auto& hero = *g.hero;
    auto& s = *hero.sprite;
    hero.collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    lv->setCollide(2, 1, S("Full"));
    // Moving right into the upper part of a wall with the row above open: pushed back and slid
    // up by half the step.
    s.x = 1.85, s.y = 1.1;  // R 2.05, T 0.9, B 1.3
    EXPECT_TRUE(lv->checkCollide(&hero, 2, 1, 1.65, 1.1));
    EXPECT_NEAR(s.x + 0.2, 2 - E, 1e-9);
    EXPECT_NEAR(s.y, 1.1 - 0.1, 1e-8);
    // A monster in the same place is only pushed back.
    auto mob = make(ent::EntityKind::EMob, 1.85, 1.1, 0.2);
    EXPECT_TRUE(lv->checkCollide(mob.get(), 2, 1, 1.65, 1.1));
    EXPECT_EQ(mob->sprite->y, 1.1);
    // Both sides open (or both closed): no sliding.
    lv->setCollide(2, 1, S("Small"));  // (2.2..2.8, 1.3..1.9)
    s.x = 2.05, s.y = 1.6;
    EXPECT_TRUE(lv->checkCollide(&hero, 2, 1, 1.85, 1.6));
    EXPECT_EQ(s.y, 1.6);

    // Pikes in a top-down level: the hero is hurt by 25 from the cell's centre and pushed out.
    lv->setCollide(2, 1, S("Pike"));
    s.x = 1.85, s.y = 1.5;
    hero.life = 100;
    EXPECT_TRUE(lv->checkCollide(&hero, 2, 1, 1.65, 1.5));
    EXPECT_EQ(hero.life, 75);
    EXPECT_NEAR(s.x + 0.2, 2 - E, 1e-9);
    // Not hittable (blinking): pushed out all the same.
    hero.isBlinking = true;
    s.x = 1.85;
    EXPECT_TRUE(lv->checkCollide(&hero, 2, 1, 1.65, 1.5));
    EXPECT_EQ(hero.life, 75);
    hero.isBlinking = false;
    // Other entities pass; so does the armoured hero.
    mob->sprite->x = 1.85, mob->sprite->y = 1.5;
    EXPECT_FALSE(lv->checkCollide(mob.get(), 2, 1, 1.65, 1.5));
    g.state->mainHero = rt::String("Armor");
    s.x = 1.85;
    EXPECT_FALSE(lv->checkCollide(&hero, 2, 1, 1.65, 1.5));
    EXPECT_EQ(hero.life, 75);
    // Platform levels: the bottom edge line, for everybody.
    g.mode = Game::Platform;
    mob->sprite->x = 2.5, mob->sprite->y = 2.05;
    EXPECT_TRUE(lv->checkCollide(mob.get(), 2, 1, 2.5, 1.95));
    EXPECT_NEAR(mob->sprite->y + 0.2, 2 - E, 1e-9);
}

TEST_F(GameTest, LevelRecalUndoesLongCorrectionsAndWeighsHeights) {
    Game& g = startGame(stateAt("Pyramid", 0));
    auto lv = blank(6, 6);
    lv->setCollide(3, 2, S("Full"));
    auto mob = make(ent::EntityKind::EMob, 0, 0, 0.2);
    auto& s = *mob->sprite;
    // Nothing in the way: false, nothing moves.
    s.x = 1.5, s.y = 2.5;
    EXPECT_FALSE(lv->recal(*mob, 0.1, 0));
    EXPECT_EQ(s.x, 1.5);
    // A step of 0.2 that ends 0.1 deep: corrected to the wall.
    s.x = 2.9, s.y = 2.5;  // R 3.1
    EXPECT_TRUE(lv->recal(*mob, 0.2, 0));
    EXPECT_NEAR(s.x + 0.2, 3 - E, 1e-9);
    // A step of 0.05 that ends 0.3 deep: the correction is longer than twice the step, undone.
    s.x = 3.1, s.y = 2.5;  // R 3.3
    EXPECT_TRUE(lv->recal(*mob, 0.05, 0));
    EXPECT_DOUBLE_EQ(s.x, 3.05);
    EXPECT_EQ(s.y, 2.5);
    // The second pass: pushed up out of a Top edge, the box rises into a Horizontal band that the
    // first pass found clear; the band pushes it back along the step, too far: the step is undone.
    auto band = blank(5, 5);
    band->setCollide(2, 1, S("Horizontal"));  // 1.4 to 1.6
    band->setCollide(2, 2, S("Top"));         // the line y 2
    s.x = 2.5, s.y = 1.82;                     // T 1.62, B 2.02, after a step of 0.1 down
    EXPECT_TRUE(band->recal(*mob, 0, 0.1));
    EXPECT_EQ(s.x, 2.5);
    EXPECT_DOUBLE_EQ(s.y, 1.72);
    // A monster that walks into a CanDown cell is pushed back; the hero is not.
    lv->setCollide(3, 2, S("CanDown"));
    s.x = 2.9, s.y = 2.5;
    EXPECT_TRUE(lv->recal(*mob, 0.2, 0));
    EXPECT_NEAR(s.x + 0.2, 3 - E, 1e-9);
    auto& hero = *g.hero;
    hero.collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    hero.sprite->x = 2.9, hero.sprite->y = 2.5;
    EXPECT_FALSE(lv->recal(hero, 0.2, 0));
    EXPECT_EQ(hero.sprite->x, 2.9);

    // The hero never ends with a corner blocked when its previous position had none: pushed back
    // from an edge, its lower corner would sink into a Bottom cell's strip; it returns.
    g.state->currentTime = 1;  // Bottom blocks below 0.75 by its fine test, from 0.8 by its box
    auto corner = blank(6, 6);
    corner->setCollide(2, 2, S("Bottom"));
    corner->setCollide(3, 2, S("Left"));
    hero.sprite->x = 2.9, hero.sprite->y = 2.57;  // R 3.1 across the edge, B 2.77
    EXPECT_TRUE(corner->recal(hero, 0.2, 0.07));
    EXPECT_DOUBLE_EQ(hero.sprite->x, 2.7);
    EXPECT_DOUBLE_EQ(hero.sprite->y, 2.5);
    s.x = 2.9, s.y = 2.57;  // a monster keeps the corrected place
    EXPECT_TRUE(corner->recal(*mob, 0.2, 0.07));
    EXPECT_NEAR(s.x + 0.2, 3 - E, 1e-9);
    EXPECT_EQ(s.y, 2.57);
    g.state->currentTime = 0;

    // Entities: pushed out of another's box, each told who pushed it.
    struct Pushed : ent::Entity {
        std::vector<ent::Entity*> by;
        void push(ent::Entity* o) override { by.push_back(o); }
    };
    lv->setCollide(3, 2, S("No"));
    auto a = rt::create<Pushed>(kindOf(ent::EntityKind::EMob), 2.25, 2.5);
    auto b = make(ent::EntityKind::EMob, 2.7, 2.5, 0.2);
    a->collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    g.collides = {a, b};
    EXPECT_FALSE(lv->recal(*a, 0.2, 0));  // R 2.45, short of b's box (2.5 to 2.9)
    EXPECT_EQ(a->by, std::vector<ent::Entity*>{nullptr});
    a->sprite->x = 2.35;  // R 2.55
    a->by.clear();
    EXPECT_TRUE(lv->recal(*a, 0.2, 0));
    EXPECT_NEAR(a->sprite->x + 0.2, 2.5 - E, 1e-9);
    ASSERT_EQ(a->by.size(), 1u);
    EXPECT_EQ(a->by[0], b.get());
    // Heights 1.3 apart keep them apart where heights count (3D levels), not elsewhere.
    b->sprite->set_z(1.3);
    a->sprite->x = 2.35;
    lv->checkColHeight = true;
    a->by.clear();
    EXPECT_FALSE(lv->recal(*a, 0.2, 0));
    EXPECT_EQ(a->by, std::vector<ent::Entity*>{nullptr});
    lv->checkColHeight = false;
    EXPECT_TRUE(lv->recal(*a, 0.2, 0));
    g.collides.clear();
}

TEST_F(GameTest, LevelLineOfSight) {
    startGame(stateAt("Pyramid", 0));
    auto lv = blank(8, 3);
    lv->setCollide(4, 1, S("Full"));
    EXPECT_FALSE(lv->hasSight(nullptr, 1.5, 1.5, 0, 6.5, 1.5, 0));
    EXPECT_TRUE(lv->hasSight(nullptr, 1.5, 0.5, 0, 6.5, 0.5, 0));
    EXPECT_FALSE(lv->hasSight(nullptr, 1.5, 0.5, 0, 6.5, 0.5, 1.01));  // too far apart in height
    EXPECT_TRUE(lv->hasSight(nullptr, 1.5, 0.5, 0, 1.5, 0.5, 0));      // one point
}

}  // namespace level_collision_test
