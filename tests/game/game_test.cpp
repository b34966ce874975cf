// The game object headless: start of a game, level changes (start points, unstick, heal and save,
// music, failures), the frame update with its sub-steps, statistics, zoom, saving, restarts, and
// the application-state events.
#include <gtest/gtest.h>

#include "failure.h"
#include "game_fixture.h"

#include <cmath>
#include <filesystem>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/p/Hero.h"
#include "ent/z/Hero.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/WaitEvent.h"
#include "h2d/Graphics.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h3d/Engine.h"
#include "hxd/Event.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "game/Input.h"
#include "logic/DDR.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "map/ZLevel2d.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "mobile/TestBackend.h"
#include "rt/MainLoop.h"
#include "ui/UI.h"

namespace game_test {

using gametest::GameTest;
using test::failure;

// A stand-in entity that counts its updates and the steps it was given.
class Counter : public ent::Entity {
public:
    std::vector<double> steps;
    rt::Callback<void()> onUpdate;
    void update(double dt) override {
        steps.push_back(dt);
        if (onUpdate) onUpdate();
    }
};

rt::Ref<Counter> counter(double x = 1, double y = 1) {
    return rt::create<Counter>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
}

TEST(GameRules, SubStepsAreTheLeastCountKeepingEachStepSmall) {
    struct Row {
        double b;
        int n;
    };
    for (Row r : {Row{1, 1}, Row{2, 1}, Row{2.01, 2}, Row{3.5, 2}, Row{4.8, 3}, Row{6, 4}, Row{50.0 / 7, 5}, Row{10, 8}})
        EXPECT_EQ(Game::subSteps(r.b), r.n) << r.b;
}

TEST(GameRules, LevelClassByKindAndEra) {
    struct Row {
        int kind;
        const char* id;
        int dataTime;
        Game::Era era;
        const char* cls;  // null: none
    };
    Row rows[] = {
        {0, "ZFinalBoss", 0, Game::Past, "map.ZFinalBoss"}, {0, "Forest", 2, Game::Futur, "map.ZLevel3d"},
        {0, "Forest", 3, Game::Past, "map.ZLevel2d"},       {1, "P", 1, Game::Present, "map.PlatformLevel"},
        {1, "P", 2, Game::Futur, "map.Platform3d"},         {2, "WorldMap", 1, Game::Present, "map.PWorldMap"},
        {2, "WorldMap", 2, Game::Futur, "map.WorldMap3d"},  {2, "WorldMap", 3, Game::Past, "map.ZLevel2d"},
        {3, "Shooter", 2, Game::Futur, "map.ShootLevel3d"}, {3, "Shooter", 0, Game::Past, nullptr},
        {4, "Docks", 2, Game::Futur, "map.ZLevel3d"},       {4, "Docks", 1, Game::Present, "map.ZLevel2d"},
    };
    for (auto& r : rows) {
        rt::String c = Game::levelClassName(r.kind, rt::String(r.id), r.dataTime, r.era);
        EXPECT_EQ(c.isNull() ? std::string("none") : c.utf8(), r.cls ? r.cls : "none") << r.kind << " " << r.id;
    }
    EXPECT_EQ(Game::eraOf(std::nullopt), Game::Past);
    EXPECT_EQ(Game::eraOf(3), Game::Past);
}

TEST(GameRules, HealAndSaveRule) {
    struct Row {
        const char* prev;  // null: first level
        int prevKind;
        const char* next;
        int mode;
        const char* anchor;
        bool heals;
    };
    Row rows[] = {
        {"HouseInterior", 0, "Outdoors", 0, nullptr, true},   // leaving an interior
        {"HouseInterior", 0, "Pyramid", 0, nullptr, false},   // ... but not for the pyramid
        {"Outdoors", 0, "HouseInterior", 0, nullptr, true},   // entering an interior
        {"Outdoors", 0, "WorldMap", 2, "boat", false},        // arriving by boat
        {"Outdoors", 0, "WorldMap", 2, "gate", true},
        {"Ship", 3, "WorldMap", 2, nullptr, false},           // not from a shoot-em-up level
        {"Outdoors", 0, "Library", 0, nullptr, true},
        {"Outdoors", 0, "Forest", 0, nullptr, false},
        {"WorldMap", 2, "Glitch", 0, nullptr, false},
        {"WorldMap", 2, "Forest", 0, nullptr, true},
        {nullptr, 0, "HouseInterior", 0, nullptr, false},     // the first level of a game
    };
    for (auto& r : rows) {
        std::optional<int> pk;
        if (r.prev) pk = r.prevKind;
        EXPECT_EQ(Game::healsAndSaves(r.prev ? rt::String(r.prev) : rt::String(), pk, rt::String(r.next), r.mode,
                                      r.anchor ? rt::String(r.anchor) : rt::String()),
                  r.heals)
            << (r.prev ? r.prev : "(none)") << " -> " << r.next;
    }
}

TEST(GameRules, TimeNames) {
    EXPECT_EQ(Game::timeName(3).utf8(), "antik");
    EXPECT_EQ(Game::timeName(std::nullopt).utf8(), "past");
    EXPECT_TRUE(Game::timeName(7).isNull());
    EXPECT_EQ(Game::timeFromString(rt::String("futur")), 2);
    EXPECT_EQ(failure([] { Game::timeFromString(rt::String("x")); }), "Invalid time 'x'");
}

TEST_F(GameTest, NewGameEntersMagiMachinesAtItsAnchor) {
    auto s = State::get(Step::Pre);
    Game& g = startGame(s);
    ASSERT_TRUE(g.started);
    EXPECT_EQ(g.currentLevelId().utf8(), "MagiMachines");
    EXPECT_EQ(g.period(), 3);
    EXPECT_DOUBLE_EQ(g.heroX(), 4.5);
    EXPECT_DOUBLE_EQ(g.heroY(), 5.9);
    EXPECT_EQ(g.heroLife(), g.state->life);
    EXPECT_EQ(g.heroLife(), 30);
    EXPECT_EQ(g.state->heroDir, 9);  // the anchor faces down
    EXPECT_TRUE(g.state->startAnchor.isNull());
    EXPECT_NE(dynamic_cast<ent::z::Hero*>(g.hero.get()), nullptr);
    // Past-era levels clear to their colour made opaque; the first level's transition is at once.
    EXPECT_EQ(h3d::Engine::CURRENT->backgroundColor, int(0xFF336699u));
    EXPECT_EQ(g.env->duration, 0);
    // The table's music for the level before its first cutscene; no script file is no failure.
    ASSERT_TRUE(g.logic->currentSound);
    EXPECT_EQ(g.logic->currentSound->entry->get_path().utf8(), "music/theme/no.ogg");
    EXPECT_TRUE(g.script->path.isNull());
    // The render passes: 3D scene, world scene, HUD, and the touch pad last.
    ASSERT_EQ(g.view->passes.size(), 4u);
    EXPECT_TRUE(g.view->passes[1].is(g.sfx.get()));
    EXPECT_TRUE(g.view->passes[3].is(g.input->s2d.get()));
}

TEST_F(GameTest, StartPointsMiddleAnchorsAndPlatforms) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    // No anchor and no saved position: the middle, 0.5 right and 0.9 lower.
    EXPECT_DOUBLE_EQ(g.heroX(), 6.5);
    EXPECT_DOUBLE_EQ(g.heroY(), 5.9);
    go("PWalls", 0);
    EXPECT_EQ(g.mode, 1);
    EXPECT_NE(dynamic_cast<ent::p::Hero*>(g.hero.get()), nullptr);
    EXPECT_DOUBLE_EQ(g.heroY(), 5.0);  // 1.0 lower on platforms
    go("Outdoors", 0, "gate");
    EXPECT_DOUBLE_EQ(g.heroX(), 8.5);
    EXPECT_DOUBLE_EQ(g.heroY(), 1.9);
    EXPECT_EQ(g.state->heroDir, 6);  // the anchor faces right
    EXPECT_EQ(g.env->duration, 3);
    EXPECT_EQ(failure([&] { go("Outdoors", 0, "roof"); }), "Can't load level Outdoors (past): Missing anchor#roof for Outdoors");
    EXPECT_TRUE(g.levelFailed);  // nothing of it runs any more: the title follows
}

