// The top-down hero's wing in the third era: the take-off puts the flying model in place of the
// hero's model and rises to hover; the landing ends the flight and descends.
#include <gtest/gtest.h>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game_fixture.h"

namespace zhero_wing3d_test {

class ZHeroWing3d : public gametest::GameTest {};

TEST_F(ZHeroWing3d, TheFlyingModelComesAndGoes) {
    Game& g = startGame(stateAt("Castle", 2));
    auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get());
    ASSERT_TRUE(h);
    auto* before = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(before);
    double x = before->x, y = before->y;
    h->wingTakeoff(true);
    EXPECT_TRUE(h->onWing);
    EXPECT_TRUE(h->scriptLock);  // while "wing" plays
    for (int i = 0; i < 400 && h->scriptLock; i++) frame(1.0);
    auto* wings = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(wings);
    EXPECT_NE(wings, before);
    EXPECT_FALSE(wings->enableWeapon);
    EXPECT_DOUBLE_EQ(wings->x, x);
    EXPECT_DOUBLE_EQ(wings->y, y);
    for (int i = 0; i < 60; i++) frame(1.0);
    EXPECT_NEAR(h->sprite->get_z(), 1.5, 0.06);  // hovering
    // The landing starts: the flight ends at once and the descent is under way.
    h->wingLand([] {});
    EXPECT_FALSE(h->onWing);
    for (int i = 0; i < 10; i++) frame(1.0);
    EXPECT_LT(h->sprite->get_z(), 1.5);
}

}  // namespace zhero_wing3d_test
