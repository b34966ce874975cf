// The save slots and their cloud copies: reading the slots, the merge rule, hostile cloud values,
// and the save repair tool.
#include <fstream>

#include "state_fixture.h"

namespace state_cloud_test {

using rt::Ref;
using rt::String;
using rt::Value;

namespace {
Ref<State> slotState(int slot, int level, int xp, double playTime) {
    Ref<State> s = rt::create<State>();
    s->saveIndex = slot;
    s->level->level = level;
    s->level->xp = xp;
    s->playTime = playTime;
    return s;
}
}  // namespace

TEST_F(StateTest, SlotsWithoutFiles) {
    EXPECT_FALSE(CloudSave::hasSave());
    for (int n = 0; n < 3; n++) EXPECT_FALSE(CloudSave::load(n)->saveIndex);
    EXPECT_FALSE(CloudSave::load(9)->saveIndex);
    CloudSave::reset();
    hxd::Save::save(Value(slotState(2, 1, 0, 5)), State::slotPath(2));
    EXPECT_TRUE(CloudSave::hasSave());
}

// A run that began with no slot file: a state saved into a slot holds a game from then on, as one
// read from a file does (the title's "Load game" is offered for it); one without a slot does not.
TEST_F(StateTest, ASaveMadeInTheRunCountsAsASave) {
    EXPECT_FALSE(CloudSave::hasSave());
    Ref<State> slotless = rt::create<State>();
    CloudSave::save(State::SAVE_NAME + String("0"), slotless);
    EXPECT_FALSE(CloudSave::hasSave());
    ASSERT_TRUE(State::saveGame(slotState(1, 2, 0, 30)));
    EXPECT_TRUE(CloudSave::hasSave());
    EXPECT_EQ(CloudSave::load(1)->playTime, 30);
}

TEST_F(StateTest, CloudMergeRule) {
    struct Case {
        int level, xp;
        double playTime;
        bool cloudWins;
    };
    const Case cases[] = {
        {5, 10, 200, true},    // same progress, played longer
        {5, 10, 50, false},    // played less
        {6, 5, 200, false},    // a higher level with less experience loses
        {4, 90, 200, false},   // a lower level
        {5, 10, 100, false},   // identical: kept as is
    };
    for (auto& c : cases) {
        CloudSave::reset();
        std::filesystem::remove(slotFile(1));
        hxd::Save::save(Value(slotState(1, 5, 10, 100)), State::slotPath(1));
        platform->remoteSet("Qornval21", hxd::Save::serialize(Value(slotState(1, c.level, c.xp, c.playTime))).utf8());
        bool done = false;
        CloudSave::syncWithCloud([&] { done = true; });
        CloudSave::syncWithCloud([&] { done = true; });  // the first sync ran inside init's answer
        EXPECT_TRUE(done);
        EXPECT_FALSE(CloudSave::isSyncInProgress());
        Ref<State> slot = CloudSave::load(1);
        EXPECT_EQ(slot->playTime == c.playTime && slot->level->level == c.level, c.cloudWins || c.playTime == 100)
            << c.level << " " << c.xp << " " << c.playTime;
        Ref<State> file = State::load(Value(), "Qornval21").as<State>();
        EXPECT_EQ(file->playTime, c.cloudWins ? c.playTime : 100.0);
    }
}

TEST_F(StateTest, CloudValuesAreCheckedBeforeUse) {
    hxd::Save::save(Value(slotState(0, 5, 10, 100)), State::slotPath(0));
    hxd::Save::save(Value(slotState(1, 5, 10, 100)), State::slotPath(1));
    // Damaged text, another record, a copy of another slot, a copy without a level, an unknown
    // slot, a foreign key: none changes a slot, and the synchronisation ends.
    platform->remoteSet("Qornval20", "cy5:Statey4:lifey3:abc");
    platform->remoteSet("Qornval21", hxd::Save::serialize(Value(slotState(2, 9, 99, 999))).utf8());
    platform->remoteSet("Qornval22", "oy5:leveli3g");
    Ref<State> noLevel = slotState(3, 1, 0, 999);
    noLevel->level.reset();
    platform->remoteSet("Qornval23", hxd::Save::serialize(Value(noLevel)).utf8());
    platform->remoteSet("Qornval27", hxd::Save::serialize(Value(slotState(7, 9, 9, 999))).utf8());
    platform->remoteSet("InputData0", "garbage");
    platform->remoteSet("other", "");
    hxd::Save::save(Value(slotState(3, 5, 10, 100)), State::slotPath(3));
    int calls = 0;
    CloudSave::init();
    CloudSave::syncWithCloud([&] { calls++; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CloudSave::countLoaded, 7);
    for (int n = 0; n < 4; n++) {
        if (n == 2) continue;
        EXPECT_EQ(CloudSave::load(n)->playTime, 100.0) << n;
    }
    EXPECT_FALSE(std::filesystem::exists(slotFile(7)));
    EXPECT_FALSE(std::filesystem::exists(slotFile(2)));
}

TEST_F(StateTest, OnlyInputDataKeysEndTheSyncAtOnce) {
    platform->remoteSet("InputData3", "x");
    CloudSave::init();
    int calls = 0;
    CloudSave::syncWithCloud([&] { calls++; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(CloudSave::syncInProgress);
}

TEST_F(StateTest, SaveRepairTool) {
    SaveTools::mergeState(State::get(Step::Village));
    EXPECT_EQ(SaveTools::save->saveIndex, 0);
    SaveTools::save = nullptr;

    Ref<State> mine = slotState(1, 7, 3, 500);
    mine->inventory = {{"Sword", 4}};
    mine->gold = 77;
    hxd::Save::save(Value(mine), State::slotPath(1));
    SaveTools::loadSave(1);
    ASSERT_TRUE(SaveTools::hasSaveLoaded());
    EXPECT_EQ(traces[0], "SaveTools::Current Save Loaded 1");
    SaveTools::moveHeroPosition(1, 0, 0);
    SaveTools::mergeState(State::get(Step::Village));
    EXPECT_EQ(SaveTools::save->currentLevel, String("FirstVillage"));
    EXPECT_EQ(SaveTools::save->gold, 77);
    EXPECT_EQ(SaveTools::save->inventory[0].qty, 4);
    EXPECT_TRUE(SaveTools::inventoryContains("VillageKey"));
    SaveTools::commit();
    EXPECT_EQ(State::load(Value(), "Qornval21").as<State>()->currentLevel, String("FirstVillage"));

    // An empty slot goes back to its own file, never to "Qornval2null".
    SaveTools::loadSave(2);
    EXPECT_EQ(traces[traces.size() - 4], "SaveTools::Current Save Loaded null");
    SaveTools::commit();
    EXPECT_TRUE(std::filesystem::exists(slotFile(2)));
}

}  // namespace state_cloud_test
