// Play-test of the ambient environment in the real program: the sample level's own profile grades
// the world scene, so a tile of a known colour shows as that colour times the profile's matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "play/harness.h"

namespace env_play_test {

using play::Scenario;

// The sample level's own profile grades the picture: the sand road below the hero shows as the
// sand's colour times the profile's matrix.
TEST(PlayTestEnv, TheSampleLevelIsGradedByItsProfile) {
    // 640 x 360 draws the same part of the level as the default size, a quarter of its pixels.
    auto r = play::play(Scenario()
                            .screen(640, 360)
                            .frames(8)
                            .watch("profile", [] { return Game::inst && Game::inst->env ? Game::inst->env->targetName.utf8() : std::string(); })
                            .watch("matrix", play::colorMatrixWatch)
                            .screenshot(7));
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    EXPECT_EQ(r.watches["profile"][7], "MagiMachines");
    std::istringstream in(r.watches["matrix"][7]);
    double m[16];
    for (double& v : m) ASSERT_TRUE(in >> v) << r.watches["matrix"][7];
    EXPECT_NE(m[0], 1.0);  // the profile grades: not the identity
    uint32_t want = play::graded(0xD8C078, r.watches["matrix"][7]);
    EXPECT_NE(want, 0xD8C078FFu);
    auto& p = r.pictures[0];
    uint32_t got = p.at(p.width / 2 + 1, p.height / 2 + p.height / 5);
    EXPECT_TRUE(play::near(got, want)) << std::hex << got << " " << want;
}

}  // namespace env_play_test
