// The progress record: defaults and repairs, the save text round trip, hostile files.
#include <fstream>

#include "state_fixture.h"
#include "rt/Log.h"

namespace state_record_test {

using rt::Ref;
using rt::String;
using rt::Value;

namespace {

// A state with every field set to a value other than its default.
Ref<State> fullState() {
    Ref<State> s = rt::create<State>();
    s->saveIndex = 2;
    s->currentLevel = "Capital";
    s->currentTime = 0;
    s->startAnchor = "gate é";
    s->mainHero = "Deza";
    s->heroX = 12.25;
    s->heroY = -3.5;
    // In a double this sum is 0.30000000000000004, not 0.3, so the save text needs 17 significant
    // digits to carry it exactly.
    s->heroZ = 0.1 + 0.2;
    s->heroDir = 4;
    s->heroFlags = 1 | 4 | 16;
    s->life = 42;
    s->playerCharNames->set("Deza", "Dé 名");
    s->doneRtc->set("MagiMachines_pre", true);
    s->inventory = {{"Sword", 1}, {"Star", 12}};
    // The two empty slots in the middle put Armor at index 3, so the round trip has to keep
    // positions as well as values.
    s->equip = {"Sword", String(), String(), "Armor"};
    s->addTeam("Vadid");
    (*s->teamPersist)["Vadid"].unlock = 2;
    s->pendingRtc = {"Glitch_enter"};
    s->gold = 1234;
    s->level = HeroLevel{11, 12, 7, 80, 33};
    s->currentAlly = 1;
    s->globalFlags->set("saveTuto", true);
    // One whole number and one fraction: the reader has to give each back with its own number
    // type, which the round trip test asks of this flag.
    s->globalFlags->set("count", 3);
    s->globalFlags->set("ratio", 0.5);
    auto lr = s->getLevel("Forest");
    lr->flags->set("firstTime", true);
    lr->flags->set("tournaStart", 0);
    lr->actives->set(7, true);
    lr->check = {3, 44};
    lr->deathCount = 2;
    lr->minLife = 5;
    s->tacticsTroups = Troops{1, 2, 3, 4, 5, 6, 7, 8};
    SylvesRecord sy;
    sy.danger = true;
    sy.dr = Ref<rt::IntMap>(new rt::IntMap());
    sy.dr->set(3, 1027);
    sy.killed = {1, 9};
    sy.mush = true;
    s->sylves = sy;
    s->sylvesTime = 2;
    s->playTime = 3600.123456789;
    s->gameMode = 2;
    // Text that itself looks like a save. It has to come back as a plain string and not be read as
    // part of the record around it.
    s->prevSave = "cy5:Stateg";
    s->menu = 3;
    s->sfLostRounds = 4;
    s->cards = {"bear", "rat"};
    s->ach = {{5, "trim", false}, {0, "lvl", true}};
    s->times = {{12.5, 3.25, 600.5, "Forest", 1}};
    s->lockedTime = 17.75;
    return s;
}

}  // namespace

TEST_F(StateTest, BlankStateHasTheDefaults) {
    Ref<State> s = rt::create<State>();
    // Unset is not slot 0: the save text below writes this field as null.
    EXPECT_FALSE(s->saveIndex);
    EXPECT_TRUE(s->currentLevel.isNull());
    EXPECT_EQ(s->currentTime, 1);
    EXPECT_EQ(s->heroDir, 9);
    EXPECT_EQ(s->heroFlags, 0);
    ASSERT_TRUE(s->level);
    EXPECT_EQ(s->level->level, 1);
    EXPECT_EQ(s->level->life, 30);
    EXPECT_EQ(s->life, 30);
    EXPECT_EQ(s->gameMode, 1);
    EXPECT_EQ(s->playerCharNames->size(), 0u);
    EXPECT_EQ(s->globalFlags->size(), 0u);
    EXPECT_TRUE(s->teamPersist && s->teamPersist->empty());
    EXPECT_EQ(s->tacticsTroups->Fame, 0);
    // The text is in Haxe's serialized form: c opens a class instance, y5:State is a string of 5
    // characters, n is null and i1 the integer 1. So y9:saveIndexn reads as the field saveIndex
    // holding null. The check also pins the order of the first three fields.
    EXPECT_TRUE(text(s).startsWith("cy5:Statey9:saveIndexny12:currentLevelny11:currentTimei1"));
}

// Saves the full state, loads it and compares the two by their save texts. Save::save returns
// whether it wrote, so its result also shows whether the text differs from what the slot holds.
TEST_F(StateTest, EveryFieldSurvivesSaveLoadAndResave) {
    Ref<State> s = fullState();
    ASSERT_TRUE(hxd::Save::save(Value(s), State::slotPath(2)));
    EXPECT_FALSE(hxd::Save::save(Value(s), State::slotPath(2)));  // unchanged: not rewritten
    // The slot's name ends in its number, here 2. The default passed is null, so a load that fails
    // stops the test at the next line.
    Ref<State> back = State::load(Value(), "Qornval22").as<State>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->level->xp, 33);
    EXPECT_EQ(back->getName("Deza"), String("Dé 名"));
    EXPECT_TRUE(back->globalFlags->get("count").isInt());
    // Zero is the edge case: Haxe's form has a letter of its own for it, z, and it must still come
    // back as an integer.
    EXPECT_TRUE(back->getLevel("Forest")->flags->get("tournaStart").isInt());
    // Comparing whole texts covers the fields that the single checks above leave out.
    EXPECT_EQ(text(back).utf8(), text(s).utf8());
    EXPECT_FALSE(hxd::Save::save(Value(back), State::slotPath(2)));
    EXPECT_FALSE(std::filesystem::exists(slotFile(2) + ".tmp"));
}

