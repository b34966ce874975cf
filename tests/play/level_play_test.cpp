// Play-test of the 2D tile level in the real program: the sample adventure's first level is built
// as a map.ZLevel2d, drawn through the world scene, and answers its size, start point and kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/Game.h"
#include "map/Level.h"
#include "map/ZLevel2d.h"
#include "play/harness.h"

namespace level_play_test {

using play::Scenario;

namespace {

std::string levelFacts() {
    if (!Game::inst || !Game::inst->level) return "none";
    map::Level& l = *Game::inst->level;
    std::string s = l.getClass()->name().utf8() + " " + std::to_string(l.width) + "x" + std::to_string(l.height);
    if (auto p = l.getStartPoint(rt::String("pre"))) s += " pre=" + std::to_string(p->x) + "," + std::to_string(p->y);
    // A wall, the door in it, the water of the pond, grass, the crate, and x = -1, which reads the
    // end of the row above (cell 19, 4: the road at the east door, in the yard's wall).
    for (auto [x, y] : {std::pair{3, 0}, {6, 1}, {16, 8}, {3, 10}, {14, 5}, {-1, 5}})
        s += " " + l.getCollide(x, y).utf8();
    return s;
}

}  // namespace

TEST(PlayTestLevel, FirstLevelIsATileLevelOnScreen) {
    auto r = play::play(Scenario().screen(480, 270).frames(10).screenshot(9).watch("level", levelFacts).watch("matrix", play::colorMatrixWatch));
    auto& w = r.watches["level"];
    ASSERT_EQ(w.size(), 10u) << r.text();
    EXPECT_EQ(w[9], "map.ZLevel2d 20x14 pre=8.000000,9.000000 Full No Full No Full No") << r.text();
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    // The hero's cell (8, 9) is on the sand road, drawn at the middle of the screen; the hero
    // covers the middle, so look a fifth of the screen below it: most pixels there are the sand's
    // colour as the level's profile grades it, at one of the shades of its drawn grain (on this
    // screen a texel is a pixel), not the clear colour nor the grass.
    uint32_t sandColor = play::graded(0xD8C078, r.watches["matrix"][9]);
    auto channel = [](uint32_t c, int i) { return int((c >> (24 - 8 * i)) & 255); };
    auto sandShade = [&](uint32_t c) {
        double k = double(channel(c, 1)) / channel(sandColor, 1);
        if (k < 0.5 || k > 1.25) return false;
        for (int i : {0, 2})
            if (std::abs(channel(c, i) - k * channel(sandColor, i)) > 4) return false;
        return true;
    };
    int sand = 0;
    for (int y = -8; y <= 8; y++)
        for (int x = -8; x <= 8; x++)
            if (sandShade(p.at(p.width / 2 + x, p.height / 2 + p.height / 5 + y))) sand++;
    EXPECT_GT(sand, 17 * 17 / 2);
    // The grass beside it is green.
    uint32_t g = p.at(p.width / 4, p.height / 2);
    EXPECT_TRUE(((g >> 16) & 255) > (g >> 24) && ((g >> 16) & 255) > ((g >> 8) & 255)) << std::hex << g;
}

}  // namespace level_play_test
