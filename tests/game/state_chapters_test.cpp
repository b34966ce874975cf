// The ready-made chapter states and the achievements a state holds.
#include "state_fixture.h"

namespace state_chapters_test {

using rt::Ref;
using rt::String;

TEST_F(StateTest, ChapterStatesBuild) {
    Ref<State> pre = State::get(Step::Pre);
    EXPECT_EQ(pre->currentLevel, String("MagiMachines"));
    EXPECT_EQ(pre->currentTime, 3);
    EXPECT_EQ(pre->startAnchor, String("pre"));
    EXPECT_EQ(pre->heroX, -1);
    EXPECT_EQ(pre->level->level, 1);
    EXPECT_EQ(pre->level->xp, 0);
    EXPECT_EQ(pre->life, 30);
    EXPECT_TRUE(pre->inventory.empty());
    EXPECT_FALSE(pre->saveIndex);

    // 480 gold less both prices, plus a fifth of the replaced sword's price; its entry loses one.
    Ref<State> futur = State::get(Step::Futur);
    EXPECT_EQ(futur->gold, 480 - 120 - 150 + 20);
    EXPECT_EQ(futur->inventory[0].kind, String("Sword"));
    EXPECT_EQ(futur->inventory[0].qty, 0);
    EXPECT_EQ(futur->equip[0], String("BronzeSword"));
    EXPECT_EQ(futur->equip[1], String("BronzeArmor"));

    Ref<State> capital = State::get(Step::Capital);
    EXPECT_EQ(capital->level->level, 9);
    EXPECT_EQ(capital->level->xp, int(0.5 * State::services.nextXPLevel(9)));
    ASSERT_EQ(capital->team.size(), 2u);
    EXPECT_EQ(capital->team[0].k, String("Deza"));
    EXPECT_EQ(capital->team[1].k, String("Vadid"));
    EXPECT_EQ(capital->heroFlags, 4);

    EXPECT_EQ(State::get(Step::KillBoss)->level->level, 100);
    Ref<State> vq = State::get(Step::Vq);
    EXPECT_TRUE(vq->getLevel("VikingVillage")->flags->get("tournaStart").isInt());
    Ref<State> end = State::get(Step::End);
    EXPECT_EQ(end->startAnchor, String("ending"));
    EXPECT_EQ(end->currentLevel, String("FirstVillage"));
    for (int i = 0; i <= int(Step::End); i++) {
        Ref<State> s = State::get(Step(i));
        Ref<State> back = hxd::Save::unserialize(text(s), State::READ_ALLOWED).as<State>();
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(text(back).utf8(), text(s).utf8()) << i;
    }
}

TEST_F(StateTest, AchievementsAreReportedOnEveryCall) {
    Ref<State> s = rt::create<State>();
    // Offline: the first report of "lvl" is lost.
    platform->reportError = "The network is unreachable";
    s->unlockAch("lvl");
    runQueued();
    ASSERT_EQ(s->ach.size(), 1u);
    EXPECT_TRUE(s->ach[0].unlock);
    // Back online, the next call reports the earned achievement again.
    platform->reportError.clear();
    s->unlockAch("lvl");
    EXPECT_EQ(s->ach.size(), 1u);
    for (int i = 1; i <= 11; i++) {
        s->unlockAch("trim", 1, 10);
        EXPECT_EQ(s->ach[1].count, i);
        EXPECT_EQ(s->ach[1].unlock, i >= 10) << i;
    }
    runQueued();
    // "lvl" at 100 on both calls; "trim" in steps of ten percent, then 100 at the tenth and the
    // eleventh call.
    int lvl = 0, trimDone = 0;
    for (auto& [id, pct] : platform->reports) {
        if (id == "lvl" && pct == 100) lvl++;
        if (id == "trim" && pct == 100) trimDone++;
    }
    EXPECT_EQ(lvl, 2);
    EXPECT_EQ(trimDone, 2);
    EXPECT_EQ(platform->reports.size(), 13u);

    // At the next game start, the service already holds them: nothing is sent again.
    mobile::Social::init(nullptr);
    mobile::Social::authenticate();
    runQueued();
    runQueued();
    size_t before = platform->reports.size();
    s->unlockPrevAch();
    runQueued();
    EXPECT_EQ(platform->reports.size(), before);

    Ref<State> fresh = rt::create<State>();
    fresh->ach = {{0, "deza", true}, {3, "weed", false}, {0, "gold", false}};
    mobile::GameCenterManager::shared().earnedAchievements.clear();
    fresh->unlockPrevAch();
    runQueued();
    EXPECT_EQ(platform->reports.size(), before + 1);
    EXPECT_EQ(platform->reports.back().first, "deza");
}

}  // namespace state_chapters_test
