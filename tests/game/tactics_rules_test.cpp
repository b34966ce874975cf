// The tactics battle's rules on fixed boards: damage and fame, the flood and strike range (12 × 8
// and 8 × 12 grids, side-mates, enemies, walls, moveDist 0), path ties, default targets, the
// cursor's hold-to-repeat timeline, the enemy's choice, ally navigation, the menu's entries and
// the great priest's aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/EntityKind.h"
#include "ent/t/Mob.h"
#include "logic/TacticsRules.h"
#include "rt/Class.h"

namespace tactics_rules_test {

using namespace logic::tactics;

namespace {

// A board from rows of text: '#' wall, 'P' a player unit, 'E' an enemy, anything else free.
Board boardOf(const std::vector<std::string>& rows) {
    Board b;
    b.resize(int32_t(rows[0].size()), int32_t(rows.size()));
    for (int32_t y = 0; y < b.height; y++)
        for (int32_t x = 0; x < b.width; x++) {
            char c = rows[size_t(y)][size_t(x)];
            b.free[size_t(x + y * b.width)] = c != '#';
            if (c == 'P' || c == 'E') b.put(x, y, c == 'P');
        }
    return b;
}

// The path map as text: '.' unreached, digits k − 1 steps, 'x' strike range (negative), for rows
// [0, rows).
std::vector<std::string> picture(const PathMap& m, int32_t width, int32_t rows) {
    std::vector<std::string> out;
    for (int32_t y = 0; y < rows; y++) {
        std::string r;
        for (int32_t x = 0; x < width; x++) {
            int32_t v = m.get(int64_t(x) + int64_t(y) * width);
            r += v == 0 ? '.' : v < 0 ? 'x' : char('0' + v - 1);
        }
        out.push_back(r);
    }
    return out;
}

Mover mover(int32_t x, int32_t y, bool player, int32_t moveDist, int32_t rangeMax, std::vector<Cell> mates = {}) {
    Mover m;
    m.at = {x, y};
    m.playerSide = player;
    m.moveDist = moveDist;
    m.rangeMax = rangeMax;
    m.mates = std::move(mates);
    return m;
}

// A fixed sequence of draws in [0, 1).
std::function<double()> draws(uint32_t seed) {
    auto s = std::make_shared<uint32_t>(seed);
    return [s] {
        *s = *s * 1664525u + 1013904223u;
        return (*s >> 8) / double(1 << 24);
    };
}

}  // namespace

TEST(TacticsRules, DamageAndFame) {
    struct Case {
        int a, d;
        double crit, coef, spread, roll, dmg;
        bool isCrit;
    };
    for (auto c : {
             Case{10, 10, 0.1, 1, 0, 0.5, 3, false},       // base 2.5
             Case{10, 10, 0.1, 1, -0.2, 0.5, 2, false},    // 2.0
             Case{10, 10, 0.1, 1, 0.1999, 0.5, 3, false},  // just under 3.0
             Case{10, 10, 0.1, 1, 0, 0.05, 7, true},       // 2.5 × 2.5 = 6.25
             Case{20, 5, 0, 1, 0, 0.5, 20, false},         // factor 1
             Case{5, 30, 0, 1, 0, 0.5, 1, false},          // the factor's floor 0.2
             Case{0, 10, 0, 1, 0.1, 0.5, 0, false},        // no attack, no damage
             Case{10, 10, 0.1, 0.2, 0, 0.05, 2, true},     // the shield's 0.2 after the critical
             Case{1, 200, 0, 1, -0.2, 0.5, 1, false},      // any attack deals at least 1
         }) {
        auto r = damage(c.a, c.d, c.crit, c.coef, c.spread, c.roll);
        EXPECT_EQ(r.dmg, c.dmg) << c.a << " vs " << c.d << " spread " << c.spread;
        EXPECT_EQ(r.crit, c.isCrit) << c.a << " vs " << c.d;
    }
    // The game mode's factor on the rounded damage, rounded again.
    EXPECT_EQ(modeScaled(3, 0.7), 3);
    EXPECT_EQ(modeScaled(7, 1.3), 10);
    EXPECT_EQ(modeScaled(5, 1.0), 5);
    EXPECT_EQ(modeScaled(5, 0.0), 0);
    // Fame: a third from the player's side, a tenth otherwise, twice on a lieutenant.
    EXPECT_EQ(fame(10, false, true), 3);
    EXPECT_EQ(fame(10, false, false), 1);
    EXPECT_EQ(fame(10, true, false), 20);
    EXPECT_EQ(fame(2, false, true), 0);
}

// The game mode's factor falls on the hero, the companions and the player-side Dalkin and demon
// friend only.
TEST(TacticsRules, TheModeFactorsKinds) {
    struct Case {
        ent::EntityKind kind;
        bool pSide, applies;
    };
    for (auto& c : std::vector<Case>{{ent::EntityKind::hero(), true, true},
                                     {ent::EntityKind::npc(rt::String("Deza")), true, true},
                                     {ent::EntityKind::mob(rt::String("TDalkin")), true, true},
                                     {ent::EntityKind::mob(rt::String("TDemonFriend")), true, true},
                                     {ent::EntityKind::mob(rt::String("TSoldier")), true, false},
                                     {ent::EntityKind::mob(rt::String("TBadSoldier")), false, false},
                                     {ent::EntityKind::mob(rt::String("TBadDemonFriend")), false, false}}) {
        auto u = rt::createEmpty<ent::t::Mob>();
        u->kind = c.kind;
        u->pSide = c.pSide;
        EXPECT_EQ(u->takesModeFactor(), c.applies) << c.kind.toString().utf8();
    }
}

TEST(TacticsRules, FloodAndStrikeRangeOnAWideGrid) {
    // moveDist 0: the own cell and the diamond of the reach around it.
    auto b = boardOf({"............", "............", "............", "............", "............",
                      "............", "............", "............"});
    PathMap m;
    initPath(m, b, mover(3, 3, true, 0, 2));
    EXPECT_EQ(picture(m, 12, 8), (std::vector<std::string>{"............", "...x........", "..xxx.......",
                                                           ".xx0xx......", "..xxx.......", "...x........",
                                                           "............", "............"}));
    EXPECT_EQ(m.get(3 + 1 * 12), -3);
    EXPECT_EQ(m.get(4 + 3 * 12), -2);
    // A side-mate is walked through but its cell is no place to strike from; an enemy stops the
    // walk and lies in the strike range; walls stop the walk and keep their strike marks.
    b = boardOf({"............", "............", "....#.......", "..P.#.......", ".......E....", "............",
                 "............", "............"});
    initPath(m, b, mover(1, 3, true, 3, 1, {{2, 3}}));
    EXPECT_EQ(picture(m, 12, 8), (std::vector<std::string>{"x3x.........", "323x........", "2123x.......",
                                                           "1012x.......", "2123x.......", "323x........",
                                                           "x3x.........", ".x.........."}));
    EXPECT_EQ(m.get(2 + 3 * 12), 2);   // the side-mate's cell keeps its walk value
    EXPECT_EQ(m.get(4 + 2 * 12), -2);  // the wall is marked, not reached
    b = boardOf({"............", "............", "............", "..E.........", "............", "............",
                 "............", "............"});
    initPath(m, b, mover(1, 3, true, 2, 1));
    EXPECT_EQ(m.get(2 + 3 * 12), -2);  // the enemy's cell: strike range
    EXPECT_EQ(m.get(3 + 3 * 12), 0);   // behind it: only by a detour longer than the move
    EXPECT_EQ(m.get(2 + 2 * 12), 3);
    // Without the collision test the flood goes below the level's last row, up to row width − 1.
    initPath(m, b, mover(2, 6, true, 3, 0), false, false);
    EXPECT_EQ(m.get(2 + 9 * 12), 4);
    EXPECT_EQ(m.get(2 + 10 * 12), 0);
}

TEST(TacticsRules, RowsFromTheWidthOnAreNeverReachedOnATallGrid) {
    auto b = boardOf({"........", "........", "........", "........", "........", "........", "........",
                      "........", "........", "........", "........", "........"});
    PathMap m;
    initPath(m, b, mover(3, 6, false, 3, 1));
    EXPECT_EQ(m.get(3 + 7 * 8), 2);
    for (int32_t y = 8; y < 12; y++)
        for (int32_t x = 0; x < 8; x++) EXPECT_EQ(m.get(x + y * 8), 0) << x << "," << y;
    // A unit standing there reaches nothing at all.
    initPath(m, b, mover(3, 9, false, 3, 1));
    EXPECT_TRUE(picture(m, 8, 12) == std::vector<std::string>(12, "........"));
    // Reads past the end of the map give 0.
    EXPECT_EQ(m.get(100000), 0);
    EXPECT_EQ(m.get(-1), 0);
}

TEST(TacticsRules, PathsPreferLeftRightUpDown) {
    auto b = boardOf({"........", "........", "........", "........", "........", "........"});
    PathMap m;
    initPath(m, b, mover(2, 2, true, 4, 1), true, false);
    auto p = getPath(m, 8, 4, 4);
    EXPECT_EQ(p, (std::vector<Cell>{{4, 4}, {3, 4}, {2, 4}, {2, 3}}));
    p = getPath(m, 8, 0, 0);
    EXPECT_EQ(p, (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
    EXPECT_TRUE(getPath(m, 8, 2, 2).empty());  // the own cell
    EXPECT_TRUE(getPath(m, 8, 7, 5).empty());  // unreached
    // Only a shortest walk is taken: a wall makes the walk bend around it.
    b = boardOf({"........", "..#.....", "........"});
    initPath(m, b, mover(2, 0, true, 4, 1), true, false);
    EXPECT_EQ(getPath(m, 8, 2, 2), (std::vector<Cell>{{2, 2}, {1, 2}, {1, 1}, {1, 0}}));
}

TEST(TacticsRules, DefaultTargets) {
    auto spot = [](int32_t x, int32_t y) { return Spot{x, y, x + 0.5, y + 1.0}; };
    Spot f = spot(5, 5);
    // The first in reach; one straight ahead at no greater distance replaces it.
    EXPECT_EQ(defaultAttackTarget(f, 6, 1, 1, {spot(4, 5), spot(6, 5)}), 1);
    EXPECT_EQ(defaultAttackTarget(f, 1, 1, 1, {spot(4, 5), spot(6, 5)}), 0);
    // A nearer one not ahead does not replace an earlier, farther one.
    EXPECT_EQ(defaultAttackTarget(f, 9, 1, 3, {spot(5, 8), spot(4, 5)}), 0);
    // rangeMin: an archer's neighbour is no default.
    EXPECT_EQ(defaultAttackTarget(f, 9, 2, 3, {spot(5, 6)}), -1);
    EXPECT_EQ(defaultAttackTarget(f, 9, 2, 3, {spot(5, 6), spot(5, 7)}), 1);
    // Off the cell centres the line of sight does not hold.
    Spot off{5, 5, 5.4, 6.3};
    EXPECT_EQ(defaultAttackTarget(off, 6, 1, 1, {spot(5, 4), spot(6, 5)}), 0);
    // Heal: only an orthogonal neighbour, never the healer nor a diagonal one.
    std::vector<Spot> mates{spot(5, 5), spot(6, 6), spot(5, 6)};
    EXPECT_EQ(defaultHealTarget(f, 0, mates), 2);
    EXPECT_EQ(defaultHealTarget(f, 0, {spot(5, 5), spot(6, 6)}), -1);
}

// Holding a direction at one step a frame: a step when pressed, at frame 26, then every 5th.
TEST(TacticsRules, TheCursorsHoldToRepeatTimeline) {
    double wait = 0, held = 0;
    std::vector<int> steps;
    for (int f = 1; f <= 40; f++) {
        int s = stepAxis(wait, held, 1, f == 1 ? 1 : 0, 1);
        if (s) steps.push_back(f * s);
        if (f == 1) { EXPECT_EQ(wait, -4); }
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 26, 31, 36}));
    // Left the same with the signs reversed; reversing resets the counter at once.
    wait = 0, held = 0;
    steps.clear();
    for (int f = 1; f <= 30; f++) {
        int s = stepAxis(wait, held, -1, f == 1 ? -1 : 0, 1);
        if (s) steps.push_back(f * s);
    }
    EXPECT_EQ(steps, (std::vector<int>{-1, -26}));
    EXPECT_EQ(stepAxis(wait, held, 1, 1, 1), 1);
    EXPECT_EQ(wait, -4);
    EXPECT_EQ(stepAxis(wait, held, 0, 0, 1), 0);
    EXPECT_EQ(wait, 0);
}

TEST(TacticsRules, TheEnemysChoiceOnFixedBoards) {
    auto free = boardOf({"..........", "..........", "..........", "..........", "..........", "..........",
                         "..........", ".........."});
    auto foe = [](int32_t x, int32_t y, bool remembered = false) {
        return Foe{{x, y}, x + 0.5, y + 1.0, 10, remembered};
    };
    PathMap m;
    // A melee unit next to its target stays and strikes.
    auto b = free;
    b.put(5, 4, true);
    b.put(5, 5, false);
    initPath(m, b, mover(5, 5, false, 3, 1));
    auto d = decide(m, 10, 8, {5, 5}, 1, 1, 5.5, 6, {{5, 5}}, {foe(5, 4)}, draws(1));
    ASSERT_TRUE(d.dest);
    EXPECT_EQ(*d.dest, (Cell{5, 5}));
    EXPECT_EQ(d.target, 0);
    // A shooter leaves its cell even when it could shoot from there, to a cell in reach.
    b = free;
    b.put(5, 2, true);
    b.put(5, 5, false);
    initPath(m, b, mover(5, 5, false, 3, 3));
    for (uint32_t seed : {1u, 2u, 3u}) {
        d = decide(m, 10, 8, {5, 5}, 2, 3, 5.5, 6, {{5, 5}}, {foe(5, 2)}, draws(seed));
        ASSERT_TRUE(d.dest);
        EXPECT_FALSE(*d.dest == (Cell{5, 5})) << seed;
        int dist = std::abs(d.dest->x - 5) + std::abs(d.dest->y - 2);
        EXPECT_TRUE(dist >= 2 && dist <= 3) << seed << ": " << d.dest->x << "," << d.dest->y;
    }
    // The remembered target wins over one as near; the earlier of two as near stays; a strictly
    // nearer one replaces the earlier.
    b = free;
    for (int32_t x : {3, 4, 5, 6}) b.put(x, 4, true);
    b.put(5, 6, false);
    initPath(m, b, mover(5, 6, false, 3, 1));
    d = decide(m, 10, 8, {5, 6}, 1, 1, 5.5, 7, {{5, 6}}, {foe(4, 4), foe(6, 4, true)}, draws(4));
    EXPECT_EQ(d.target, 1);
    d = decide(m, 10, 8, {5, 6}, 1, 1, 5.5, 7, {{5, 6}}, {foe(4, 4), foe(6, 4)}, draws(4));
    EXPECT_EQ(d.target, 0);
    d = decide(m, 10, 8, {5, 6}, 1, 1, 5.5, 7, {{5, 6}}, {foe(3, 4), foe(5, 4)}, draws(4));
    EXPECT_EQ(d.target, 1);
    // Fenced in by its own side with nothing in reach: no candidate, no move.
    b = boardOf({"###", "#E#", "###"});
    initPath(m, b, mover(1, 1, false, 3, 1));
    d = decide(m, 3, 3, {1, 1}, 1, 1, 1.5, 2, {{1, 1}}, {}, draws(5));
    EXPECT_FALSE(d.dest);
    // The same draws give the same choice.
    initPath(m, free, mover(2, 2, false, 3, 1));
    auto a1 = decide(m, 10, 8, {2, 2}, 1, 1, 2.5, 3, {{2, 2}}, {foe(8, 7)}, draws(9));
    auto a2 = decide(m, 10, 8, {2, 2}, 1, 1, 2.5, 3, {{2, 2}}, {foe(8, 7)}, draws(9));
    EXPECT_EQ(*a1.dest, *a2.dest);
}

TEST(TacticsRules, NextAndPreviousAlly) {
    auto mate = [](bool played, double x) { return Mate{played, x, 5}; };
    std::vector<Mate> ms{mate(false, 1), mate(false, 8), mate(false, 3), mate(true, 2)};
    // From a unit of the side: the next not played, wrapping; nearest by distance.
    EXPECT_EQ(nextAlly(ms, 1, true, 0, false), 2);
    EXPECT_EQ(nextAlly(ms, 2, true, 0, false), 0);
    EXPECT_EQ(nextAlly(ms, 0, true, 0, true), 2);
    // From none or an enemy: the hero while it has not acted, else from the hero.
    EXPECT_EQ(nextAlly(ms, -1, false, 0, false), 0);
    ms[0].played = true;
    EXPECT_EQ(nextAlly(ms, -1, false, 0, false), 1);
    EXPECT_EQ(nextAlly(ms, -1, false, 0, true), 2);
    // Previous: backwards with wrapping; from none, the last selected even when it acted.
    ms[0].played = false;
    EXPECT_EQ(previousAlly(ms, 0, -1), 2);
    EXPECT_EQ(previousAlly(ms, 1, -1), 0);
    EXPECT_EQ(previousAlly(ms, -1, 3), 3);
    EXPECT_EQ(previousAlly(ms, -1, -1), 0);
    EXPECT_EQ(previousAlly(ms, -2, 3), -1);  // from an enemy
    for (auto& m : ms) m.played = true;
    EXPECT_EQ(nextAlly(ms, 1, true, 0, true), -1);
    EXPECT_EQ(previousAlly(ms, 1, -1), -1);
}

TEST(TacticsRules, MenuEntriesByKindApAndUnlock) {
    auto names = [](const std::vector<MenuLine>& lines) {
        std::string s;
        for (auto& l : lines) {
            static const char* n[] = {"attack", "power", "wait", "heal", "charge", "protect", "talk", "cancel"};
            s += std::string(s.empty() ? "" : " ") + n[int(l.entry)];
            if (l.entry == Entry::Power) s += std::to_string(l.level);
            if (l.bow) s += "(bow)";
            if (!l.enabled) s += "-";
        }
        return s;
    };
    EXPECT_EQ(names(menuLines(UnitClass::Hero, nullptr, 0, 0, false, true, false)), "attack wait cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Hero, nullptr, 0, 0, false, false, false)), "attack- wait cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Mob, "TCatapult", 0, 0, false, true, false)), "attack(bow) wait cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Mob, "TDalkin", 0, 0, false, true, false)), "attack wait protect cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Npc, "Deza", 0, 0, false, true, false)), "attack(bow) wait heal- charge cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Npc, "Deza", 1, 0, false, true, true)), "power0 wait heal charge- cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Npc, "Rariza", 3, 2, false, true, false)), "power2 wait charge- cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Npc, "Rariza", 2, 2, false, false, false)), "power1 wait charge cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Npc, "Vadid", 0, 0, true, true, false)), "talk wait charge cancel");
    EXPECT_EQ(names(menuLines(UnitClass::Npc, "Vadid", 0, 0, false, false, false)), "attack- wait charge cancel");
    EXPECT_EQ(powerCost(0), 1);
    EXPECT_EQ(powerCost(2), 3);
    EXPECT_EQ(powerCost(3), 0);
    EXPECT_EQ(powerCost(-1), 0);
}