TEST_F(GameTest, SavedPositionInsideAWallIsUnstuck) {
    // Top-down: a spiral search of growing radius around the saved point.
    auto s = stateAt("Walls", 0);
    s->heroX = 3.8;
    s->heroY = 4.5;  // the hero's box (3.5..4.1, 3.95..4.55) reaches into the block's left column
    int calls = 0;
    Game::random = [&calls] { return (calls++ % 7) / 7.0; };
    Game& g = startGame(s);
    ASSERT_TRUE(g.started);
    EXPECT_FALSE(g.level->recal(*g.hero, 0, 0));
    double moved = std::hypot(g.heroX() - 3.8, g.heroY() - 4.5);
    EXPECT_GT(moved, 0);
    // Each try steps at most 0.5 from the saved point and lets the level push the box out, by at
    // most twice that step (more is undone): within 1.5 of the saved point.
    EXPECT_LT(moved, 1.5);
    // Platform: straight up in 0.05 steps; the horizontal wobble within t / 4 only chooses the
    // side a push-out would take, the hero stays in its column.
    s = g.state;
    for (double wobble : {0.5, 0.9, 0.05}) {
        SCOPED_TRACE(wobble);
        s->currentLevel = rt::String("PWalls");
        s->heroX = 4.5;
        s->heroY = 4.9;
        s->startAnchor = rt::String();
        Game::random = [wobble] { return wobble; };  // 0.5: none
        g.changeLevel();
        // The platform hero of the past is two tiles tall: between the block (rows 3 and 4) and
        // the ceiling (row 0) it finds no free place straight above within two tiles, and stays.
        EXPECT_DOUBLE_EQ(g.heroX(), 4.5);
        EXPECT_DOUBLE_EQ(g.heroY(), 4.9);
    }
    // Nothing free within two tiles (inside the left wall): the hero stays where it was saved.
    s->heroX = 0.5;
    s->heroY = 4.9;
    g.changeLevel();
    EXPECT_DOUBLE_EQ(g.heroX(), 0.5);
    EXPECT_DOUBLE_EQ(g.heroY(), 4.9);
}