// Each row builds a blank state with a level and a hero position, sets at most one flag, runs init
// and looks at where the hero then resumes. A null flag means none is set; a null anchor means it
// must stay empty.
TEST_F(StateTest, InitRepairsLoadedStates) {
    struct Case {
        const char* level;
        double heroX;
        const char* flagLevel;
        const char* flag;
        const char* wantLevel;
        const char* wantAnchor;
    };
    // The BigThing rows show the two conditions that matter: at x 12 the hero stays, at x 5 he is
    // moved to WorldMap, and at x 5 with the start flag he stays again. The PFinalBoss rows depend
    // on a flag kept in another level's record, ZFinalBoss, hence the separate flagLevel column.
    const Case cases[] = {
        {"RebossDD", 3, nullptr, nullptr, "Capital", "exitDD"},
        {"BigThing", 12, nullptr, nullptr, "BigThing", nullptr},
        {"BigThing", 5, nullptr, nullptr, "WorldMap", "laboExit"},
        {"BigThing", 5, "BigThing", "start", "BigThing", nullptr},
        {"Shooter", 5, "Shooter", "reboss", "Windvalley", "shootEnd"},
        {"PFinalBoss", 5, "ZFinalBoss", "fightBoss", "Glitch", "start"},
        {"PFinalBoss", 5, nullptr, nullptr, "PFinalBoss", nullptr},
    };
    for (auto& c : cases) {
        Ref<State> s = rt::create<State>();
        s->currentLevel = c.level;
        s->heroX = c.heroX;
        // Emptied first, so an anchor found afterwards was put there by init.
        s->startAnchor = String();
        if (c.flag) s->getLevel(c.flagLevel)->flags->set(c.flag, true);
        s->init();
        EXPECT_EQ(s->currentLevel, String(c.wantLevel)) << c.level;
        EXPECT_EQ(s->startAnchor, c.wantAnchor ? String(c.wantAnchor) : String()) << c.level;
    }
    // With this flag set in the level the hero stands in, init also fills the team, which starts
    // empty here, to three members in a set order.
    Ref<State> g = rt::create<State>();
    g->currentLevel = "ZFinalBoss";
    g->getLevel("ZFinalBoss")->flags->set("fightBoss", true);
    g->init();
    ASSERT_EQ(g->team.size(), 3u);
    EXPECT_EQ(g->team[1].k, String("Rariza"));

    // 192 is 128 | 64, and neither bit may outlast init. The life of 0 lies just below the allowed
    // range, so it becomes the 30 of a level 1 hero.
    Ref<State> p = rt::create<State>();
    p->heroFlags = 192;
    p->life = 0;
    p->init();
    EXPECT_EQ(p->heroFlags, 0);
    ASSERT_EQ(p->inventory.size(), 2u);
    EXPECT_EQ(p->inventory[0].kind, String("RedPotion"));
    EXPECT_EQ(p->inventory[1].kind, String("GreenPotion"));
    EXPECT_EQ(p->life, 30);
}

