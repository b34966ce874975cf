// The 2D tile level inside a running game (the headless game fixture): the level change builds it
// into the world scene, the collision view is rebuilt once for a frame's edits, and flying
// collision swaps the very arrays.
#include <gtest/gtest.h>

#include "cdb/Json.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "h2d/TileGroup.h"
#include "map/CollideKind.h"
#include "map/ZLevel2d.h"
#include "map/fx/Scene.h"

namespace tile_level_game_test {

using gametest::GameTest;

TEST_F(GameTest, TileLevelLivesInTheWorldScene) {
    Game& g = startGame(stateAt("Walls", 0, "door"));
    auto* l = dynamic_cast<map::ZLevel2d*>(g.level.get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->root2d->parent, g.sfx.get());
    EXPECT_EQ(l->getCollide(0, 0).utf8(), "Full");
    EXPECT_EQ(l->getCollide(1, 1).utf8(), "No");
    EXPECT_EQ(l->getCollide(4, 3).utf8(), "Full");
    double t = l->time;
    frame();
    EXPECT_DOUBLE_EQ(l->time, t + 1.0 / 60);  // sync runs every frame
    rt::Ref<map::ZLevel2d> old(l);
    go("Outdoors", 0, "gate");
    EXPECT_FALSE(old->root2d->parent);  // the old level left the scene
}

TEST_F(GameTest, TenEditsRebuildTheCollisionViewOnce) {
    Game& g = startGame(stateAt("Walls", 0, "door"));
    auto* l = dynamic_cast<map::ZLevel2d*>(g.level.get());
    ASSERT_TRUE(l);
    l->set_debugCollide(true);
    auto view = l->collideLayer;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->count(), 36);  // the room's walls and block
    size_t queued = g.event->updateList.size();
    for (int i = 0; i < 10; i++) l->setCollide(1 + i % 8, 1 + i / 8, rt::String("Full"));
    EXPECT_EQ(g.event->updateList.size(), queued + 1);
    EXPECT_EQ(l->collideLayer, view);
    frame();
    ASSERT_NE(l->collideLayer, view);
    EXPECT_EQ(l->collideLayer->count(), 46);
    EXPECT_FALSE(l->redoCollide);
    EXPECT_EQ(g.event->updateList.size(), queued);
}

TEST_F(GameTest, FlyingCollisionUsesTheWingArrayItself) {
    Game& g = startGame(stateAt("Walls", 0, "door"));
    auto* l = dynamic_cast<map::ZLevel2d*>(g.level.get());
    ASSERT_TRUE(l);
    auto ground = l->collideTag, extra = l->extraCollide;
    l->setWingCollide(true);  // no wing array: nothing changes
    EXPECT_EQ(l->collideTag, ground);
    l->wingCollide = rt::create<map::CollideTags>(80, map::CollideKind::No);
    l->setWingCollide(true);
    EXPECT_EQ(l->collideTag, l->wingCollide);
    EXPECT_NE(l->extraCollide, extra);
    l->setWingCollide(true);  // twice keeps the first saved arrays
    EXPECT_EQ(l->originalCol, ground);
    l->setCollide(2, 2, rt::String("Full"));
    l->setWingCollide(false);
    EXPECT_EQ(l->collideTag, ground);
    EXPECT_EQ(l->extraCollide, extra);
    EXPECT_EQ(l->getCollide(2, 2).utf8(), "No");
    l->setWingCollide(false);  // without a flight: nothing
    EXPECT_EQ(l->collideTag, ground);
    l->setWingCollide(true);
    EXPECT_EQ(l->getCollide(2, 2).utf8(), "Full");  // the edit made in flight is still there
}

// The Glitch level with the world map's "glitch" flag lowers its "height" layers inside each
// "exitHeight" anchor, cells outside the grid left alone, and again from the rows on a rebuild.
TEST_F(GameTest, GlitchLowersItsHeightsInsideTheGrid) {
    Game& g = startGame(stateAt("Walls", 0, "door"));
    g.state->getLevel(rt::String("WorldMap"))->flags->set(rt::String("glitch"), rt::Value(true));
    // Heights 5 in a 3 x 2 grid; the anchor covers columns 2 to 4 of both rows.
    std::string layer = "{\"name\":\"height\",\"data\":{\"file\":\"ui/HUDsheet.png\",\"size\":16,\"stride\":1,"
                        "\"data\":\"BQAFAAUABQAFAAUA\"}}";
    std::string json = "{\"level\":\"Glitch\",\"time\":0,\"width\":3,\"height\":2,\"flags\":0,\"layers\":[" + layer + "," +
                       layer + "],\"collide\":\"\",\"triggers\":[{\"x\":2,\"y\":0,\"width\":3,\"height\":2,"
                       "\"action\":[0,\"exitHeight\",null]}],\"props\":{}}";
    auto entry = cdb::parseJson(std::string_view("{\"id\":\"Glitch\",\"kind\":0}"));
    auto l = rt::create<map::ZLevel2d>(entry, cdb::parseJson(std::string_view(json)));
    for (int build = 0; build < 2; build++) {
        l->decode();
        ASSERT_EQ(l->layersData.size(), 2u);
        for (auto& d : l->layersData) EXPECT_EQ(d.data, (std::vector<int>{5, 5, 4, 5, 5, 4}));
    }
    l->dispose();
}

// On the world map without the third act, "_wing" fills the flying kinds (collision sheet rows by
// value) while "_altCollide" changes nothing; with it, "_altCollide" replaces the collision rows.
TEST_F(GameTest, WorldMapWingAndAlternativeCollision) {
    Game& g = startGame(stateAt("Walls", 0, "door"));
    auto layer = [](const char* name, const char* data) {
        return std::string("{\"name\":\"") + name + "\",\"data\":{\"file\":\"ui/HUDsheet.png\",\"size\":16,\"stride\":1,"
               "\"data\":\"" + data + "\"}}";
    };
    std::string json = "{\"level\":\"WorldMap\",\"time\":0,\"width\":3,\"height\":2,\"flags\":0,\"layers\":[" +
                       layer("_wing", "AAABAAEAAAAAAAEA") + "," + layer("_altCollide", "AQABAAEAAQABAAEA") +
                       "],\"collide\":\"\",\"triggers\":[],\"props\":{}}";
    auto entry = cdb::parseJson(std::string_view("{\"id\":\"WorldMap\",\"kind\":2}"));
    auto l = rt::create<map::ZLevel2d>(entry, cdb::parseJson(std::string_view(json)));
    auto kinds = [&](map::CollideTags& t) {
        std::string s;
        for (int k = 0; k < 6; k++) s += t.at(k) == map::CollideKind::Full ? "F" : t.at(k) == map::CollideKind::No ? "." : "?";
        return s;
    };
    l->init();
    ASSERT_TRUE(l->wingCollide);
    EXPECT_EQ(kinds(*l->wingCollide), ".FF..F");
    EXPECT_EQ(kinds(*l->collideTag), "......");
    g.state->heroFlags = 1 << int(EntityFlag::FAct3);
    l->reload = true;
    l->init();
    EXPECT_EQ(kinds(*l->collideTag), "FFFFFF");
    l->dispose();
}

}  // namespace tile_level_game_test