TEST_F(GameTest, HealAndSaveWritesTheSlotOnlyWhenTheRuleSaysSo) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    ASSERT_FALSE(std::filesystem::exists(slotFile(0)));  // the first level does not save
    go("Pyramid", 0);
    EXPECT_FALSE(std::filesystem::exists(slotFile(0)));
    go("HouseInterior", 0);
    EXPECT_TRUE(std::filesystem::exists(slotFile(0)));
    std::filesystem::remove(slotFile(0));
    g.state->life = 3;
    go("Outdoors", 0);
    EXPECT_TRUE(std::filesystem::exists(slotFile(0)));
    EXPECT_EQ(g.heroLife(), g.state->get_maxLife());
    // Arriving at the world map by boat heals but does not save.
    std::filesystem::remove(slotFile(0));
    g.state->life = 3;
    go("WorldMap", 0, "boat");
    EXPECT_FALSE(std::filesystem::exists(slotFile(0)));
    EXPECT_EQ(g.heroLife(), g.state->get_maxLife());
}

TEST_F(GameTest, MusicTable) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    struct Row {
        const char* level;
        int time;
        const char* flag;  // set before asking, or null
        const char* music; // null: none
    };
    Row rows[] = {
        {"MagiMachines", 3, nullptr, "music/theme/no.ogg"},
        {"MagiMachines", 0, nullptr, "music/magi.ogg"},
        {"CapitalRunner", 1, nullptr, "music/theme/no.ogg"},
        {"CenterIsland", 0, nullptr, "music/theme/no.ogg"},
        {"CenterIsland", 0, "arrival", "music/center.ogg"},
        {"Forest", 0, nullptr, "music/theme/no.ogg"},
        {"Forest", 0, "firstTime", "music/center.ogg"},
        {"GhostForest", 0, nullptr, "music/wind.ogg"},
        {"GhostForest", 2, nullptr, "music/haunted_future.ogg"},
        {"Harbor", 0, nullptr, "music/happy forest.ogg"},
        {"WorldMap", 3, nullptr, "music/antiquity-worldmap.ogg"},
        {"Capital", 1, nullptr, "music/happy forest.ogg"},
        {"Capital", 0, "CapitalInterior.childJob", "music/theme/cardgame.ogg"},
        {"PirateHideout", 1, "vadidHelp", "music/center.ogg"},
    };
    for (auto& r : rows) {
        g.state->levelData = OrderedDict<rt::Ref<LevelRecord>>();  // no flag of any level
        if (r.flag) g.logic->setFlag(rt::String(r.flag));
        g.state->currentTime = r.time;
        rt::Ref<rt::Anon> e(new rt::Anon());
        e->set(rt::String("id"), rt::Value(rt::String(r.level)));
        e->set(rt::String("music"), rt::Value(rt::String(std::string(r.level) == "MagiMachines" ? "music/magi.wav" : "music/center.mp3")));
        rt::String m = g.levelMusic(rt::Value(e));
        EXPECT_EQ(m.utf8(), r.music) << r.level << " " << r.time;
    }
    // The playing music of the final boss's intro.
    g.state->doneRtc = rt::create<rt::StringMap>();
    // Cutscenes are kept per level: the key is the current level's id and the name.
    g.state->doneRtc->set(cdb::member(g.level->entry, "id").asString() + rt::String("_enterGhost"), rt::Value(true));
    g.state->currentTime = 0;
    rt::Ref<rt::Anon> e(new rt::Anon());
    e->set(rt::String("id"), rt::Value(rt::String("GhostForest")));
    e->set(rt::String("music"), rt::Value());
    EXPECT_TRUE(g.levelMusic(rt::Value(e)).isNull());
}