// A slot holds at most what play makes of the hero: a life outside 1 to his level's is told and
// taken as full (the life a saved game resumes with), gold outside 0 to the HUD's 9,999 as its
// nearest end; what is in range is kept, untold.
TEST_F(StateTest, InitBoundsWhatASlotHoldsAsPlayDoes) {
    // The last column is the whole of what init prints to stderr, so an empty string asserts
    // silence.
    struct Row {
        int32_t life, gold;
        int32_t wantLife, wantGold;
        const char* said;
    };
    // Life and gold are judged separately: a row that breaks one keeps the other as it was. When
    // both are out of range the life is told first. The last two rows stand on the limits 9999, 30
    // and 0, which belong to the range.
    const Row rows[] = {
        {-5, 40, 30, 40, "Slot 1: the hero's life -5 is outside 1 to 30, taken as 30\n"},
        {31, 40, 30, 40, "Slot 1: the hero's life 31 is outside 1 to 30, taken as 30\n"},
        {12, -3, 12, 0, "Slot 1: gold -3 is outside 0 to 9999, taken as 0\n"},
        {INT32_MIN, INT32_MAX, 30, 9999,
         "Slot 1: the hero's life -2147483648 is outside 1 to 30, taken as 30\nSlot 1: gold 2147483647 is outside 0 to 9999, "
         "taken as 9999\n"},
        {12, 9999, 12, 9999, ""},
        {30, 0, 30, 0, ""},
    };
    for (auto& r : rows) {
        Ref<State> s = rt::create<State>();
        s->saveIndex = 1;
        s->life = r.life;
        s->gold = r.gold;
        // Capturing starts right before init, so the text compared is what init alone prints.
        testing::internal::CaptureStderr();
        s->init();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said) << r.life << " " << r.gold;
        EXPECT_EQ(s->life, r.wantLife) << r.life;
        EXPECT_EQ(s->gold, r.wantGold) << r.gold;
    }
    // Every chapter's ready-made state is one that play makes: nothing of it is told.
    for (int i = 0; i <= int(Step::End); i++) {
        Ref<State> s = State::get(Step(i));
        testing::internal::CaptureStderr();
        s->init();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << rt::toValue(Step(i)).toString().utf8();
    }
}

TEST_F(StateTest, RecordOperations) {
    Ref<State> s = rt::create<State>();
    // The result tells whether the member was added; a duplicate is refused and the team stays at
    // one.
    EXPECT_TRUE(s->addTeam("Deza"));
    EXPECT_FALSE(s->addTeam("Deza"));
    EXPECT_EQ(s->team.size(), 1u);
    EXPECT_FALSE(s->removeTeam("Nobody"));
    s->team[0].life = 3;
    s->life = 2;
    // The hero goes back to his level's full life, while a team member's life is set to -1 and not
    // to a number of points.
    s->heal();
    EXPECT_EQ(s->life, 30);
    EXPECT_EQ(s->team[0].life, -1);
    // Set before the first getLevel, because a record made on demand takes its minLevel from the
    // hero's level at that moment. Its minLife starts at 10000, far above the hero's 30.
    s->level->level = 4;
    auto r = s->getLevel("Never");
    EXPECT_EQ(r->minLife, 10000);
    EXPECT_EQ(r->minLevel, 4);
    // An id without a character row comes back with a question mark in front. The last of these
    // three gives the row's name because the player has chosen none; a name in playerCharNames, as
    // in fullState, comes first.
    EXPECT_EQ(s->getName("Unknown"), String("?Unknown"));
    EXPECT_EQ(s->getName("Nameless"), String("???"));
    EXPECT_EQ(s->getName("Deza"), String("DezaName"));
    s->equip = {"Sword"};
    EXPECT_TRUE(s->getEquip(0).isObject());
    // Index 1 is just past the one item and -1 lies before it; both give null and not a read
    // outside the list.
    EXPECT_TRUE(s->getEquip(1).isNull());
    EXPECT_TRUE(s->getEquip(-1).isNull());
    EXPECT_NE(s->toString().indexOf("gold : 0"), -1);
}

