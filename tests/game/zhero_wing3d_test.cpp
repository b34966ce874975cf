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

// The landing descends to the ground, then the hero's own model plays "wing_end"; the hero stays
// locked until it has played, and only then stands again and the landing's end is called (once).
TEST_F(ZHeroWing3d, LandingGivesBackTheHerosModelAfterWingEnd) {
    Game& g = startGame(stateAt("Castle", 2));
    auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get());
    ASSERT_TRUE(h);
    rt::String heroModel = dynamic_cast<Sprite3d*>(h->sprite.get())->modelPath;
    h->wingTakeoff(true);
    for (int i = 0; i < 400 && h->scriptLock; i++) frame(1.0);
    for (int i = 0; i < 60; i++) frame(1.0);
    rt::Ref<Sprite> wings = h->sprite;
    int ended = 0;
    h->wingLand([&ended] { ended++; });
    int n = 0;
    while (n < 200 && h->sprite == wings) frame(1.0), n++;
    EXPECT_NEAR(n, (1.5 - 0.45) / 0.04, 3);  // the descent at 0.04 a frame to 0.45
    auto* back = dynamic_cast<Sprite3d*>(h->sprite.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->modelPath, heroModel);
    EXPECT_EQ(back->get_currentAnim(), rt::String("wing_end"));
    EXPECT_FALSE(back->enableWeapon);
    EXPECT_EQ(back->get_z(), 0);
    EXPECT_TRUE(h->scriptLock);
    EXPECT_EQ(ended, 0);
    // "wing_end" plays out under the lock, whatever the hero's own step would play.
    for (n = 0; n < 600 && !ended; n++) {
        ASSERT_EQ(h->sprite->get_currentAnim(), rt::String("wing_end")) << "frame " << n;
        frame(1.0);
    }
    EXPECT_EQ(ended, 1);
    EXPECT_LT(n, 600);
    EXPECT_FALSE(h->scriptLock);
    EXPECT_EQ(h->state.kind, ent::z::HeroState::Stand);
    EXPECT_EQ(h->sprite.get(), back);
    for (int i = 0; i < 30; i++) frame(1.0);
    EXPECT_EQ(ended, 1);
    EXPECT_NE(h->sprite->get_currentAnim(), rt::String("wing_end"));  // the hero's step plays again
}

}  // namespace zhero_wing3d_test
