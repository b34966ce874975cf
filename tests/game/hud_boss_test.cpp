// The boss gauge follows its monster: shown once the hero is free, its value the monster's share
// of its row's life, and gone with the monster.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace hud_boss_test {

using entitytest::EntityTest;

TEST_F(EntityTest, BossGaugeFollowsItsMonsterAndGoesWithIt) {
    Game& g = start();
    ASSERT_TRUE(g.ui);
    auto boss = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Boss")), 3.0, 3.0);
    boss->life = 15;
    g.ui->initBossLife(boss, true);
    ASSERT_TRUE(g.ui->hasBossBar());
    auto bar = g.ui->bossBar;
    step(g);
    EXPECT_TRUE(bar->visible);
    EXPECT_DOUBLE_EQ(bar->value, 0.5);  // 15 of the row's 30
    boss->remove();
    step(g);
    EXPECT_FALSE(g.ui->hasBossBar());
    EXPECT_FALSE(bar->parent);
}

}  // namespace hud_boss_test
