// The tactics rules of the companions' powers, the shots and the army screen: costs and ranges,
// targeting shapes by facing, what turning marks, Vadid's victims, push order and split diagonal
// pushes, the shots' kind and orientation, the Dalkin's shield, the napalm's cells, and the army
// screen's offers, prices and purchases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/State.h"
#include "logic/TacticsPowerRules.h"
#include "rt/Error.h"

namespace tactics_powers_test {

using namespace logic::tactics;
constexpr double PI = std::numbers::pi;

namespace {

// A path map reached everywhere within `range` of `at` on a w × h level (the power's set-up
// floods with both checks off).
PathMap flooded(Cell at, int32_t range, int32_t w, int32_t h) {
    PathMap m;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            if (std::abs(x - at.x) + std::abs(y - at.y) <= range) m.set(x + int64_t(y) * w, 1);
    return m;
}

std::set<std::pair<int, int>> cellsOf(const std::vector<Cell>& v) {
    std::set<std::pair<int, int>> s;
    for (auto& c : v) s.insert({c.x, c.y});
    return s;
}

std::vector<Cell> marked(PowerShape s, int32_t dir, Cell at, const std::vector<Cell>& cands) {
    std::vector<Cell> out;
    for (auto& c : cands)
        if (inFacing(s, dir, at, c)) out.push_back(c);
    return out;
}

}  // namespace

TEST(TacticsPowers, CostsAndRangesByCompanionAndLevel) {
    struct Row {
        Companion c;
        int32_t level, range;
    } rows[] = {{Companion::Deza, 0, 5},    {Companion::Deza, 1, 5},   {Companion::Deza, 2, 5},   {Companion::Vadid, 0, 2},
                {Companion::Vadid, 1, 4},   {Companion::Vadid, 2, 5},  {Companion::Rariza, 0, 4}, {Companion::Rariza, 1, 5},
                {Companion::Rariza, 2, 5},  {Companion::Deza, 3, 0},   {Companion::Vadid, -1, 0}, {Companion::None, 0, 0},
                {Companion::None, 2, 0}};
    for (auto& r : rows) EXPECT_EQ(powerRange(r.c, r.level), r.range) << int(r.c) << " level " << r.level;
    for (int32_t l : {0, 1, 2}) EXPECT_EQ(powerCost(l), l + 1);
    for (int32_t l : {-1, 3}) EXPECT_EQ(powerCost(l), 0);
    EXPECT_EQ(companionOf("Rariza"), Companion::Rariza);
    EXPECT_EQ(companionOf("Hero"), Companion::None);
    EXPECT_EQ(companionOf(nullptr), Companion::None);
}

TEST(TacticsPowers, ShapeByCompanionAndLevel) {
    EXPECT_EQ(powerShape(Companion::Deza, 0), PowerShape::Cross);
    EXPECT_EQ(powerShape(Companion::Deza, 1), PowerShape::WideCross);
    EXPECT_EQ(powerShape(Companion::Rariza, 0), PowerShape::Fan);
    EXPECT_EQ(powerShape(Companion::Rariza, 1), PowerShape::Fan);
    EXPECT_EQ(powerShape(Companion::Vadid, 0), PowerShape::Area);
    for (auto c : {Companion::Deza, Companion::Vadid, Companion::Rariza, Companion::None})
        EXPECT_EQ(powerShape(c, 2), PowerShape::Area);
    for (auto c : {Companion::Deza, Companion::Rariza}) EXPECT_EQ(powerShape(c, 3), PowerShape::Move);
    EXPECT_EQ(powerShape(Companion::None, 0), PowerShape::Move);
}

// Deza at level 0 facing up near the top of the map marks only the cells above her inside it.
TEST(TacticsPowers, DezaLevelZeroFacingUpMarksTheColumnAboveHer) {
    Cell at{6, 3};
    auto map = flooded(at, 5, 12, 8);
    auto cands = powerCandidates(PowerShape::Cross, 5, at, map, 12);
    auto up = marked(PowerShape::Cross, 1, at, cands);
    EXPECT_EQ(cellsOf(up), (std::set<std::pair<int, int>>{{6, 0}, {6, 1}, {6, 2}}));
    auto right = marked(PowerShape::Cross, 6, at, cands);
    EXPECT_EQ(right.size(), 5u);  // (7..11, 3), inside the 12 columns
    EXPECT_TRUE(marked(PowerShape::Cross, 5, at, cands).empty());
}

// Rariza facing right at range 4: dx 1..4 with |dy| < dx, 16 cells, those off the map included.
TEST(TacticsPowers, RarizasFanAtRangeFourMarksSixteenCellsEvenOffTheMap) {
    Cell at{1, 1};
    PathMap none;  // the fan does not read the map
    auto cands = powerCandidates(PowerShape::Fan, 4, at, none, 12);
    EXPECT_EQ(cands.size(), 81u - 1u - 12u);  // the 9 × 9 square but the ally and the far diagonals
    auto right = marked(PowerShape::Fan, 6, at, cands);
    EXPECT_EQ(right.size(), 16u);
    for (auto& c : right) EXPECT_LT(std::abs(c.y - at.y), c.x - at.x);
    EXPECT_TRUE(std::any_of(right.begin(), right.end(), [](const Cell& c) { return c.y < 0; }));
    for (int d : {1, 4, 9}) EXPECT_EQ(marked(PowerShape::Fan, d, at, cands).size(), 16u) << d;
    // The close diagonals are candidates but in no facing.
    EXPECT_TRUE(cellsOf(cands).count({2, 2}));
    for (int d : {1, 4, 6, 9}) EXPECT_FALSE(cellsOf(marked(PowerShape::Fan, d, at, cands)).count({2, 2}));
}

TEST(TacticsPowers, WideCrossAndAreaShapes) {
    Cell at{5, 5};
    auto map = flooded(at, 5, 12, 12);
    auto wide = powerCandidates(PowerShape::WideCross, 5, at, map, 12);
    auto down = marked(PowerShape::WideCross, 9, at, wide);
    // Three columns below her: the middle one 5 deep, the side ones 4 deep (Manhattan range 5).
    EXPECT_EQ(down.size(), 5u + 4u + 4u);
    for (auto& c : down) EXPECT_LE(std::abs(c.x - at.x), 1);
    auto area = powerCandidates(PowerShape::Area, 2, at, flooded(at, 2, 12, 12), 12);
    EXPECT_EQ(area.size(), 12u);  // the diamond of radius 2 without its centre
    EXPECT_FALSE(cellsOf(area).count({5, 5}));
    // An area reaching past the map's end keeps only the cells the map holds.
    auto edge = powerCandidates(PowerShape::Area, 2, {0, 0}, flooded({0, 0}, 2, 12, 12), 12);
    EXPECT_EQ(edge.size(), 5u);
}

TEST(TacticsPowers, FacingFromTouchAndStick) {
    EXPECT_EQ(touchFacing({5, 5}, {8, 6}), 6);
    EXPECT_EQ(touchFacing({5, 5}, {2, 5}), 4);
    EXPECT_EQ(touchFacing({5, 5}, {7, 7}), 9);  // a tie goes to the vertical axis
    EXPECT_EQ(touchFacing({5, 5}, {5, 1}), 1);
    EXPECT_EQ(touchFacing({5, 5}, {5, 5}), 5);
    EXPECT_EQ(stickFacing(1, 0), 6);
    EXPECT_EQ(stickFacing(-1, 0.5), 4);
    EXPECT_EQ(stickFacing(0, -1), 1);
    EXPECT_EQ(stickFacing(1, 1), 0);  // exactly diagonal: the facing stays
    EXPECT_EQ(stickFacing(0, 0), 0);
}

// Vadid at (5, 5), range 2: the enemies within Manhattan 2 are hurt, the farthest pushed first,
// each away from him (diagonally when both differ).
TEST(TacticsPowers, VadidsVictimsAndPushOrder) {
    std::vector<Target> foes = {{{5, 6}, 5.5, 7}, {{7, 5}, 7.5, 6}, {{6, 6}, 6.5, 7}, {{8, 5}, 8.5, 6}, {{5, 3}, 5.5, 4}};
    auto v = vadidVictims({5, 5}, 2, foes);
    EXPECT_EQ(v, (std::vector<size_t>{0, 1, 2, 4}));
    pushOrder(v, 5.5, 6, foes);
    // Distances 2, 2, √2, 1: the two at 2 keep their list order.
    EXPECT_EQ(v, (std::vector<size_t>{1, 4, 2, 0}));
    EXPECT_EQ(pushDir(5.5, 6, 6.5, 7), (Cell{1, 1}));
    EXPECT_EQ(pushDir(5.5, 6, 5.5, 4), (Cell{0, -1}));
    EXPECT_TRUE(vadidVictims({5, 5}, 2, {{{9, 9}, 9.5, 10}}).empty());
}

TEST(TacticsPowers, PushesOnFixtureBoards) {
    // A 10 × 8 level, a wall standing point at (4.5, 3) and a unit at (6.5, 6).
    auto wall = [](double b, double d) { return b == 4.5 && d + 1 == 3; };
    std::vector<std::pair<double, double>> units = {{6.5, 6}};
    auto blocked = [&](double b, double d) {
        return std::any_of(units.begin(), units.end(), [&](auto& u) { return u.first == b && u.second == d; });
    };
    struct Row {
        double sx, sy;
        Cell dir;
        std::optional<Cell> taken;
    } rows[] = {
        {3.5, 4, {1, 0}, Cell{1, 0}},    // free
        {3.5, 3, {1, 0}, std::nullopt},  // into the wall
        {5.5, 5, {1, 1}, Cell{1, 0}},    // diagonal blocked: split, right first
        {6.5, 5, {0, 1}, std::nullopt},  // straight into the unit
        {1.5, 4, {-1, 0}, std::nullopt}, // column 0 is out
        {7.5, 4, {1, 0}, std::nullopt},  // column 8 = width − 2 is out
        {3.5, 6, {0, 1}, std::nullopt},  // row 6 = height − 2 is out
        {3.5, 2, {0, -1}, Cell{0, -1}},  // row 0 is allowed
    };
    for (auto& r : rows) {
        auto got = pushTarget(r.sx, r.sy, r.dir, 10, 8, wall, blocked);
        EXPECT_EQ(got.has_value(), r.taken.has_value()) << r.sx << "," << r.sy;
        if (got && r.taken) { EXPECT_EQ(*got, *r.taken) << r.sx << "," << r.sy; }
    }
    // Blocked on the diagonal: the push goes right; blocked there too, it goes down.
    units.push_back({6.5, 5});
    auto down = pushTarget(5.5, 4, {1, 1}, 10, 8, wall, blocked);
    ASSERT_TRUE(down);
    EXPECT_EQ(*down, (Cell{1, 0}));  // (6.5, 4) is free
    units.push_back({6.5, 4});
    down = pushTarget(5.5, 4, {1, 1}, 10, 8, wall, blocked);
    ASSERT_TRUE(down);
    EXPECT_EQ(*down, (Cell{0, 1}));
}

TEST(TacticsPowers, ShotKindByShooter) {
    struct Row {
        const char* name;
        bool npc;
        Shot shot;
        const char* sound;
    } rows[] = {{"TArcher", false, Shot::Arrow2, "sfxBank/tactics/bow.wav"},
                {"TBadArcher", false, Shot::Arrow, "sfxBank/tactics/bow.wav"},
                {"TDemonArcher", false, Shot::Arrow, "sfxBank/tactics/bow.wav"},
                {"TCatapult", false, Shot::Catapult, "sfxBank/tactics/catapult.wav"},
                {"TBadCatapult", false, Shot::Catapult, "sfxBank/tactics/catapult.wav"},
                {"TMagi", false, Shot::Fireball, nullptr},
                {"TGreatPriest", false, Shot::Fireball, nullptr},
                {"Deza", true, Shot::DezaBlade, "sfxBank/tactics/shakkram.wav"},
                {"Rariza", true, Shot::None, nullptr},
                {"TSoldier", false, Shot::None, nullptr},
                {"Deza", false, Shot::None, nullptr}};
    for (auto& r : rows) {
        EXPECT_EQ(shotOf(r.name, r.npc), r.shot) << r.name;
        if (r.shot != Shot::None) { EXPECT_STREQ(shotSound(r.shot), r.sound) << r.name; }
    }
}

TEST(TacticsPowers, ArrowAndFireOrientationByHeading) {
    struct Row {
        double h;
        const char* anim;
        double rot, dy, fire;
    } rows[] = {{0, "move", 0, 0.2, 0},
                {PI / 4, "move2", PI / 2, 0, PI / 4},
                {PI / 2, "move", PI / 2, 0, PI / 2},
                {3 * PI / 4, "move2", PI, 0, 3 * PI / 4},
                {PI, "move", PI, 0.1, PI},
                {-PI + 0.1, "move", PI, 0.1, PI},
                {-3 * PI / 4, "move2", -PI / 2, 0, -3 * PI / 4},
                {-PI / 2, "move", -PI / 2, 0, -PI / 2},
                {-PI / 4, "move2", 0, 0, -PI / 4}};
    for (auto& r : rows) {
        auto a = arrowOrientation(r.h);
        ASSERT_NE(a.anim, nullptr) << r.h;
        EXPECT_STREQ(a.anim, r.anim) << r.h;
        EXPECT_DOUBLE_EQ(a.rotation, r.rot) << r.h;
        EXPECT_DOUBLE_EQ(a.dy, r.dy) << r.h;
        EXPECT_DOUBLE_EQ(fireOrientation(r.h).rotation, r.fire) << r.h;
        EXPECT_DOUBLE_EQ(fireOrientation(r.h).dy, 0.3);
    }
    // On a boundary: no animation, no rotation.
    for (double b : {PI / 8, 3 * PI / 8, -7 * PI / 8}) {
        EXPECT_EQ(arrowOrientation(b).anim, nullptr) << b;
        EXPECT_EQ(arrowOrientation(b).rotation, 0) << b;
        EXPECT_EQ(fireOrientation(b).rotation, 0) << b;
    }
}

TEST(TacticsPowers, TheDalkinsShield) {
    //            unit  dalkin  pSide  up    alive  dist  fire  → shielded
    struct Row {
        bool unit, isDalkin, side, up, alive;
        double dist;
        bool fire, shielded;
    } rows[] = {{true, false, true, true, true, 1.0, false, true},   {true, false, true, true, true, 1.99, false, true},
                {true, false, true, true, true, 2.0, false, false},  {true, true, true, true, true, 0, false, false},
                {true, false, false, true, true, 1.0, false, false}, {true, false, true, false, true, 1.0, false, false},
                {true, false, true, true, false, 1.0, false, false}, {true, false, true, true, true, 1.0, true, false},
                {false, false, false, true, true, 1.0, false, false}};
    for (auto& r : rows)
        EXPECT_EQ(shielded(r.unit, r.isDalkin, r.side, r.up, r.alive, r.dist, r.fire), r.shielded)
            << r.unit << r.isDalkin << r.side << r.up << r.alive << " " << r.dist << r.fire;
}

TEST(TacticsPowers, NapalmCells) {
    // A point target at the standing point of cell (5, 4): all nine cells burn.
    auto p = napalmCells(5.5, 5, true, 20, 20);
    ASSERT_EQ(p.size(), 9u);
    std::set<std::pair<int, int>> cells;
    for (auto& f : p) {
        cells.insert({f.cx, f.cy});
        EXPECT_TRUE(f.burns);
    }
    EXPECT_TRUE(cells.count({4, 3}) && cells.count({6, 5}) && cells.count({5, 4}));
    // A unit hit: the centre shows its fire but burns nobody.
    auto u = napalmCells(5.5, 5, false, 20, 20);
    EXPECT_EQ(std::count_if(u.begin(), u.end(), [](const Fire& f) { return f.burns; }), 8);
    for (auto& f : u)
        if (!f.burns) { EXPECT_EQ(std::make_pair(f.cx, f.cy), std::make_pair(5, 4)); }
    // At the level's corner and edge the cells off the level are left out.
    EXPECT_EQ(napalmCells(0.5, 1, true, 20, 20).size(), 4u);
    EXPECT_EQ(napalmCells(19.5, 20, true, 20, 20).size(), 4u);
}

TEST(TacticsPowers, ArmyOffersAtSeveralFames) {
    auto offersAt = [](int32_t fame, int32_t recruits, int32_t soldiers, int32_t catapults) {
        Troops t;
        t.Fame = fame, t.Recruit = recruits, t.Soldier = soldiers, t.Catapult = catapults;
        return std::make_pair(offers(t), firstOffer(t));
    };
    using V = std::vector<bool>;
    // Fame 0, nothing owned: nothing to buy, the cursor on the back plate.
    EXPECT_EQ(offersAt(0, 0, 0, 0), std::make_pair(V{false, false, false, false, false, false}, -1));
    // 100 buys the first recruit.
    EXPECT_EQ(offersAt(100, 0, 0, 0), std::make_pair(V{true, false, false, false, false, false}, 0));
    // 300 with a recruit: another recruit (125) and its trainings into soldier and archer.
    EXPECT_EQ(offersAt(300, 1, 0, 0), std::make_pair(V{true, true, true, false, false, false}, 0));
    // 1000 with a soldier and a catapult: the catapult offer is there.
    EXPECT_EQ(offersAt(1000, 0, 1, 1), std::make_pair(V{true, false, false, true, true, true}, 0));
    // 1000 and no catapult: the catapult offer is not shown (the cursor never lands on it).
    EXPECT_EQ(offersAt(1000, 0, 0, 0).first[5], false);
    // With 9 units the recruit is sold out; with 3 catapults so is the catapult.
    auto full = offersAt(5000, 9, 0, 3);
    EXPECT_EQ(full.first, (V{false, true, true, false, false, false}));
    EXPECT_EQ(full.second, 1);
    Troops t;
    t.Recruit = 8;
    EXPECT_EQ(recruitCost(t), 300);
    EXPECT_EQ(recruitCost(Troops{}), 100);
}

TEST(TacticsPowers, ArmyPurchases) {
    Troops t;
    t.Fame = 1000;
    buy(t, 0);  // a recruit for 100
    EXPECT_EQ(t.Recruit, 1);
    EXPECT_EQ(t.Fame, 900);
    buy(t, 2);  // recruit → archer for 300
    EXPECT_EQ(t.Recruit, 0);
    EXPECT_EQ(t.Archer, 1);
    EXPECT_EQ(t.Fame, 600);
    buy(t, 0);  // the second recruit costs 125
    EXPECT_EQ(t.Fame, 475);
    t.Catapult = 1, t.Fame = 1000;
    buy(t, 5);
    EXPECT_EQ(t.Catapult, 2);
    EXPECT_EQ(t.Fame, 0);
    EXPECT_EQ(upgradeCost(SoldierType::Knight), 700);
    try {
        upgradeCost(SoldierType::Recruit);
        FAIL() << "no training cost for a recruit";
    } catch (rt::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Pas de cout d'upgrade"), std::string::npos);
    }
}

}  // namespace tactics_powers_test