// The great priest aims within two cells of the hero, held off the level's edges.
TEST(TacticsRules, ThePriestsAimCell) {
    auto cell = [](Cell px) { return Cell{px.x / 16, px.y / 16}; };
    EXPECT_EQ(cell(magusMarker(10.5, 8, 2, 2, 20, 14)), (Cell{10, 7}));
    EXPECT_EQ(cell(magusMarker(10.5, 8, 0, 0, 20, 14)), (Cell{8, 5}));
    EXPECT_EQ(cell(magusMarker(10.5, 8, 4, 4, 20, 14)), (Cell{12, 9}));
    for (int r1 = 0; r1 < 5; r1++)
        for (int r2 = 0; r2 < 5; r2++) {
            auto c = cell(magusMarker(1.5, 1, r1, r2, 20, 14));
            EXPECT_GE(c.x, 3);
            EXPECT_GE(c.y, 2);
            c = cell(magusMarker(19.5, 14, r1, r2, 20, 14));
            EXPECT_LE(c.x, 18);
            EXPECT_LE(c.y, 12);
        }
}

TEST(TacticsRules, TheEnemyOrderIsAShuffle) {
    std::vector<int> v{0, 1, 2, 3, 4, 5, 6, 7};
    auto d = draws(3);
    shuffle(v, d);
    auto sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    std::vector<int> empty;
    shuffle(empty, d);
    EXPECT_TRUE(empty.empty());
}

}  // namespace tactics_rules_test