TEST_F(StateTest, EarlierCopiesDoNotNest) {
    Ref<State> s = fullState();
    // Length of the carried copy after the first round. Later rounds must match it, since a copy
    // inside a copy would make it grow each time.
    size_t first = 0;
    for (int round = 0; round < 6; round++) {
        // Load, start a game with it (init), save it: the copy it carries never holds another copy.
        ASSERT_TRUE(hxd::Save::save(Value(s), State::slotPath(2)) || round > 0);
        s = State::load(Value(), "Qornval22").as<State>();
        ASSERT_TRUE(s);
        s->init();
        // Both searches land on the same place only if the first prevSave in the copy is followed
        // directly by n, null. A nested copy would put a string there instead.
        EXPECT_EQ(s->prevSave.indexOf("prevSave"), s->prevSave.indexOf("prevSaven"));
        if (round == 0) first = size_t(s->prevSave.length());
        EXPECT_EQ(size_t(s->prevSave.length()), first);
    }
}

TEST_F(StateTest, HostileSaveFilesGiveTheDefault) {
    const char* texts[] = {
        "",
        "garbage",
        "cy5:State",                                          // cut short
        "cy4:Gamey4:lifei3g",                                 // a class the save may not hold
        "cy5:Statey4:lifey3:abcg",                            // a text where a number goes
        "cy5:Statey5:levely3:abcg",                           // a level that is no record
        "cy5:Statey5:leveloy2:xpy1:xgg",                      // a level field of the wrong kind
        "cy5:Statey9:inventoryaoy4:kindi3gg",                 // an item kind that is no text
        "cy5:Statey9:inventoryanhg",                          // a null item
        "cy5:Statey6:nofieldi1g",                             // a field the record lacks
        "cy5:Statey15:playerCharNamesby1:ai1hg",              // a name that is no text
        "cy5:Statey11:globalFlagsbwy10:EntityFlagy4:FBox:0hg", // an enumeration the save may not hold
        "cy5:Statey5:equipu999999999g",                       // a huge run of nulls
        "cy5:Statey4:lifey99999999999:x",                     // a huge string length
    };
    // The text is written straight to the slot's file, past Save::save, and each round has a fresh
    // default that load must hand back.
    for (const char* t : texts) {
        std::ofstream(slotFile(1), std::ios::binary) << t;
        Ref<State> def = rt::create<State>();
        Value got = State::load(Value(def), "Qornval21");
        EXPECT_TRUE(got.same(Value(def))) << t;
    }
    // Deep nesting ends in the default too.
    std::string deep = "cy5:Statey11:globalFlagsby1:a";
    // In Haxe's form b opens a string map, y1:a is its first key and each further a opens an
    // array. This makes 100,000 arrays, one inside another and none closed, which a reader without
    // a depth limit would follow by recursion until the stack runs out.
    for (int i = 0; i < 100000; i++) deep += "a";
    std::ofstream(slotFile(1), std::ios::binary) << deep;
    Ref<State> def = rt::create<State>();
    EXPECT_TRUE(State::load(Value(def), "Qornval21").same(Value(def)));
}