TEST_F(GameTest, LevelMusicOnlyWhileSavingIsOn) {
    Game& g = startGame(State::get(Step::Pre));
    auto playing = g.logic->currentSound;
    ASSERT_TRUE(playing);
    // Saving off: the level change leaves the music alone, even for a level without music.
    g.canSave = false;
    go("HouseInterior", 0);
    EXPECT_EQ(g.logic->currentSound, playing);
    // Saving on: a level without music stops it.
    g.canSave = true;
    go("Outdoors", 0);
    EXPECT_FALSE(g.logic->currentSound);
    EXPECT_FALSE(g.logic->currentMusic);
}

TEST_F(GameTest, LevelScriptPath) {
    Game& g = startGame(stateAt("Library", 0));
    EXPECT_EQ(g.script->path.utf8(), "extra/script/past/Library.js");
    // The script ran: its top level, then "init"; its waiting function is bound.
    EXPECT_EQ(g.logic->getFlag(rt::String("libraryRead")).toInt(), 3);
    EXPECT_TRUE(g.script->hasMethod(rt::String("chat")));
    EXPECT_EQ(g.script->name.utf8(), "Library");
    go("Outdoors", 0);
    EXPECT_TRUE(g.script->path.isNull());
    EXPECT_FALSE(g.script->hasMethod(rt::String("chat")));
}

TEST_F(GameTest, FailedLookUpsLeaveTheLevelWhereItWas) {
    Game& g = startGame(stateAt("Outdoors", 0));
    auto keep = counter();
    rt::Ref<map::Level> before = g.level;
    struct Row {
        const char* level;
        int time;
        const char* error;
    };
    Row rows[] = {
        {"Nowhere", 0, "Missing level Nowhere"},
        {"Outdoors", 3, "Outdoors.antik does not exists"},
        {"Ship", 0, "No level class for Ship of kind 3 in past"},
    };
    for (auto& r : rows) {
        EXPECT_EQ(failure([&] { go(r.level, r.time); }), r.error);
        EXPECT_EQ(g.level, before);
        EXPECT_FALSE(g.level->disposed);
        EXPECT_EQ(g.entities.size(), 2u);  // the hero and the counter are still there
    }
    // The game goes on: a frame runs.
    frame();
    EXPECT_EQ(keep->steps.size(), 1u);
    // A top-down level of the futur period is built as a 3D level.
    go("Castle", 2);
    ASSERT_TRUE(g.level);
    EXPECT_EQ(g.level->getClass()->name().utf8(), "map.ZLevel3d");
}

TEST_F(GameTest, SylvesKeepsTheTimeItWasEnteredFrom) {
    Game& g = startGame(stateAt("Outdoors", 0));
    go("Sylves", 0);
    EXPECT_EQ(g.period(), 1);
    EXPECT_EQ(g.state->sylvesTime, 0);
    EXPECT_TRUE(g.hasFlag(rt::String("fromAnotherTime")));
    // Back to the world map in the time it was left from.
    go("WorldMap", 1);
    EXPECT_EQ(g.period(), 0);
    EXPECT_EQ(g.currentLevelId().utf8(), "WorldMap");
}

