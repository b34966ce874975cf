// The 3D rock burst over the content generator's models: the rock's five stones fly off from its
// centre, fall and end in puffs on the ground; a magic chest throws the same stones four times as
// fast upwards. The rock itself stays; the special's continuation comes once the last stone is gone.
#include <gtest/gtest.h>

#include <string>

#include "ent/active/Active.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "sprite3d_fixture.h"

namespace actives3d_test {

using sprite3dtest::Sprite3dTest;

TEST_F(Sprite3dTest, RockBurstThrowsItsStonesAndAMagicChestThrowsThemHigher) {
    Game& g = start();
    g.state->currentTime = 2;
    double firstRise[2] = {0, 0};
    const char* kinds[2] = {"BlockingRock", "MagiChest"};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(kinds[k]);
        auto rock = ent::active::Active::create(rt::String(kinds[k]), rt::Value(), 5.5, 5.9999);
        auto* s3 = dynamic_cast<Sprite3d*>(rock->sprite.get());
        ASSERT_TRUE(s3 && s3->obj);
        ASSERT_EQ(s3->getMeshes().size(), 5u);
        auto top = s3->obj->getObjectByName(rt::String("stone05"));
        ASSERT_TRUE(top);
        double z0 = top->z;
        int ended = 0;
        rock->scriptSpecial(rt::String("explode"), rt::Value(), [&] { ended++; });
        rock->update(1);
        firstRise[k] = top->z - z0;
        EXPECT_GT(firstRise[k], 0);
        int steps = 1;
        while (!ended && steps < 600) rock->update(1), steps++;
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(s3->getMeshes().empty());
        EXPECT_FALSE(rock->isRemoved());
        for (int i = 0; i < 10; i++) rock->update(1);
        EXPECT_EQ(ended, 1);
        rock->remove();
    }
    EXPECT_NEAR(firstRise[1], 4 * firstRise[0], 1e-9);
}

}  // namespace actives3d_test
