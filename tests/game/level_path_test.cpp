// Paths on a level's collision grid: the flood from the target and the walk that keeps its
// direction (never straight on into row or column 0), blocked targets and starts, unreachable
// starts, and the walker's packing and its faults on a map no flood made.
#include <gtest/gtest.h>

#include "failure.h"

#include <optional>
#include <string>
#include <vector>

#include "hxd/impl/PathFind.h"
#include "map/Level.h"
#include "rt/Array.h"

namespace level_path_test {

namespace {

using Path = std::vector<map::PathPoint>;

// A level of the map's size: '#' Full, '.' No. No game runs: nothing else blocks.
rt::Ref<map::Level> level(const std::vector<std::string>& rows) {
    auto entry = rt::create<rt::Anon>();
    entry->set(rt::String("id"), rt::Value(rt::String("Paths")));
    auto lv = rt::create<map::Level>(rt::Value(entry), nullptr);
    lv->width = int32_t(rows[0].size()), lv->height = int32_t(rows.size());
    lv->collideTag = rt::create<map::CollideTags>(lv->width * lv->height, map::CollideKind::No);
    for (int y = 0; y < lv->height; y++)
        for (int x = 0; x < lv->width; x++)
            if (rows[size_t(y)][size_t(x)] == '#') lv->setCollide(x, y, rt::String("Full"));
    return lv;
}

std::string text(const std::optional<Path>& p) {
    if (!p) return "none";
    std::string s;
    for (auto& c : *p) s += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    return s;
}

}  // namespace

TEST(LevelPath, WalksDownhillKeepingItsDirection) {
    auto open = level(std::vector<std::string>(12, std::string(10, '.')));
    auto walls = level({
        "..........",
        "..........",
        "..#.......",
        "...#......",
        "...###....",
        "...#.#....",
        "...###....",
        "..........",
    });
    auto edge = level({
        "......",
        "......",
        "#.....",
        "#.....",
        "......",
    });
    struct Row {
        const char* what;
        map::Level* lv;
        int sx, sy, tx, ty;
        const char* path;
    } rows[] = {
        {"start on the target", open.get(), 4, 4, 4, 4, ""},
        {"straight down first", open.get(), 5, 5, 5, 9, "(5,6)(5,7)(5,8)(5,9)"},
        {"left along the row", open.get(), 5, 5, 2, 5, "(4,5)(3,5)(2,5)"},
        {"turns, then keeps going", open.get(), 2, 2, 5, 4, "(2,3)(2,4)(3,4)(4,4)(5,4)"},
        {"into column 0 along its row", open.get(), 3, 6, 0, 6, "(2,6)(1,6)(0,6)"},
        // Up column 1, then left into column 0 rather than straight on into row 0.
        {"never straight on into row 0", edge.get(), 1, 3, 0, 0, "(1,2)(1,1)(0,1)(0,0)"},
        {"a blocked target ends the path", walls.get(), 3, 0, 3, 3, "(3,1)(3,2)(3,3)"},
        {"a blocked start still walks", walls.get(), 2, 2, 0, 2, "(1,2)(0,2)"},
        {"an enclosed target", walls.get(), 0, 0, 4, 5, "none"},
        {"a start outside the grid", walls.get(), -1, 1, 0, 2, "none"},
    };
    for (auto& r : rows) EXPECT_EQ(text(r.lv->getQuickPath(r.sx, r.sy, r.tx, r.ty)), r.path) << r.what;
}

TEST(LevelPath, WalkerPacksCellsAndRefusesMapsNoFloodMade) {
    auto pf = rt::create<hxd::impl::PathFind>(16, 3);
    EXPECT_EQ(pf->bits, 5);  // the least b with 2^b > 16
    EXPECT_EQ(pf->t.size(), 48u);
    EXPECT_EQ(rt::create<hxd::impl::PathFind>(0, 5)->t.size(), 0u);
    // Off-grid neighbours unpack outside the grid.
    EXPECT_GE(pf->unpack(pf->pack(-1, 1)).first, 16);
    EXPECT_GE(pf->unpack(pf->pack(15, -1)).second, 3);
    EXPECT_EQ(pf->unpack(pf->pack(15, 2)), std::make_pair(15, 2));
    // Never reached: none.
    EXPECT_FALSE(pf->getPath(3, 1));
    // A value with no lower neighbour.
    pf->t[size_t(3 + 16)] = 4;
    EXPECT_EQ(test::failure([&] { pf->getPath(3, 1); }), "assert 3");
    // A 2 beside neither 1 nor the blocked target's -1.
    pf->t[size_t(3 + 16)] = 2;
    EXPECT_EQ(test::failure([&] { pf->getPath(3, 1); }), "assert");
    // Entered from the given direction.
    pf->t[size_t(2 + 16)] = 1;
    pf->t[size_t(3 + 32)] = 1;
    EXPECT_EQ(text(pf->getPath(3, 1, 9)), "(3,2)");
    EXPECT_EQ(text(pf->getPath(3, 1, 6)), "(2,1)");  // nothing on the right: left first
}

}  // namespace level_path_test