TEST_F(GameTest, UpdateOrderSpeedAndSubSteps) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    auto c = counter();
    std::vector<double> queue;
    g.event->add([&queue](double b) { queue.push_back(b); });
    g.speed = 2;
    frame(1);
    EXPECT_EQ(queue.back(), 2);
    ASSERT_EQ(c->steps.size(), 1u);
    EXPECT_EQ(c->steps[0], 2);
    c->steps.clear();
    frame(2);
    EXPECT_EQ(queue.back(), 4);
    ASSERT_EQ(c->steps.size(), 3u);
    EXPECT_DOUBLE_EQ(c->steps[0], 4.0 / 3);
    // An entity made during sub-step 1 after its creator is updated in that pass and the next ones.
    g.speed = 1;
    c->steps.clear();
    rt::Ref<Counter> child;
    c->onUpdate = [&] {
        if (!child) child = counter();
    };
    frame(4.0);  // 3 sub-steps
    ASSERT_TRUE(child);
    EXPECT_EQ(child->steps.size(), 3u);
    // Frozen entities get 0.
    c->sprite->freezeFactor = 0;
    c->steps.clear();
    frame(1);
    EXPECT_EQ(c->steps[0], 0);
    // Paused: no queue, no entities, scene time stands still.
    size_t n = queue.size();
    g.ui->togglePause();  // opens the pause menu
    frame(1);
    EXPECT_EQ(queue.size(), n);
    EXPECT_EQ(hxd::Timer::tmod, 0);
    g.ui->togglePause();
    // Entities locked in a 2D level: the queue runs, the entities do not, tmod is 0.
    g.ui->lockEntities = true;
    c->steps.clear();
    frame(1);
    EXPECT_EQ(queue.size(), n + 1);
    EXPECT_TRUE(c->steps.empty());
    EXPECT_EQ(hxd::Timer::tmod, 0);
}

TEST_F(GameTest, PlayStatistics) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    // Standing still for 25 seconds adds at most 20.
    double before = g.state->playTime;
    frame(1);  // the first frame sees the hero move from (0, 0): active
    for (int i = 0; i < 25 * 60; i++) frame(1);
    EXPECT_NEAR(g.state->playTime - before, 20.0, 0.05);
    // The level group names the time record.
    ASSERT_FALSE(g.state->times.empty());
    EXPECT_EQ(g.state->times.back().l.utf8(), "House");
    EXPECT_GT(g.state->times.back().fpsMin, 0);
    EXPECT_NEAR(g.state->times.back().fpsMin, 60, 1e-9);
    // A frame the clock did not measure (calc_tmod 0) adds no rate figure: no infinity kept.
    g.keys->pressed.confirm = true;
    hxd::Timer::tmod = 1;
    hxd::Timer::deltaT = 1.0 / 60;
    hxd::Timer::calc_tmod = 0;
    double fps = g.state->times.back().fpsTime;
    g.update(1);
    EXPECT_EQ(g.state->times.back().fpsTime, fps);
    EXPECT_TRUE(std::isfinite(g.state->times.back().fpsMin));
}

TEST_F(GameTest, ZoomAndResize) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    Game::screenOverride = std::make_pair(2436, 1125);
    EXPECT_EQ(g.getZoom(false), 9);
    g.onResize();
    EXPECT_EQ(g.pixelScale, 9);
    // The screen is widened to a multiple of both zooms (world 9, HUD 6): 2448 x 1134.
    EXPECT_EQ(g.sfx->width, 272);
    EXPECT_EQ(g.sfx->height, 126);
    EXPECT_EQ(g.ui->zoom, 6);
    EXPECT_EQ(g.ui->width, 408);
    EXPECT_EQ(g.ui->height, 189);
    EXPECT_EQ(g.getZoom(true), 6);  // tactics: 180 pixels high
    go("CapitalRunner", 1);
    EXPECT_EQ(g.getZoom(false), 7);  // 320 pixels wide at least
    go("WorldMap", 0);
    EXPECT_EQ(g.getZoom(false), 5);  // 192 high
    Game::screenOverride = std::make_pair(100, 100);
    go("HouseInterior", 0);
    EXPECT_EQ(g.getZoom(false), 0);  // too narrow to move up to 1
}

