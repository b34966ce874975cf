// A level's triggers over a running game: where and when they fire, the locked hero, Up and Down
// for any entity, checkpoints (once per key; on the ground in platform levels), script events and
// custom functions, level changes, anchors and both fast trips.
#include <gtest/gtest.h>

#include "failure.h"
#include "game_fixture.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "ui/UI.h"

namespace level_triggers_test {

using gametest::GameTest;

namespace {

rt::Ref<map::Trigger> trigger(int x, int y, int w, int h, std::initializer_list<rt::Value> action) {
    return rt::create<map::Trigger>(x, y, w, h, ActionBuilder::build(rt::Array::of(action)));
}

rt::Value V(const char* s) { return rt::Value(rt::String(s)); }

// A rules service that records the level changes and cutscenes the triggers ask for, so that the
// triggers are seen on their own.
class RecordingLogic : public logic::Logic {
public:
    struct Request {
        rt::String name, anchor;  // the level and anchor, or the cutscene
        rt::Ref<map::Trigger> trigger;
    };
    std::vector<Request> gotos, rtcs;
    void goto_(const rt::String& level, const rt::String& anchor, rt::Callback<void()>, rt::Ref<hxd::res::Sound>) override {
        gotos.push_back({level, anchor, nullptr});
    }
    bool startRtc(const rt::String& name, rt::Value thisValue, rt::Callback<void()>) override {
        rtcs.push_back({name, rt::String(), thisValue.as<map::Trigger>()});
        return true;
    }
};

RecordingLogic& recordRules(Game& g) {
    g.logic->dispose();
    auto r = rt::create<RecordingLogic>();
    g.logic = r;
    return *r;
}

void place(Game& g, double x, double y) {
    g.hero->sprite->set_x(x);
    g.hero->sprite->set_y(y);
}

}  // namespace

TEST_F(GameTest, LevelTriggersFireWhereTheHeroStandsEveryFrame) {
    Game& g = startGame(stateAt("Outdoors", 0));
    map::Level& lv = *g.level;
    RecordingLogic& rules = recordRules(g);
    auto& rtcs = rules.rtcs;
    lv.triggers = {trigger(3, 0, 2, 1, {rt::Value(3), V("wide")}), trigger(0, 0, 1, 1, {rt::Value(3), V("corner")})};
    struct Row {
        double x, y;
        const char* fired;
    } rows[] = {
        {3.0, 0.5, "wide"},  {4.99, 0.5, "wide"},  {5.0, 0.5, ""},       {2.99, 0.5, ""},
        {4.5, 1.0, ""},      {-0.5, 0.5, "corner"},  // truncated: column 0
        {0.5, -0.5, "corner"}, {0.5, 1.0, ""},
    };
    for (auto& r : rows) {
        rtcs.clear();
        place(g, r.x, r.y);
        lv.checkTriggers();
        std::string fired;
        for (auto& q : rtcs) fired += q.name.utf8();
        EXPECT_EQ(fired, r.fired) << r.x << ", " << r.y;
        if (!rtcs.empty()) {
            map::Trigger* which = r.fired == std::string("wide") ? lv.triggers[0].get() : lv.triggers[1].get();
            EXPECT_EQ(rtcs[0].trigger.get(), which);
        }
    }
    // Every frame the hero stands inside; nothing while it is locked; again once it is not.
    rtcs.clear();
    place(g, 4.5, 0.5);
    frame();
    frame();
    EXPECT_EQ(rtcs.size(), 2u);
    g.heroApi->setLock(true);
    frame();
    EXPECT_EQ(rtcs.size(), 2u);
    g.heroApi->setLock(false);
    frame();
    EXPECT_EQ(rtcs.size(), 3u);

    // Up and Down act on any entity standing in them, locked hero or not.
    g.heroApi->setLock(true);
    auto mob = rt::create<ent::Entity>(ent::EntityKind::mob(rt::String("Bat")), 6.5, 6.5);
    lv.triggers = {trigger(6, 6, 1, 1, {rt::Value(4)}), trigger(7, 6, 1, 1, {rt::Value(5)})};
    lv.checkTriggers();
    EXPECT_TRUE(mob->sprite->get_isLevelOver());
    mob->sprite->set_x(7.5);
    lv.checkTriggers();
    EXPECT_FALSE(mob->sprite->get_isLevelOver());
    g.heroApi->setLock(false);

    // Level changes (recorded by the rules service), but none from a world map; the power
    // recovery; anchors.
    lv.triggers = {trigger(0, 0, 2, 2, {rt::Value(1), V("Pyramid"), V("door")}), trigger(0, 0, 1, 1, {rt::Value(19)})};
    place(g, 0.5, 0.5);
    lv.checkTriggers();
    ASSERT_EQ(rules.gotos.size(), 1u);
    EXPECT_EQ(rules.gotos[0].name.utf8(), "Pyramid");
    EXPECT_EQ(rules.gotos[0].anchor.utf8(), "door");
    EXPECT_EQ(g.ui->powerRecoverSpeed, 2.0);
    auto world = rt::create<rt::Anon>();
    world->set(rt::String("id"), V("Map"));
    world->set(rt::String("kind"), rt::Value(2));
    lv.entry = rt::Value(world);
    lv.checkTriggers();
    EXPECT_EQ(rules.gotos.size(), 1u);

    go("Outdoors", 0);
    EXPECT_EQ(g.level->getAnchor(rt::String("gate"))->x, 8);
    EXPECT_EQ(test::failure([&] { g.level->getAnchor(rt::String("roof")); }), "Missing anchor roof");
}

TEST_F(GameTest, LevelCheckpointsSaveOncePerKey) {
    Game& g = startGame(stateAt("Outdoors", 0));
    map::Level& lv = *g.level;
    lv.triggers = {trigger(2, 2, 1, 1, {rt::Value(14)}), trigger(5, 2, 1, 1, {rt::Value(14)})};
    auto check = [&] { return g.state->getLevel()->check; };
    std::filesystem::remove(slotFile(0));
    place(g, 2.5, 2.5);
    lv.checkTriggers();
    EXPECT_EQ(check(), std::vector<int32_t>{2 + 2 * 16});
    EXPECT_TRUE(std::filesystem::exists(slotFile(0)));
    EXPECT_EQ(g.state->heroY, 2.5);
    // Back into the same one: nothing saved.
    std::filesystem::remove(slotFile(0));
    lv.checkTriggers();
    EXPECT_FALSE(std::filesystem::exists(slotFile(0)));
    place(g, 5.5, 2.5);
    lv.checkTriggers();
    EXPECT_EQ(check(), (std::vector<int32_t>{34, 37}));
    EXPECT_TRUE(std::filesystem::exists(slotFile(0)));
    // A locked hero records nothing.
    lv.triggers.push_back(trigger(7, 2, 1, 1, {rt::Value(14)}));
    place(g, 7.5, 2.5);
    g.heroApi->setLock(true);
    lv.checkTriggers();
    EXPECT_EQ(check().size(), 2u);
    g.heroApi->setLock(false);

    // A platform level saves the hero standing on the ground below (the room's floor is row 7),
    // and leaves it where it was.
    go("PWalls", 0);
    g.level->triggers = {trigger(2, 1, 1, 1, {rt::Value(14)})};
    place(g, 2.5, 1.5);
    g.level->checkTriggers();
    EXPECT_EQ(g.state->heroY, 6.75);  // 6.999, saved to the quarter below
    EXPECT_EQ(g.hero->sprite->y, 1.5);
}

TEST_F(GameTest, LevelScriptEventsAndCustomFunctions) {
    Game& g = startGame(stateAt("Outdoors", 0));
    map::Level& lv = *g.level;
    auto& script = *g.script;
    lv.triggers = {trigger(0, 0, 1, 1, {rt::Value(15), V("open")})};
    place(g, 0.5, 0.5);
    // No handler of that name: nothing, and the hero stays free.
    lv.checkTriggers();
    EXPECT_FALSE(g.heroApi->isLocked());
    // A handler runs once, with the hero locked until its completion.
    int runs = 0;
    rt::Value done;
    script.setEventHandler(rt::String("open"), rt::fn([&](rt::Value, rt::Value d, rt::Value t) {
        runs++;
        done = d;
        EXPECT_EQ(t.as<map::Trigger>().get(), lv.triggers[0].get());
    }));
    lv.checkTriggers();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_FALSE(script.getEvent(rt::String("open")));
    done.as<rt::Function>()->call({});
    EXPECT_FALSE(g.heroApi->isLocked());
    lv.checkTriggers();
    EXPECT_EQ(runs, 1);

    // A custom function waits while a script event runs, and holds the slot while it runs.
    lv.triggers = {trigger(0, 0, 1, 1, {rt::Value(12), V("lever")})};
    std::vector<rt::Value> calls;  // the completions the function was given
    script.setVar(rt::String("a_on_lever"), rt::Value(rt::fn([&](rt::Value k) {
        calls.push_back(k);
        EXPECT_EQ(script.getVar(rt::String("this")).as<map::Trigger>().get(), lv.triggers[0].get());
    })));
    g.logic->event = rt::Value(rt::String("busy"));
    lv.checkTriggers();
    EXPECT_TRUE(calls.empty());
    g.logic->event = rt::Value();
    lv.checkTriggers();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(g.logic->event.as<logic::Script>().get() == g.script.get());
    lv.checkTriggers();
    EXPECT_EQ(calls.size(), 1u);
    rt::Value end[] = {rt::Value()};
    calls[0].as<rt::Function>()->call(end);
    EXPECT_TRUE(g.logic->event.isNull());
    lv.checkTriggers();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GameTest, LevelFastTripsInDaylightAndThroughDarkness) {
    Game& g = startGame(stateAt("Outdoors", 0));
    // In daylight: the same level, the hero placed at the destination, walking out downward.
    rt::Ref<map::Level> before = g.level;
    g.level->triggers = {trigger(2, 2, 1, 1, {rt::Value(2), rt::Value(10.0), rt::Value(8.0), rt::Value()})};
    place(g, 2.5, 2.5);
    g.level->checkTriggers();
    EXPECT_EQ(dynamic_cast<ent::z::Hero&>(*g.hero).state.kind, ent::z::HeroState::Stand);
    EXPECT_TRUE(g.heroApi->isLocked());
    // The camera glides to the destination first (3.6 tiles a second).
    int glide = 0;
    for (; glide < 600 && g.hero->sprite->x != 10.5; glide++) frame();
    EXPECT_GT(glide, 1);
    EXPECT_LT(glide, 600);
    EXPECT_EQ(g.hero->sprite->x, 10.5);
    EXPECT_EQ(g.hero->sprite->y, 8.9);
    EXPECT_EQ(g.hero->sprite->get_currentAnim().utf8(), "move");
    EXPECT_DOUBLE_EQ(g.hero->targetRotation, M_PI / 2);
    int frames = 0;
    for (; frames < 100 && g.heroApi->isLocked(); frames++) frame();
    EXPECT_EQ(frames, 28);  // 0.03 a frame from 8.9 to past 9.7
    EXPECT_GT(g.hero->sprite->y, 9.7);
    EXPECT_EQ(g.scroll->follow.get(), g.hero.get());
    EXPECT_EQ(g.hero->sprite->get_color()->w, 1.0);
    EXPECT_EQ(g.level, before);

    // Through darkness: the level is built again with the hero at the destination.
    g.state->heroX = 7, g.state->heroY = 6;
    g.level->triggers = {trigger(2, 2, 1, 1, {rt::Value(2), rt::Value(10.0), rt::Value(8.0), rt::Value(true)})};
    place(g, 2.5, 2.5);
    g.level->checkTriggers();
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_EQ(g.env->targetName.utf8(), "dark");
    EXPECT_EQ(g.env->duration, 0.3);
    for (frames = 0; frames < 100 && g.level == before; frames++) frame();
    ASSERT_NE(g.level, before);
    EXPECT_GE(frames, 18);  // 0.3 seconds, give or take the clock's rounding
    EXPECT_LE(frames, 19);
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_EQ(g.hero->sprite->x, 10.5);
    EXPECT_EQ(g.hero->sprite->y, 8.9);
    EXPECT_EQ(g.state->heroX, 7);  // the state's position is given back
    EXPECT_EQ(g.state->heroY, 6);
    for (frames = 0; frames < 100 && g.heroApi->isLocked(); frames++) frame();
    EXPECT_FALSE(g.heroApi->isLocked());
    EXPECT_GT(g.hero->sprite->y, 9.7);
    // Unlocked, the hero's own step stands it still: no input is held.
    EXPECT_EQ(g.hero->sprite->get_currentAnim().utf8(), "stand");
    EXPECT_EQ(g.env->targetName.utf8(), "Outdoors");  // back to the level's own light
}

}  // namespace level_triggers_test
