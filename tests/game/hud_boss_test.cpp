// The boss gauge follows its monster: shown once the hero is free, its value the monster's share
// of its row's life, and gone with the monster.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "cdb/Index.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "rt/Map.h"
#include "rt/Class.h"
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

// The gauge's name goes through the rules' formatting: a name that names the hero shows the name
// the player gave.
TEST_F(EntityTest, BossGaugeNameIsFormattedByTheRules) {
    Game& g = start();
    rt::Value row = Data::monster->resolve(rt::Value(rt::String("Boss")), true);
    ASSERT_FALSE(row.isNull());
    rt::setField(row, rt::String("name"), rt::Value(rt::String("${hero}'s shade")));
    g.state->playerCharNames = rt::create<rt::StringMap>();
    g.state->playerCharNames->set(rt::String("Hero"), rt::Value(rt::String("Alys")));
    auto boss = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Boss")), 3.0, 3.0);
    boss->life = 30;
    g.ui->initBossLife(boss, true);
    ASSERT_TRUE(g.ui->bossBar);
    EXPECT_EQ(g.ui->bossBar->text.utf8(), "Alys's shade");
    boss->remove();
}

}  // namespace hud_boss_test
