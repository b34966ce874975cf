// The top-down fighter base: facing from movement (axes, diagonals and reversals), the quarter of
// a rotation, facing a direction or a point, and turning in 2D (at once) and 3D (eased).
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>

#include "ent/EntityKind.h"
#include "ent/z/Fighter.h"
#include "game/Sprite.h"
#include "game/State.h"

namespace zfighter_test {

using entitytest::EntityTest;

namespace {

rt::Ref<ent::z::Fighter> fighter(double x = 3, double y = 3) {
    return rt::create<ent::z::Fighter>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
}

}  // namespace

TEST(ZFighterRules, FacingFromAMovementVector) {
    struct Row {
        int facing;
        double dx, dy;
        int code;
    };
    for (Row r : {
             Row{6, 0, -1, 1}, Row{6, 0, 2, 9}, Row{1, -0.5, 0, 4}, Row{1, 3, 0, 6},  // axes
             Row{1, 1, 1, 9},    // facing up, moving down-right: reversal to down
             Row{4, -1, -1, 4},  // facing left, up-left keeps left
             Row{4, 1, -1, 6}, Row{6, -1, 1, 4}, Row{9, 1, -1, 1},  // the other reversals
             Row{9, 1, 1, 9}, Row{6, 1, -1, 6}, Row{1, -1, -1, 1},  // diagonals keeping the facing
             Row{6, 0, 0, 6}, Row{0, 1, 1, 0},  // zero vector, no facing yet
         })
        EXPECT_EQ(ent::z::Fighter::dirForMove(r.facing, r.dx, r.dy), r.code)
            << r.facing << " moving " << r.dx << "," << r.dy;
}

TEST(ZFighterRules, QuarterOfARotationAndAngleOfACode) {
    struct Row {
        double angle;
        int code;
    };
    for (Row r : {Row{M_PI / 4, 6}, Row{3 * M_PI / 4, 9}, Row{5 * M_PI / 4, 4}, Row{7 * M_PI / 4, 1},
                  Row{M_PI / 6, 6}, Row{M_PI / 3, 9}, Row{-M_PI / 2, 1}, Row{M_PI, 4}, Row{0, 6}})
        EXPECT_EQ(Sprite::dirOfAngle(r.angle), r.code) << r.angle;
    for (int d : {1, 4, 6, 9}) EXPECT_EQ(Sprite::dirOfAngle(ent::z::Fighter::angleOfDir(d)), d) << d;
    EXPECT_DOUBLE_EQ(ent::z::Fighter::angleOfDir(1), -M_PI / 2);
    EXPECT_DOUBLE_EQ(ent::z::Fighter::angleOfDir(4), M_PI);
}

TEST_F(EntityTest, ZFighterDefaultsAndFacing) {
    start();
    auto f = fighter();
    EXPECT_DOUBLE_EQ(f->speed, 0.05);
    EXPECT_DOUBLE_EQ(f->rotationVar, 0.3);
    EXPECT_DOUBLE_EQ(f->rotationSpeed, 1.0);
    ASSERT_NE(f->weapons.get(), nullptr);
    EXPECT_EQ(f->weapons->items.size(), 0u);
    // setDir turns a 2D fighter at once.
    f->setDir(4);
    EXPECT_EQ(f->sprite->dir, 4);
    EXPECT_DOUBLE_EQ(f->targetRotation, M_PI);
    // updateDir with a zero vector re-applies the code and keeps the target angle.
    f->targetRotation = 1.25;
    f->updateDir(0, 0);
    EXPECT_EQ(f->sprite->dir, 4);
    EXPECT_DOUBLE_EQ(f->targetRotation, 1.25);
    f->updateDir(1, 1);  // facing left, moving down-right: reversal to right
    EXPECT_EQ(f->sprite->dir, 6);
    EXPECT_DOUBLE_EQ(f->targetRotation, 0);
}

TEST_F(EntityTest, ZFighterOrientsTowardsAPointAndShowsItsQuarterAfterTheUpdate) {
    Game& g = start();
    auto f = fighter(3, 3);
    f->setDir(1);
    f->orientTo(nullptr, 10.0, std::nullopt);  // one coordinate: nothing
    EXPECT_DOUBLE_EQ(f->targetRotation, -M_PI / 2);
    struct Row {
        double deg;
        int code;
    };
    for (Row r : {Row{30, 6}, Row{60, 9}, Row{170, 4}, Row{-80, 1}}) {
        double a = r.deg * M_PI / 180;
        f->orientTo(nullptr, 3 + std::cos(a), 3 + std::sin(a));
        EXPECT_NEAR(f->targetRotation, a, 1e-12);
        f->update(1);
        EXPECT_DOUBLE_EQ(f->get_rotation(), f->targetRotation);
        EXPECT_EQ(f->sprite->dir, r.code) << r.deg;
    }
    auto other = fighter(3, 6);
    f->orientTo(other.get());
    EXPECT_DOUBLE_EQ(f->targetRotation, M_PI / 2);
    (void)g;
}

TEST_F(EntityTest, ZFighterEasesItsTurnIn3D) {
    Game& g = start();
    g.state->currentTime = 2;
    ASSERT_EQ(ent::Entity::era(), ent::RestrictTime::Futur);
    auto f = fighter();
    f->set_rotation(0);
    f->targetRotation = 1.0;
    f->update(1);
    EXPECT_NEAR(f->get_rotation(), (0.3 * 1.0 / M_PI + 0.05) * 0.5, 1e-12);  // about 0.0727
    // Exactly half a turn away: the positive way.
    f->set_rotation(0);
    f->targetRotation = M_PI;
    f->update(1);
    EXPECT_GT(f->get_rotation(), 0);
    // Within one step the target is reached exactly; the code follows the eased angle's quarter.
    f->set_rotation(M_PI / 2 - 0.01);
    f->targetRotation = M_PI / 2;
    f->update(1);
    EXPECT_DOUBLE_EQ(f->get_rotation(), M_PI / 2);
    EXPECT_EQ(f->sprite->dir, 9);
    (void)g;
}

}  // namespace zfighter_test