TEST_F(StateTest, SavingASlotWritesFileCloudAndPlayTime) {
    Ref<State> s = rt::create<State>();
    s->saveIndex = 1;
    s->playTime = 99;
    State::saveGame(s);
    EXPECT_TRUE(std::filesystem::exists(slotFile(1)));
    EXPECT_TRUE(platform->kvsData("Qornval21").has_value());
    EXPECT_EQ(GameProps::Props->get("mainTimePlayed").asNumber(), 99.0);
    ASSERT_TRUE(std::filesystem::exists(docs() + "/props.sav"));
    // The same play time again: the settings file is not written.
    std::filesystem::remove(docs() + "/props.sav");
    // The file was removed just before, so finding it again would mean the settings had been
    // written.
    State::saveGame(s);
    EXPECT_FALSE(std::filesystem::exists(docs() + "/props.sav"));

    // A state without a slot number is written nowhere.
    Ref<State> stray = rt::create<State>();
    // Counting cloud writes catches one under any name; the two checks after it look for the name
    // that joining a null slot number would give.
    int writes = platform->kvsWrites;
    State::saveGame(stray);
    EXPECT_EQ(platform->kvsWrites, writes);
    EXPECT_FALSE(std::filesystem::exists(docs() + "/Qornval2null.sav"));
    EXPECT_FALSE(platform->kvsData("Qornval2null").has_value());
}

// A slot the disk refuses is told at each save (each one is progress the slot does not keep);
// the settings once, until they are written again.
TEST_F(StateTest, ARefusedSlotIsToldAtEachSaveTheSettingsOnce) {
    // Static, because the handler below captures nothing and can still reach it. It is cleared
    // since it outlives a run when the test is repeated in one process.
    static std::vector<std::string> lines;
    lines.clear();
    auto seen = rt::log::warningSeen;
    rt::log::warningSeen = [](const std::string& line) { lines.push_back(line); };
    // A directory in the file's place makes the write fail whatever rights the test runs with.
    std::filesystem::create_directory(slotFile(1));
    std::filesystem::create_directory(docs() + "/props.sav");
    Ref<State> s = rt::create<State>();
    s->saveIndex = 1;
    for (int i = 0; i < 3; i++) {
        // The play time changes each round, so both the slot and the settings have something new
        // to write; unchanged ones would be skipped without an attempt.
        s->playTime = 10 + i;
        EXPECT_FALSE(State::saveGame(s));
        GameProps::Props->set("sfxVolume", i);
        GameProps::save();
    }
    // Put back before the checks, so later tests do not report into this list.
    rt::log::warningSeen = seen;
    int slot = 0, settings = 0;
    for (auto& l : lines) {
        // Each comparison adds 0 or 1. The slot's line must match whole, the settings' line only
        // from its start, as rfind with position 0 looks nowhere else.
        slot += l == "Can't save slot 1 (" + slotFile(1) + "): Is a directory; the slot keeps its last save";
        settings += l.rfind("Settings kept in memory only: Can't write " + docs() + "/props.sav: ", 0) == 0;
    }
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(settings, 1);
    // Three slot lines and one for the settings make four, so no other warning came.
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(StateTest, ChecksummedFiles) {
    Ref<rt::Anon> v(new rt::Anon());
    v->set("a", 1);
    String name = String(docs() + "/crc");
    hxd::Save::save(Value(v), name, true);
    EXPECT_TRUE(hxd::Save::load(Value(), name, true).as<rt::Anon>());
    std::string body = *hxd::Save::readFile(docs() + "/crc.sav");
    // The file ends in # and 32 characters of checksum, which puts the # 33 places from the end.
    EXPECT_EQ(body[body.size() - 33], '#');
    std::string damaged = body;
    // One character of the content changes while the checksum stays, so the two no longer agree
    // and load gives the null default.
    damaged[2] = 'z';
    std::ofstream(docs() + "/crc.sav", std::ios::binary) << damaged;
    EXPECT_TRUE(hxd::Save::load(Value(), name, true).isNull());
    // Five characters cannot hold the 33 of the tail; load must notice this before it looks for
    // the #.
    std::ofstream(docs() + "/crc.sav", std::ios::binary) << "short";
    EXPECT_TRUE(hxd::Save::load(Value(), name, true).isNull());
    // The standard's own test value for abc, in 40 lower-case hex digits.
    EXPECT_EQ(hxd::Save::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace state_record_test
