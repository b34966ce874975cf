// The tactics shot in a headless game: a shot whose target steps aside mid-flight overshoots and
// still hits once; a shooter without a shot is an error naming it; a unit without a power ends
// its action; experience short of a level gives a companion's unit its life; the army screen's
// figures leave with it.
#include <gtest/gtest.h>

#include "game_fixture.h"

#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/t/Ally.h"
#include "ent/t/Mob.h"
#include "ent/t/Projectile.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "rt/ClassCast.h"
#include "rt/Error.h"
#include "ui/TacticsStrategy.h"
#include "ui/UI.h"

namespace tactics_shots_test {

using gametest::GameTest;

namespace {

// Starts a battle in the fixture level (no unit of its own) and waits for the controller.
logic::TacticsIA& battle(Game& g, std::function<void()> frame) {
    g.logic->startTactics([] {}, 4, 5, false, true);
    for (int i = 0; i < 2000 && !g.tacticsIA; i++) frame();
    return *g.tacticsIA;
}

}  // namespace

TEST_F(GameTest, TacticsShotOvershootsAndStillHitsOnce) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto& ia = battle(g, [&] { frame(); });
    auto archer = rt::create<ent::t::Mob>(rt::String("TBadArcher"), 2.5, 4.0);
    auto target = rt::create<ent::t::Mob>(rt::String("TSoldier"), 7.5, 4.0);
    archer->ownStats.attack = 10;
    target->life = target->ownStats.life = 1000;
    int ended = 0;
    auto shot = rt::create<ent::t::Projectile>(rt::Ref<ent::Entity>(target), rt::Ref<ent::t::Fighter>(archer), [&] { ended++; },
                                               archer->sprite->x, archer->sprite->y, 0.0);
    EXPECT_FALSE(shot->hasZ);
    EXPECT_EQ(shot->kind.projectile.tag, ent::ProjectileKind::PArrow);
    // Ten steps in (2 tiles flown), the target steps back toward the shooter's side: the next
    // step moves the shot away from it, and that is the arrival.
    for (int i = 0; i < 10; i++) frame();
    EXPECT_EQ(target->life, 1000);
    target->sprite->set_y(6.0);
    target->sprite->set_x(3.5);
    std::vector<int> lives = {target->life};
    for (int i = 0; i < 600 && !ended; i++) {
        frame();
        if (lives.empty() || lives.back() != target->life) lives.push_back(target->life);
    }
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(lives.size(), 2u) << "one hit";
    EXPECT_LT(lives[1], 1000);
    EXPECT_TRUE(shot->isRemoved());
    // A soldier has no shot.
    try {
        rt::create<ent::t::Projectile>(rt::Ref<ent::Entity>(archer), rt::Ref<ent::t::Fighter>(target), nullptr, 0.0, 0.0, 0.0);
        ADD_FAILURE() << "a soldier shoots";
    } catch (rt::Error& e) {
        EXPECT_NE(std::string(e.what()).find(" has no projectile"), std::string::npos) << e.what();
    }
    // A unit without a power (here the hero's) pays and still ends its action.
    auto other = rt::create<ent::t::Ally>(rt::String("Hero"), 5.5, 6.0);
    other->ap = 1;
    int done = 0;
    other->usePower(0, [&] { done++; });
    for (int i = 0; i < 600 && !done; i++) frame();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(other->ap, 0);
    EXPECT_EQ(other->getPowerRange(0), 0);
    for (auto& u : std::vector<rt::Ref<ent::t::Fighter>>{archer, target, other}) u->remove();
    ia.onEnd();
    for (int i = 0; i < 600 && g.tacticsIA; i++) frame();
}

// Experience short of a level in a battle: the companion's unit takes its record's life at once;
// another companion's unit, and the hero's (its kind is the hero's), keep theirs.
TEST_F(GameTest, TacticsExperienceShortOfALevelGivesTheCompanionsUnitItsLife) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto& ia = battle(g, [&] { frame(); });
    ASSERT_TRUE(g.get_inTactics());
    auto deza = rt::create<ent::t::Ally>(rt::String("Deza"), 3.5, 4.0);
    auto rariza = rt::create<ent::t::Ally>(rt::String("Rariza"), 5.5, 4.0);
    auto hero = rt::create<ent::t::Ally>(rt::String("Hero"), 7.5, 4.0);
    for (auto& u : {deza, rariza, hero}) u->life = 5;
    HeroLevel record{10, 10, 1, 77, 0};
    g.logic->giveXP(rt::String("Deza"), record, 1);
    g.logic->giveXP(rt::String("Hero"), record, 1);
    EXPECT_EQ(record.level, 1);
    EXPECT_EQ(record.xp, 2);
    EXPECT_EQ(deza->life, 77);
    EXPECT_EQ(rariza->life, 5);
    EXPECT_EQ(hero->life, 5);
    for (auto& u : {deza, rariza, hero}) u->remove();
    ia.onEnd();
    for (int i = 0; i < 600 && g.tacticsIA; i++) frame();
}

// The army screen: input waits for the opening dialog; its figures are real troops in the world
// while it is open and none is left once it closes.
TEST_F(GameTest, TacticsArmyScreenFiguresLeaveWithIt) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto& st = *g.state;
    st.tacticsTroups.emplace();
    st.tacticsTroups->Recruit = 2;
    st.tacticsTroups->Archer = 1;
    st.tacticsTroups->Catapult = 1;
    st.tacticsTroups->Fame = 0;
    auto figures = [&] {
        int n = 0;
        for (auto& e : g.entities)
            if (rt::classCast<ent::t::Mob>(e.get())) n++;
        return n;
    };
    int ended = 0;
    size_t live = ent::Entity::liveCount();
    auto screen = rt::create<ui::TacticsStrategy>([&] { ended++; });
    EXPECT_FALSE(screen->ready);
    EXPECT_EQ(figures(), 0);
    // The cursor starts on the back plate: nothing can be bought.
    EXPECT_EQ(screen->posCursor, -1);
    EXPECT_EQ(screen->shownOffers(), 6);
    // A cancel before the dialog's end does nothing.
    g.keys->pressed.cancel = true;
    screen->update(1);
    g.keys->pressed.cancel = false;
    EXPECT_FALSE(screen->isRemoved());
    screen->ready = true;
    screen->mainMenu();
    EXPECT_EQ(figures(), 4);
    screen->remove();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(figures(), 0);
    // Everything made for the screen goes with it, its blinking included.
    for (int i = 0; i < 5; i++) frame();
    screen = nullptr;
    ent::Entity::releaseRemoved();
    EXPECT_LE(ent::Entity::liveCount(), live);
}

}  // namespace tactics_shots_test
