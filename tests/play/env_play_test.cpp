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

namespace {

constexpr int kTile = 0x806040;

}  // namespace

// The tile covers the whole world scene (the level stand-in draws no tiles of its own yet).
TEST(PlayTestEnv, TheSampleLevelIsGradedByItsProfile) {
    auto r = play::play(Scenario()
                            .frames(8)
                            .call(3,
                                  [] {
                                      auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(kTile, 4000, 4000));
                                      b->x = b->y = -2000;
                                      Game::inst->sfx->addChild(b);
                                  })
                            .watch("profile", [] { return Game::inst && Game::inst->env ? Game::inst->env->targetName.utf8() : std::string(); })
                            .watch("matrix",
                                   [] {
                                       std::ostringstream o;
                                       o.precision(17);
                                       if (auto& m = Game::inst->sfx->colorMatrix)
                                           for (int i = 0; i < 16; i++) o << m->values()[i] << " ";
                                       return o.str();
                                   })
                            .screenshot(7));
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    EXPECT_EQ(r.watches["profile"][7], "MagiMachines");
    std::istringstream in(r.watches["matrix"][7]);
    double m[16];
    for (double& v : m) ASSERT_TRUE(in >> v) << r.watches["matrix"][7];
    EXPECT_NE(m[0], 1.0);  // the profile grades: not the identity
    double c[3] = {((kTile >> 16) & 255) / 255.0, ((kTile >> 8) & 255) / 255.0, (kTile & 255) / 255.0};
    auto& p = r.pictures[0];
    uint32_t got = p.at(p.width / 2, p.height / 2);
    for (int j = 0; j < 3; j++) {
        double want = c[0] * m[j] + c[1] * m[4 + j] + c[2] * m[8 + j] + m[12 + j];
        want = std::min(std::max(want, 0.0), 1.0) * 255;
        double byte = (got >> (24 - 8 * j)) & 255;
        EXPECT_NEAR(byte, want, 2.0) << "channel " << j;
    }
}

}  // namespace env_play_test