TEST_F(GameTest, SaveRoundsThePositionAndChainsPrevSave) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.hero->sprite->x = -2.3;
    g.hero->sprite->y = 5.99;
    g.hero->sprite->set_z(0.125);
    g.state->life = 1;
    g.state->heroFlags = 64 | 128 | 1;
    g.save();
    EXPECT_EQ(g.state->heroX, -2.25);
    EXPECT_EQ(g.state->heroY, 5.75);
    EXPECT_EQ(g.state->heroZ, 0.25);
    EXPECT_EQ(g.state->life, g.state->get_maxLife());
    EXPECT_EQ(g.state->heroFlags, 1);
    ASSERT_TRUE(std::filesystem::exists(slotFile(0)));
    // The first save's own serialization is the one kept; it carries the game's start as prevSave.
    ASSERT_EQ(g.prevStates.size(), 1u);
    rt::String madeByFirst = g.prevStates.front();
    EXPECT_FALSE(g.state->prevSave.isNull());
    g.hero->sprite->x = 3;
    g.save(true);
    EXPECT_EQ(g.state->prevSave.utf8(), madeByFirst.utf8());
    EXPECT_EQ(g.prevStates.size(), 1u);
    // Saving is off: nothing changes.
    g.canSave = false;
    g.hero->sprite->x = 7;
    g.save();
    EXPECT_EQ(g.state->heroX, 3);
}

TEST_F(GameTest, SaveRefillsLifeAndShowsTheIcon) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    size_t hudChildren = g.ui->s2d->children.size();
    auto before = g.ui->s2d->children;
    g.heroApi->set_life(10);
    g.save();
    ASSERT_EQ(g.ui->s2d->children.size(), hudChildren + 1);
    rt::Ref<h2d::Sprite> icon;
    for (auto& c : g.ui->s2d->children)
        if (std::find(before.begin(), before.end(), c) == before.end()) icon = c;
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->y, 3);
    for (int i = 0; i < 4; i++) frame(1);
    EXPECT_EQ(g.heroLife(), 12);  // one point per two sixtieths
    EXPECT_NEAR(icon->alpha, 0.4, 1e-9);
    // Up to 4, back down below 0, gone.
    for (int i = 0; i < 74; i++) frame(1);  // 78 frames: on its way down
    EXPECT_EQ(g.ui->s2d->children.size(), hudChildren + 1);
    EXPECT_LT(icon->alpha, 0.5);
    for (int i = 0; i < 6; i++) frame(1);
    EXPECT_EQ(g.ui->s2d->children.size(), hudChildren);
    // A quiet save shows nothing.
    g.save(true);
    EXPECT_EQ(g.ui->s2d->children.size(), hudChildren);
}

TEST_F(GameTest, BackgroundPausesOnceAndForegroundChecksAudio) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    auto ev = [](hxd::EventKind k) { return rt::create<hxd::Event>(k, 0.0, 0.0); };
    g.listenAppsEvent(ev(hxd::EventKind::EWillEnterBackground));
    g.listenAppsEvent(ev(hxd::EventKind::EWillEnterBackground));
    EXPECT_EQ(g.ui->pauseToggles, 1);
    GameProps::Props->set(rt::String("oldMusicVolume"), rt::Value(7));
    g.listenAppsEvent(ev(hxd::EventKind::EWillEnterForeground));
    EXPECT_EQ(g.ui->pauseToggles, 1);
    EXPECT_EQ(GameProps::Props->get(rt::String("musicVolume")).toInt(), 7);
    EXPECT_EQ(GameProps::Props->get(rt::String("oldMusicVolume")).toInt(), 7);
}

TEST_F(GameTest, RestartsReturnLiveObjectsToTheirCount) {
    startGame(stateAt("HouseInterior", 0));
    auto restartOnce = [&] {
        Game::inst->restart(Game::inst->state, false, true);
        for (int i = 0; i < 5 && !Game::inst->started; i++) rt::MainLoop::runPass();
        ASSERT_TRUE(Game::inst->started);
    };
    restartOnce();
    size_t live = rt::Object::liveObjects();
    for (int i = 0; i < 10; i++) restartOnce();
    EXPECT_EQ(rt::Object::liveObjects(), live);
}

