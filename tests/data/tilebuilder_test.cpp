// Ground auto-tiling: ground ids, border tables and the tiles placed around a cell.
#include <gtest/gtest.h>

#include "cdb/Json.h"
#include "cdb/TileBuilder.h"

namespace tilebuilder_test {

using namespace rt;

namespace {

Value tileset(const char* setsJson) { return cdb::parseJson(std::string_view("{\"stride\": 8, \"sets\": " + std::string(setsJson) + "}")); }

const char* kGrounds = R"({"t": "ground", "x": 0, "y": 0, "w": 1, "h": 1, "opts": {"name": "grass", "priority": 1}},
                          {"t": "ground", "x": 0, "y": 1, "w": 1, "h": 1, "opts": {"name": "sand", "priority": 2}})";
const char* kPlain = R"({"t": "border", "x": 1, "y": 0, "w": 3, "h": 3, "opts": {"borderIn": "sand", "borderOut": "grass"}})";
const char* kCorner = R"({"t": "border", "x": 4, "y": 0, "w": 2, "h": 2, "opts": {"borderIn": "grass", "borderOut": "sand", "borderMode": "corner"}})";
const char* kU = R"({"t": "border", "x": 0, "y": 4, "w": 3, "h": 3, "opts": {"borderIn": "sand", "borderOut": "grass", "borderMode": "u"}})";

Ref<cdb::TileBuilder> builder(std::initializer_list<const char*> sets) {
    std::string json = "[";
    for (const char* s : sets) json += (json.size() > 1 ? "," : "") + std::string(s);
    return create<cdb::TileBuilder>(tileset((json + "]").c_str()), 8, 64);
}

// Tiles placed at one cell, in order.
std::vector<int> at(const std::vector<int>& out, int x, int y) {
    std::vector<int> tiles;
    for (size_t i = 0; i + 2 < out.size(); i += 3)
        if (out[i] == x && out[i + 1] == y) tiles.push_back(out[i + 2]);
    return tiles;
}

// Layer values: g = grass (tile 0 → value 1), s = sand (tile 8 → value 9).
std::vector<int> layer(const char* rows) {
    std::vector<int> v;
    for (const char* c = rows; *c; c++) {
        if (*c == 'g') v.push_back(1);
        if (*c == 's') v.push_back(9);
    }
    return v;
}

TEST(TileBuilder, GroundIdsFollowPriorityThenName) {
    auto b = create<cdb::TileBuilder>(tileset(R"([
        {"t": "ground", "x": 0, "y": 0, "w": 1, "h": 1, "opts": {"name": "b", "priority": 2}},
        {"t": "ground", "x": 1, "y": 0, "w": 1, "h": 1, "opts": {"name": "a", "priority": 2}},
        {"t": "ground", "x": 2, "y": 0, "w": 2, "h": 1, "opts": {"name": "z"}},
        {"t": "ground", "x": 4, "y": 0, "w": 1, "h": 1, "opts": {"name": "c", "priority": 1}},
        {"t": "ground", "x": 5, "y": 0, "w": 1, "h": 1, "opts": {"name": ""}},
        {"t": "water", "x": 6, "y": 0, "w": 1, "h": 1, "opts": {"name": "w", "priority": 5}}])"), 8, 8);
    // Layer value = tile + 1.
    EXPECT_EQ(b->groundMap[1], 3);  // b
    EXPECT_EQ(b->groundMap[2], 2);  // a sorts before b at equal priority
    EXPECT_EQ(b->groundMap[3], 0);  // no priority: the id of "no ground"
    EXPECT_EQ(b->groundMap[4], 0);
    EXPECT_EQ(b->groundMap[5], 1);  // c
    EXPECT_EQ(b->groundMap[6], 0);  // unnamed ground left out
    EXPECT_EQ(b->groundMap[7], 0);  // other kinds ignored
}

TEST(TileBuilder, NothingToDressGivesNothing) {
    EXPECT_TRUE(builder({kGrounds})->buildGrounds(layer("ggs gsg sss"), 3).empty());
    // One ground everywhere: only the key ground-with-itself is looked up.
    EXPECT_TRUE(builder({kGrounds, kPlain})->buildGrounds(layer("sss sss"), 3).empty());
}

TEST(TileBuilder, LowerAndUpperBordersServeRangesOfGrounds) {
    auto b = create<cdb::TileBuilder>(tileset(R"([
        {"t": "ground", "x": 0, "y": 0, "w": 1, "h": 1, "opts": {"name": "a", "priority": 1}},
        {"t": "ground", "x": 1, "y": 0, "w": 1, "h": 1, "opts": {"name": "b", "priority": 2}},
        {"t": "ground", "x": 2, "y": 0, "w": 1, "h": 1, "opts": {"name": "c", "priority": 3}},
        {"t": "border", "x": 0, "y": 1, "w": 3, "h": 3, "opts": {"borderIn": "lower", "borderOut": "c"}},
        {"t": "border", "x": 0, "y": 4, "w": 3, "h": 3, "opts": {"borderIn": "nothing"}}])"), 8, 64);
    for (int inside : {0, 1, 2}) EXPECT_TRUE(b->borders.at(256 * 3 + inside)) << inside;
    EXPECT_EQ(b->borders.size(), size_t(256 * 3 + 3));
}

TEST(TileBuilder, MostSpecificCheckWins) {
    // A grass cell whose top, left and right neighbours are sand.
    auto cells = layer("gsg sgs ggg");
    // No "u" tiles: a corner (slot 9) and then the right edge (slot 3), which check 5 left set.
    EXPECT_EQ(at(builder({kGrounds, kPlain, kCorner})->buildGrounds(cells, 3), 1, 1), (std::vector<int>{4, 9}));
    // With "u" tiles: the one slot 13 tile alone.
    EXPECT_EQ(at(builder({kGrounds, kPlain, kCorner, kU})->buildGrounds(cells, 3), 1, 1), (std::vector<int>{33}));
}

TEST(TileBuilder, EdgesAndDeterminism) {
    auto b = builder({kGrounds, kPlain, kCorner, kU});
    auto cells = layer("sggg gggg gggs");
    auto out = b->buildGrounds(cells, 4);
    EXPECT_EQ(out, b->buildGrounds(cells, 4));
    EXPECT_EQ(out.size() % 3, 0u);
    // The sand corner cells draw nothing toward the outside; their grass neighbours get borders.
    EXPECT_TRUE(at(out, 0, 0).empty());
    EXPECT_FALSE(at(out, 1, 0).empty());
    EXPECT_FALSE(at(out, 2, 2).empty());
    for (int n : {0, 1, -1, 12345, 1 << 30}) EXPECT_GE(cdb::TileBuilder::random(n), 0);
    // A partial last row is left undressed; width 0 gives nothing.
    EXPECT_TRUE(b->buildGrounds(cells, 0).empty());
}

}  // namespace

}  // namespace tilebuilder_test