// A finished game frees its level runner, and all else it held: a game disposed (as going back to
// the title does) and a game opened over the current one (as tests do), each with its runner in
// the middle of a wait. The old runners were kept alive by their games before, and every later
// frame walked them all.
TEST_F(GameTest, FinishedGamesFreeTheirLevelRunners) {
    auto open = [&] {
        Game& g = startGame(stateAt("Library", 0));
        ASSERT_TRUE(g.started);
        ASSERT_TRUE(g.script && g.script->hasMethod(rt::String("chat")));
        g.script->call(rt::String("chat"), {}, [] {});
        frame();
    };
    // The first game loads what later games share (fonts, pictures, the texts).
    open();
    Game::inst->dispose();
    Game::inst = nullptr;
    EXPECT_EQ(logic::Script::liveCount(), 0u);
    long objects = rt::Object::liveObjects();
    for (int i = 0; i < 3; i++) open();
    EXPECT_EQ(logic::Script::liveCount(), 1u);  // the current game's
    Game::inst->dispose();
    Game::inst = nullptr;
    EXPECT_EQ(logic::Script::liveCount(), 0u);
    EXPECT_EQ(rt::Object::liveObjects(), objects);
}

TEST_F(GameTest, RestartLaterOnlyWhileStillCurrent) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    rt::Ref<Game> old(&g);
    g.restart(g.state, true);
    EXPECT_EQ(Game::inst, old);  // not yet
    usleep(3000);
    rt::MainLoop::runPass();
    EXPECT_NE(Game::inst, old);
    EXPECT_TRUE(old->isDisposed);
    EXPECT_TRUE(std::filesystem::exists(slotFile(0)));  // saved through the old game
    // A restart overtaken by another game does nothing.
    rt::Ref<Game> second = Game::inst;
    for (int i = 0; i < 5 && !second->started; i++) rt::MainLoop::runPass();
    second->restart(second->state);
    second->restart(second->state, false, true);
    rt::Ref<Game> third = Game::inst;
    usleep(3000);
    rt::MainLoop::runPass();
    EXPECT_EQ(Game::inst, third);
}

// A first level that fails to load is reported once; the game that has no level to play runs and
// draws nothing more, and hands over to the title at the next pass (the play-tests show the title).
TEST_F(GameTest, AFailedFirstLevelGoesBackToTheTitle) {
    struct Row {
        const char* level;
        int time;
        const char* error;
    };
    Row rows[] = {
        {"Nowhere", 0, "Missing level Nowhere"},
        {"Outdoors", 99, "Outdoors.period 99 does not exists"},
    };
    for (auto& r : rows) {
        auto s = stateAt(r.level, r.time);
        s->saveIndex = 0;
        Game::startGame(s);
        rt::Ref<Game> g = Game::inst;
        std::vector<std::string> errors;
        for (int i = 0; i < 5 && errors.empty(); i++) {
            try {
                rt::MainLoop::runPass();
            } catch (const rt::Error& e) {
                errors.push_back(e.message().utf8());
            }
        }
        // Said of the slot the game was started from, which is left as it is.
        std::string slot = "Can't load slot 0 (" + hxd::Save::savePath(State::slotPath(0)).utf8() + "): ";
        EXPECT_EQ(errors, std::vector<std::string>{slot + r.error + "; the slot is kept as it is, and the title follows"});
        EXPECT_FALSE(g->started);
        EXPECT_TRUE(g->levelFailed);
        ASSERT_TRUE(g->keys);
        int before = g->keys->updates;
        g->mainLoop();
        EXPECT_EQ(g->keys->updates, before) << r.level;
    }
}

TEST_F(GameTest, ModeSwitches) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    Game::screenOverride = std::make_pair(2436, 1125);
    g.onResize();
    EXPECT_EQ(g.pixelScale, 9);
    // Tactics: one controller, the zoom of tactics, the hero put back at its end.
    EXPECT_TRUE(g.switchTacticsMode(true, 0, 0, rt::Value(1), rt::Value(2)));
    auto t = g.tacticsIA;
    g.switchTacticsMode(true, 0, 0, rt::Value(3), rt::Value(4));
    EXPECT_EQ(g.tacticsIA, t);
    EXPECT_TRUE(g.get_inTactics());
    EXPECT_EQ(g.pixelScale, 6);
    ASSERT_TRUE(g.ui->tacticsInit);
    EXPECT_FALSE(t->disposed);
    EXPECT_FALSE(g.switchTacticsMode(false, 3, 4));
    EXPECT_TRUE(t->disposed);
    EXPECT_FALSE(g.get_inTactics());
    EXPECT_FALSE(g.ui->tacticsInit);
    EXPECT_EQ(g.heroX(), 3);
    g.onResize();
    EXPECT_EQ(g.pixelScale, 9);
    // The rhythm duel sets the touch pad's state and gives it back; off when not running does nothing.
    g.input->setInputState(InputState::MENU);
    g.switchDDR(false);
    EXPECT_EQ(g.input->currentState, InputState::MENU);
    // A duel that cannot start (an index outside 0..3; a level without the stage's anchors) fails
    // with its reason, gives the pad back and leaves no controller.
    const std::pair<int, const char*> failures[] = {{7, "startDDR: no rhythm pattern has the index 7"},
                                                    {2, "Missing anchor startMusicBall"}};
    for (auto& [index, message] : failures) {
        std::string error;
        try {
            g.switchDDR(true, index);
        } catch (const rt::Error& e) {
            error = e.message().utf8();
        }
        EXPECT_EQ(error, message);
        // Leaving the menu for the rhythm duel forgets the menu: the rollback goes to the state before it.
        EXPECT_EQ(g.input->currentState, InputState::EXPLORATION);
        EXPECT_FALSE(g.get_inDDR());
        EXPECT_FALSE(g.ui->cancelShow) << index;  // the status panel is back
    }
    // Laboratory and retro minigames. The fixture's hero has no laboratory figures: the battle
    // starts without one.
    auto hero = g.hero;
    g.hero = nullptr;
    g.switchLaboMode(true, rt::Value(), true);
    EXPECT_TRUE(g.get_inLaboMode());
    EXPECT_TRUE(g.ui->cancelShow);  // the HUD slides the status panel out
    g.switchLaboMode(false);
    EXPECT_TRUE(g.ui->cancelHide);  // ... and back in
    EXPECT_FALSE(g.ui->cancelShow);
    g.hero = hero;
    EXPECT_THROW(g.switchOldGame(true, rt::Value(1)), rt::Error);  // no minigame of that name
    EXPECT_FALSE(g.get_inOldGame());
    g.switchOldGame(false);
    EXPECT_FALSE(g.get_inOldGame());
}

TEST_F(GameTest, SettingsForwardToTheRecordAndGfxIsFilled) {
    GameProps::Props->remove(rt::String("gfx"));
    Game& g = startGame(stateAt("HouseInterior", 0));
    EXPECT_EQ(Game::Props.get(), GameProps::Props.get());
    auto gfx = Game::Props->get(rt::String("gfx"));
    ASSERT_FALSE(gfx.isNull());
    EXPECT_EQ(rt::get(gfx, rt::String("mode")).toInt(), 2);
    EXPECT_TRUE(rt::get(gfx, rt::String("lowRes")).isTrue());
    // Scripts reach the settings and the game through the class record.
    auto cls = rt::Value(rt::resolveClass(rt::String("Game")));
    EXPECT_EQ(rt::get(cls, rt::String("Props")).object(), GameProps::Props.get());
    EXPECT_EQ(rt::get(rt::Value(Game::inst), rt::String("canSave")).isTrue(), g.canSave);
}

TEST_F(GameTest, ContextLossRebuildsTheLevel) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    // The cells the game changed since the level was built stay as they are.
    g.level->setCollide(2, 2, rt::String("Full"));
    g.level->setExtraCollide(3, 2, rt::String("MobOnly"));
    auto tags = g.level->collideTag, extra = g.level->extraCollide;
    g.onLost();
    EXPECT_EQ(g.level->collideTag, tags);
    EXPECT_EQ(g.level->extraCollide, extra);
    EXPECT_EQ(g.level->collideTag->at(2 + 2 * g.level->width), map::CollideKind::Full);
    EXPECT_EQ(g.level->extraCollide->at(3 + 2 * g.level->width), map::CollideKind::MobOnly);
    EXPECT_FALSE(g.level->reload);
    // The touch pad's controls are there again, as they were.
    ASSERT_TRUE(g.input->attackButton->display);
    EXPECT_TRUE(g.input->attackButton->display->visible);
    EXPECT_TRUE(g.input->pad->visible);
    // With touch off, only the zone that notices a tap.
    g.input->enableTouchInputs(false);
    g.onLost();
    EXPECT_FALSE(g.input->attackButton->display);
    ASSERT_TRUE(g.input->tapZone);
    EXPECT_EQ(g.input->s2d->numChildren(), 1);
}

}  // namespace game_test
