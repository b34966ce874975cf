// The script API's operations that drive the game's own classes, run from scripts in a headless
// game: announcements and countdowns that resume the script, allies and power levels, the handle's
// sprite and its waiting animations, the trigger wait, and the timelines of the staged effects
// (alarm, blinking lights, electric floors, cannon flight, prequel bars, ending bars, credits).
#include <gtest/gtest.h>

#include "script_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/SceneView.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxd/EngineApi.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "rt/rt.h"
#include "sdl/GL.h"
#include "ui/UI.h"

namespace script_api_staged_test {

using rt::String;
using rt::Value;

class ScriptStagedTest : public gametest::GameTest, protected script_cut::Cut {
protected:
    using script_cut::Cut::text;  // the log, not the game fixture's text helper
    rt::Ref<rt::Anon> oldTexts;

    void TearDown() override {
        drop();
        if (oldTexts) Texts::DATA = oldTexts;
        GameTest::TearDown();
    }
    // The game on a GPU engine (Mesa) of w x h, so that its fonts' and pictures' textures live
    // there; endGpu disposes the runner, the game and (with the loader's textures) the engine, and
    // puts the engine before back.
    rt::Ref<h3d::Engine> gpu, savedEngine;
    hxd::EngineApi* savedApi = nullptr;
    void beginGpu(int w, int h) {
        savedEngine = h3d::Engine::CURRENT;
        savedApi = hxd::EngineApi::CURRENT;
        sdl::GL::makeOffscreenContext();
        gpu = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), w, h);
        gpu->init();
        ASSERT_TRUE(gpu->ready);
        gpu->begin();
        h3d::Engine::CURRENT = gpu;
        hxd::EngineApi::CURRENT = gpu.get();
    }
    void endGpu(bool disposeEngine) {
        drop();
        if (Game::inst) Game::inst->dispose();
        Game::inst = nullptr;
        if (disposeEngine) {
            hxd::Res::get_loader()->dispose();
            gpu->dispose();
        }
        h3d::Engine::CURRENT = savedEngine;
        hxd::EngineApi::CURRENT = savedApi;
    }
    void load(const std::string& src) {
        restart(src);
    }
    // The first open announcement or speech box's text, closed as the player's confirm does; ""
    // when none is open.
    std::string closeWindow(Game& g) {
        for (auto& w : std::vector<rt::Ref<ui::Window>>(g.ui->windows.begin(), g.ui->windows.end())) {
            std::string t;
            if (auto* a = dynamic_cast<ui::Announce*>(w.get())) t = a->text.utf8();
            else if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) t = d->text.utf8();
            else continue;
            w->remove();
            return t;
        }
        return "";
    }
    // Frames until the log grows; the frame it grew at, or -1.
    int framesUntilLog(int limit) {
        size_t n = log.size();
        for (int f = 1; f <= limit; f++) {
            frame();
            if (log.size() > n) return f;
        }
        return -1;
    }
    void texts(const char* xml) {
        oldTexts = Texts::DATA;
        Texts::load(String(xml));
    }
    rt::Ref<ent::Entity> npc(const char* name, double x, double y) {
        return rt::create<ent::Entity>(ent::EntityKind::npc(String(name)), x, y);
    }
};

// Gold, flags, cards and the countdown with their announcements: the script resumes when the
// banner closes, or when the countdown ends.
TEST_F(ScriptStagedTest, AnnouncementsAndCountdownResume) {
    Game& g = startGame(stateAt("Library", 0));
    texts("<texts><t id=\"not_enough_gold\">No gold</t><t id=\"got_gold\">Got ::g:: gold</t></texts>");
    g.state->gold = 5;
    load("function main() { setFlag('f'); log(unsetFlag('f')); log(hasFlag('f')); setHeroFlag('box'); log(hasHeroFlag('box'));"
         " unsetHeroFlag('box'); log(hasHeroFlag('box')); log(useGold(6)); log(global.gold); addGold(3); log(global.gold); }");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "true false true false");
    frame();
    EXPECT_EQ(closeWindow(g), "No gold");
    frame();
    EXPECT_EQ(text(), "true false true false false 5");
    EXPECT_EQ(closeWindow(g), "Got 3 gold");
    frame();
    EXPECT_EQ(text(), "true false true false false 5 8");

    // endTimer lets a waiting countdown resume on the next update; stopTimer leaves it waiting.
    load("function main() { startTimer(1.5); log('ended'); } function end() { endTimer(); }"
         " function stop() { log(stopTimer()); log(hasTimer()); }");
    EXPECT_EQ(run(), "");
    frame();
    EXPECT_TRUE(g.ui->currentTimer.has_value());
    EXPECT_EQ(run("end"), "");
    EXPECT_EQ(framesUntilLog(5), 1);
    EXPECT_EQ(text(), "ended");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(run("stop"), "");
    EXPECT_EQ(framesUntilLog(30), -1);
    EXPECT_EQ(text(), "ended true false");
}

// The tutorial banner's texts: key + "_tuto" split at "." and descended field by field; the list
// there gives the title and the body. A path that leads to no list is a null access.
TEST_F(ScriptStagedTest, TutorialPathDescent) {
    Game& g = startGame(stateAt("Walls", 0));
    texts("<texts><g id=\"menu\"><g id=\"map_tuto\"><t>Map</t><t>Press M</t></g></g>"
          "<g id=\"jump_tuto\"><t>Jump</t></g></texts>");
    load("function main() { tuto('menu.map'); log('map'); tuto('jump'); log('jump'); } function lost() { tuto('menu.nowhere'); }"
         " function deep() { tuto('nowhere.map'); }");
    EXPECT_EQ(run(), "");
    frame();
    EXPECT_EQ(closeWindow(g), "<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">Map</font><br/><br/>Press M");
    frame();
    EXPECT_EQ(text(), "map");
    // A list of one text: the body is the rules service's text of a missing one.
    EXPECT_EQ(closeWindow(g), "<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">Jump</font><br/><br/>NULL?");
    frame();
    EXPECT_EQ(text(), "map jump");
    EXPECT_EQ(run("lost"), "extra/rtc/cut.js:1: Null access");
    EXPECT_EQ(run("deep"), "extra/rtc/cut.js:1: Null access");
}

// Allies: joining quietly selects the newcomer, a second join answers false and leaves the
// character in the world; power levels grow to 2 with the guardian's achievement.
TEST_F(ScriptStagedTest, AlliesAndPowerLevels) {
    Game& g = startGame(stateAt("Walls", 0));
    texts("<texts><g id=\"power2_tuto\"><t>Power</t><t>Body</t></g><t id=\"power3_tuto\">Guardian ::name::</t>"
          "<t id=\"power2_tuto_other\">Other ::npc::</t><t id=\"zido_power_tuto\">Zido</t></texts>");
    auto deza = npc("Deza", 2.5, 2.5), deza2 = npc("Deza", 3.5, 2.5);
    load("function main() { log(allyJoin(d, true)); log(state().currentAlly); log(hasTeam('Deza'));"
         " log(allyJoin(d2, true)); log(getPowerLevel(d2)); increasePowerLevel(d2); log(getPowerLevel(d2));"
         " increasePowerLevel(d2); log(getPowerLevel(d2)); log(allyLeave(d2)); log(hasTeam('Deza')); }");
    cut->setEnt(String("d"), deza);
    cut->setEnt(String("d2"), deza2);
    g.state->team.clear();
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "true 0 true false 0");
    EXPECT_TRUE(deza->isRemoved());
    EXPECT_FALSE(deza2->isRemoved());
    frame();
    EXPECT_EQ(closeWindow(g), "<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">Power</font><br/><br/>Other Deza");  // the tutorial banner's heading form
    frame();
    EXPECT_EQ(text(), "true 0 true false 0 1");
    EXPECT_EQ(closeWindow(g), "<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">Power</font><br/><br/>Guardian ");  // no guardian row in this database
    frame();
    EXPECT_EQ(text(), "true 0 true false 0 1 2 true false");
    bool finap = false;
    for (auto& a : g.state->ach) finap = finap || (a.n == String("finap") && a.unlock);
    EXPECT_TRUE(finap);
    deza2->remove();
}

// The handle's sprite: alpha and scale, the script lock of a non-hero, and the waiting fades,
// scalings and arc jumps; a fast jump lands on its target instead of circling it.
TEST_F(ScriptStagedTest, HandleSpriteAndWaitingAnimations) {
    Game& g = startGame(stateAt("Walls", 0));
    auto e = npc("Bob", 2.5, 2.5);
    load("function main() { bob.alpha = 0.25; log(bob.alpha); bob.scale = 2; log(bob.scale); bob.lock = true; log(bob.lock);"
         " log(bob.isRemoved()); log(bob.visible); }"
         " function fade() { bob.fade(1, 1); log('faded'); } function grow() { bob.scaleTo(3, 0.5); log('grown'); }"
         " function hop() { bob.lock = false; bob.jumpToPos(6.3, 2.5, 1, 5); log('landed'); }");
    cut->setEnt(String("bob"), e);
    EXPECT_EQ(run(), "");
    EXPECT_EQ(text(), "0.25 2 true false true");
    EXPECT_TRUE(e->scriptLock);
    EXPECT_FALSE(g.heroApi->isLocked());
    struct Row {
        const char* fn;
        int frames;  // the frame at which the script resumed
    };
    // 0.25 → 1 at 0.03 a step: 25 steps; 2 → 3 by doubling: one step; the jump takes off on its
    // third frame and lands on the step that would reach its target.
    const Row rows[] = {{"fade", 25}, {"grow", 1}};
    for (auto& r : rows) {
        log.clear();
        EXPECT_EQ(run(r.fn), "") << r.fn;
        EXPECT_EQ(framesUntilLog(200), r.frames) << r.fn;
    }
    EXPECT_DOUBLE_EQ(e->sprite->get_alpha(), 1);
    EXPECT_DOUBLE_EQ(e->sprite->get_scaleX(), 3);
    log.clear();
    EXPECT_EQ(run("hop"), "");
    // No take-off before the jump's third frame; the headless sprite is put there.
    for (int f = 0; f < 5; f++) frame();
    EXPECT_DOUBLE_EQ(e->sprite->x, 2.5);
    e->sprite->set_currentFrame(2);
    EXPECT_GT(framesUntilLog(400), 0);
    EXPECT_DOUBLE_EQ(e->sprite->x, 6.3);  // 3.8 away at 1 a step: the fourth step would pass it
    EXPECT_DOUBLE_EQ(e->sprite->y, 2.5);
    EXPECT_DOUBLE_EQ(e->sprite->get_z(), 0);
    e->remove();
}

// waitTrigger: a trigger already in view resumes after the next update; one far away does not.
TEST_F(ScriptStagedTest, WaitTriggerResumesWhenTheEdgeIsInView) {
    Game& g = startGame(stateAt("Outdoors", 0));
    double hx = g.hero->sprite->x, hy = g.hero->sprite->y;
    auto near = rt::create<map::Trigger>(int(hx) + 1, int(hy), 1, 2, nullptr);
    auto far = rt::create<map::Trigger>(int(hx) + 500, int(hy), 1, 2, nullptr);
    load("function main() { waitTrigger(t); log('in'); }");
    cut->setVar(String("t"), Value(near));
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(framesUntilLog(5), 1);
    load("function main() { waitTrigger(t); log('in'); }");
    cut->setVar(String("t"), Value(far));
    EXPECT_EQ(run(), "");
    EXPECT_EQ(framesUntilLog(30), -1);
}

// The alarm: the siren sounds at once and every 130 steps; the overlay pulses 0.05 a step between
// 0 and 0.5; alertStop ends both on the next update.
TEST_F(ScriptStagedTest, AlarmTimeline) {
    Game& g = startGame(stateAt("Walls", 0));
    load("function main() { alert(); } function stop() { alertStop(false); } function timed() { alert(2); }");
    EXPECT_EQ(run(), "");
    auto* api = cut->api.get();
    h2d::Bitmap* overlay = nullptr;
    for (auto& c : g.sfx->children)
        if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->width == 256) overlay = b;
    ASSERT_TRUE(overlay);
    rt::Ref<h2d::Bitmap> keep(overlay);
    std::string alphas;
    for (int f = 1; f <= 21; f++) {
        frame();
        if (f == 1) { EXPECT_DOUBLE_EQ(api->timerAlert, 130); }
        if (f == 1 || f == 10 || f == 11 || f == 20 || f == 21) alphas += std::to_string(int(std::lround(overlay->alpha * 100))) + " ";
    }
    EXPECT_EQ(alphas, "5 50 50 5 0 ");
    EXPECT_DOUBLE_EQ(api->timerAlert, 130 - 20);
    EXPECT_EQ(run("stop"), "");
    frame();
    EXPECT_FALSE(overlay->parent);
    EXPECT_DOUBLE_EQ(api->timerAlert, 0);
    EXPECT_FALSE(api->marqueurStopAlerte);
    // With a duration the overlay goes after 2 seconds while the siren sounds on.
    EXPECT_EQ(run("timed"), "");
    int gone = -1;
    h2d::Bitmap* timed = nullptr;
    for (auto& c : g.sfx->children)
        if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->width == 256) timed = b;
    ASSERT_TRUE(timed);
    rt::Ref<h2d::Bitmap> keep2(timed);
    for (int f = 1; f <= 200 && gone < 0; f++) {
        frame();
        if (!timed->parent) gone = f;
    }
    EXPECT_EQ(gone, 121);
    frame(20);
    EXPECT_GT(api->timerAlert, 0);
    EXPECT_EQ(run("stop"), "");
    frame();
    EXPECT_DOUBLE_EQ(api->timerAlert, 0);
}

// The laboratory's lights: dark 300 steps, light 300, dark 150, each switch after 20 steps of
// flicker; endLightBlink leaves them on. Outside "Labo" the callback ends at once, dark.
TEST_F(ScriptStagedTest, LightBlinkTimeline) {
    Game& g = startGame(stateAt("Walls", 0));
    load("function main() { startLightBlink(); } function stop() { endLightBlink(); } function light() { log(global.data.light); }");
    EXPECT_EQ(run(), "");
    frame();
    frame();
    EXPECT_DOUBLE_EQ(g.env->brightness, -0.5);
    Value entry = g.level->entry;
    rt::setField(entry, String("id"), Value(String("Labo")));
    EXPECT_EQ(run(), "");
    // Step, brightness after it: steady, flicker, the switches at 301 and 602 and 753.
    std::string seen;
    for (int f = 1; f <= 760; f++) {
        frame();
        if (f == 100 || f == 281 || f == 282 || f == 301 || f == 400 || f == 602 || f == 700 || f == 753)
            seen += std::to_string(f) + ":" + (g.env->brightness == 0 ? "0" : "-") + " ";
    }
    EXPECT_EQ(seen, "100:- 281:0 282:- 301:0 400:0 602:- 700:- 753:0 ");
    EXPECT_EQ(run("stop"), "");
    frame();
    EXPECT_DOUBLE_EQ(g.env->brightness, 0);
    EXPECT_EQ(run("light"), "");
    EXPECT_EQ(text(), "true");
    rt::setField(entry, String("id"), Value(String("Walls")));
}

// Electric floors: one three-frame animation per zone under the hero's layer; stopping twice
// removes nothing the second time.
TEST_F(ScriptStagedTest, ElectricFloors) {
    Game& g = startGame(stateAt("Walls", 0));
    load("function main() { startElectric([{x: 1, y: 2}, {x: 3, y: 4}]); log(global.data.electric); }"
         " function stop() { stopElectric(); log(global.data.electric); }");
    EXPECT_EQ(run(), "");
    auto* api = cut->api.get();
    ASSERT_EQ(api->tabElectrics->length(), 2);
    auto a = api->tabElectrics->get(1).as<h2d::Sprite>();
    EXPECT_EQ(a->parent, g.level->root2d.get());
    EXPECT_DOUBLE_EQ(a->x, 48);
    EXPECT_DOUBLE_EQ(a->y, 64);
    EXPECT_EQ(run("stop"), "");
    EXPECT_EQ(run("stop"), "");
    EXPECT_EQ(text(), "true false false");
    EXPECT_FALSE(a->parent);
    EXPECT_EQ(api->tabElectrics->length(), 2);
}

// The cannon flight: the map's scale starts near 2.5, is 0.5 at mid-flight, and the hero keeps
// its size on screen.
TEST_F(ScriptStagedTest, CannonFlightTimeline) {
    Game& g = startGame(stateAt("Walls", 0));
    load("function main() { canonFX({x: 10, y: 10}, {x: 40, y: 10}); }");
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(g.heroApi->isLocked());
    frame();
    double s1 = g.level->root2d->scaleX;
    EXPECT_NEAR(s1, 2.5 - 2 * std::sin(M_PI * 0.003), 1e-9);
    EXPECT_NEAR(g.hero->sprite->x, 10 + 30 * 0.003, 1e-9);
    // t = 0.003 a step up to 0.5 (167 steps: 0.501), then faster.
    for (int f = 2; f <= 167; f++) frame();
    EXPECT_NEAR(g.level->root2d->scaleX, 0.5, 1e-3);
    EXPECT_NEAR(g.hero->sprite->get_scaleX() * g.level->root2d->scaleX, 1, 1e-9);
}

// The prequel bars keep a 22-pixel strip round the hero's feet, open at stage 3 and go once the
// lower one is half a screen below the hero; the watcher ends at stage 5.
TEST_F(ScriptStagedTest, PrequelBars) {
    Game& g = startGame(stateAt("Walls", 0));
    auto opts = rt::create<rt::Anon>();
    opts->set(String("s"), Value(0));
    load("function main() { initPrequel(o); }");
    cut->setVar(String("o"), Value(opts));
    EXPECT_EQ(run(), "");
    std::vector<rt::Ref<h2d::Sprite>> found;
    for (auto& c : g.level->root2d->children)
        if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->width == 1000) found.push_back(c);
    ASSERT_EQ(found.size(), 2u);
    rt::Ref<h2d::Sprite> upper = found[0], lower = found[1];
    double feet = std::trunc(g.hero->sprite->y * 16);
    EXPECT_DOUBLE_EQ(lower->y - (upper->y + 1000), 22);
    EXPECT_DOUBLE_EQ(lower->y, feet + 2);
    frame();
    EXPECT_DOUBLE_EQ(lower->y, feet + 2);
    opts->set(String("s"), Value(3));
    frame();
    EXPECT_DOUBLE_EQ(lower->y, feet + 3);
    EXPECT_DOUBLE_EQ(upper->y, feet - 1021);
    int gone = -1;
    for (int f = 1; f <= 400 && gone < 0; f++) {
        frame();
        if (!lower->parent) gone = f;
    }
    EXPECT_EQ(gone, int(std::floor(g.sfx->height * 0.5 + g.hero->sprite->y * 16 - feet - 3)) + 1);
    EXPECT_FALSE(upper->parent);
    opts->set(String("s"), Value(5));
    frame();
}

// The ending bars: a tenth of the engine's height; closing grows them 2 pixels a step (1 on the
// first) and completes on the 129th step at 321 pixels for a 640-pixel engine; the credits roll
// line by line, the grey last one held 3.5 seconds.
TEST_F(ScriptStagedTest, EndingBarsAndCreditsTimeline) {
    Game& g = startGame(stateAt("Walls", 0));
    h3d::Engine* saved = h3d::Engine::CURRENT.get();
    rt::Ref<h3d::Engine> keep(saved);
    ASSERT_TRUE(saved);
    int oldW = saved->width, oldH = saved->height;
    saved->width = 1136, saved->height = 640;
    load("function main() { initEndingBars(); setCredits('Ann\\n\\tBob'); }"
         " function close() { closeEndingBars(); log('closed'); }");
    size_t passes = g.view->passes.size();
    EXPECT_EQ(run(), "");
    ASSERT_EQ(g.view->passes.size(), passes + 1);
    // The bars: the pass whose scene holds two bitmaps of one tile.
    h2d::Bitmap* top = nullptr;
    for (auto& p : g.view->passes)
        if (auto* sc = dynamic_cast<h2d::Scene*>(p.get()))
            for (auto& c : sc->children)
                if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->width == 1136 && !top) top = b;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->tile->height, 64);
    auto credits = cut->api->credits;
    // The empty line first (0.5 s + 21 steps of fade-out), then "Ann" (2 s), then grey "Bob".
    std::string seen;
    for (int f = 1; f <= 440; f++) {
        frame();
        if (f == 40 || f == 60 || f == 180 || f == 200 || f == 410 || f == 430) seen += std::to_string(f) + ":" + credits->text.utf8() + " ";
    }
    EXPECT_EQ(seen, "40: 60:Ann 180:Ann 200:<font color='#aaaaaa'>Bob</font> 410:<font color='#aaaaaa'>Bob</font> 430: ");
    EXPECT_EQ(run("close"), "");
    EXPECT_EQ(framesUntilLog(200), 129);
    EXPECT_EQ(top->tile->height, 321);
    EXPECT_EQ(g.view->passes.size(), passes);
    saved->width = oldW, saved->height = oldH;
}

// "new" makes characters, monsters, interactive objects and decorations by their database ids;
// a decoration's picture is looked up by the period and the lower-cased name.
TEST_F(ScriptStagedTest, NewMakesWorldObjects) {
    startGame(stateAt("Walls", 0));
    struct Row {
        const char* expr;
        const char* result;  // the handle's kind, or the error's start
    };
    const Row rows[] = {
        {"new Deza(3, 3)", "ENpc(Deza)"},
        {"new Bat(4, 4)", "EMob(Bat)"},
        {"new Lever(2, 2)", "EActive(Lever)"},
        {"new Rock(1, 1)", "extra/rtc/cut.js:1: Resource file not found 'past/objects/rock.png'"},
    };
    for (auto& r : rows) {
        load(std::string("function main() { var o = ") + r.expr + "; log(o.kind); o.remove(); }");
        std::string err = run();
        std::string got = err.empty() ? text() : err.substr(0, std::string(r.result).size());
        EXPECT_EQ(got, r.result) << r.expr;
    }
}

// A number that is no place (NaN, infinite) is refused wherever a script gives an object or the
// camera a place, an offset, a height or a pace: the call fails naming its operation, and the
// object stays where it stood.
TEST_F(ScriptStagedTest, NoPlaceIsRefusedWhereverAScriptGivesOne) {
    Game& g = startGame(stateAt("Walls", 0));
    auto e = npc("Bob", 2.5, 2.5);
    struct Row {
        const char* code;
        const char* error;
    };
    const Row rows[] = {
        {"bob.moveTo(0/0, 2);", "moveTo: NaN"},
        {"bob.moveTo(3, 1/0);", "moveTo: Infinity"},
        {"bob.jumpToPos(3, 2.5, 0/0);", "jumpToPos: NaN"},
        {"bob.jumpToPos(0/0, 2.5, 1);", "jumpToPos: NaN"},
        {"bob.jumpToPos(3, 2.5, 1, 1/0);", "jumpToPos: Infinity"},
        {"bob.moveXY(0/0, 1);", "moveXY: NaN"},
        {"bob.moveXY(1, 1, 1/0);", "moveXY: Infinity"},
        {"bob.strafe(1, 0/0);", "strafe: NaN"},
        {"bob.moveDelta(1/0, 0);", "moveDelta: Infinity"},
        {"bob.move(0/0);", "move: NaN"},
        {"bob.moveZ(0/0);", "moveZ: NaN"},
        {"bob.jump(1, 0/0);", "jump: NaN"},
        {"bob.jumpForward(1, 0/0);", "jumpForward: NaN"},
        {"bob.lookAtPos(0/0, 1);", "lookAtPos: NaN"},
        {"bob.z = 0/0;", "z: NaN"},
        {"new Bat(0/0, 4);", "new: NaN"},
        {"createCollide(1, 1, 0/0, 1);", "createCollide: NaN"},
        {"setScrollPos(0/0, 1, 1);", "setScrollPos: NaN"},
    };
    for (auto& r : rows) {
        load(std::string("function main() { ") + r.code + " }");
        cut->setEnt(String("bob"), e);
        EXPECT_EQ(run(), std::string("extra/rtc/cut.js:1: ") + r.error + " is not a position") << r.code;
        for (int f = 0; f < 3; f++) frame();
        EXPECT_EQ(e->sprite->x, 2.5) << r.code;
        EXPECT_EQ(e->sprite->y, 2.5) << r.code;
        EXPECT_EQ(e->sprite->get_z(), 0) << r.code;
    }
    EXPECT_TRUE(std::isfinite(g.hero->sprite->x) && std::isfinite(g.hero->sprite->y));
    e->remove();
}

// On the GPU (Mesa): the ending bars with a credits line, and the alarm's red overlay over the
// world, at the engine's size.
TEST_F(ScriptStagedTest, EndingBarsAndAlarmPictures) {
    beginGpu(320, 200);
    if (HasFatalFailure()) return;
    auto& engine = gpu;
    Game& g = startGame(stateAt("Walls", 0));
    auto render = [&](h2d::Scene& s) {
        auto t = rt::create<h3d::mat::Texture>(320, 200, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        engine->clear(int(0xFF406040));
        s.render(*engine);
        engine->popTarget();
        auto px = t->capturePixels();
        t->dispose();
        return px;
    };
    // The pixel at (x, y) from the top, as 0xRRGGBB.
    auto at = [](const hxd::Pixels& p, int x, int y) {
        const uint8_t* d = p.bytes->data.data() + ((p.height - 1 - y) * p.width + x) * 4;
        return (d[0] << 16) | (d[1] << 8) | d[2];
    };
    load("function main() { initEndingBars(); setCredits('Ann'); } function alarm() { alert(); }");
    EXPECT_EQ(run(), "");
    for (int f = 0; f < 60; f++) frame();  // the empty line, then "Ann" fading in
    h2d::Scene* bars = nullptr;
    for (auto& p : g.view->passes)
        if (auto* sc = dynamic_cast<h2d::Scene*>(p.get()))
            for (auto& c : sc->children)
                if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->width == 320) bars = sc;
    ASSERT_TRUE(bars);
    auto px = render(*bars);
    if (const char* dir = std::getenv("QV_PICTURES")) h3d::impl::FrameCapture::writePng(*px, std::string(dir) + "/EndingBars.png");
    // Bars of 20 pixels, black, the picture between them; the credits line lights the lower bar.
    EXPECT_EQ(at(*px, 5, 5), 0x000000);
    EXPECT_EQ(at(*px, 5, 195), 0x000000);
    EXPECT_EQ(at(*px, 160, 100), 0x406040);
    int lit = 0;
    for (int y = 180; y < 200; y++)
        for (int x = 0; x < 320; x++) lit += at(*px, x, y) != 0;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(run("alarm"), "");
    for (int f = 0; f < 10; f++) frame();  // the overlay at its brightest, alpha 0.5
    auto world = rt::create<h2d::Scene>();
    h2d::Bitmap* overlay = nullptr;
    for (auto& c : std::vector<rt::Ref<h2d::Sprite>>(g.sfx->children))
        if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->width == 256) {
            b->set_scaleX(320.0 / 256), b->set_scaleY(200.0 / 256);
            world->add(c, 0);
            overlay = b;
        }
    ASSERT_TRUE(overlay);
    EXPECT_DOUBLE_EQ(overlay->alpha, 0.5);
    auto half = render(*world);
    if (const char* dir = std::getenv("QV_PICTURES")) h3d::impl::FrameCapture::writePng(*half, std::string(dir) + "/Alarm.png");
    overlay->alpha = 1;
    auto full = render(*world);
    // Half-way between the world and the overlay's own colour, all over the screen.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{160, 100}, std::pair{315, 195}}) {
        int h = at(*half, x, y), f = at(*full, x, y);
        EXPECT_NE(f, 0x406040);
        for (int sh : {16, 8, 0})
            EXPECT_NEAR((h >> sh) & 0xFF, (((0x406040 >> sh) & 0xFF) + ((f >> sh) & 0xFF)) / 2.0, 2) << x << "," << y;
    }
    endGpu(true);
}

}  // namespace script_api_staged_test

namespace script_api_staged_test {

// On the GPU: a status icon bobs above its character's head, and teleport's picture of the old
// level melts away over the new one.
TEST_F(ScriptStagedTest, StatusIconAndTeleportPictures) {
    beginGpu(320, 200);
    if (HasFatalFailure()) return;
    auto& engine = gpu;
    Game& g = startGame(stateAt("Walls", 0));
    // The scenes drawn in order over one picture.
    auto render = [&](std::initializer_list<h2d::Scene*> scenes) {
        auto t = rt::create<h3d::mat::Texture>(320, 200, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        engine->clear(int(0xFF000000));
        for (auto* s : scenes) s->render(*engine);
        engine->popTarget();
        auto px = t->capturePixels();
        t->dispose();
        return px;
    };
    auto save = [](const hxd::Pixels& p, const char* name) {
        if (const char* dir = std::getenv("QV_PICTURES")) h3d::impl::FrameCapture::writePng(p, std::string(dir) + "/" + name + ".png");
    };
    // The box of the pixels that differ between two pictures: x0, y0 (from the top), x1, y1.
    auto changed = [](const hxd::Pixels& a, const hxd::Pixels& b) {
        std::array<int, 4> box{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < a.height; y++)
            for (int x = 0; x < a.width; x++) {
                size_t i = size_t((a.height - 1 - y) * a.width + x) * 4;
                if (std::memcmp(a.bytes->data.data() + i, b.bytes->data.data() + i, 3) == 0) continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            }
        return box;
    };
    auto bob = npc("Bob", 4.5, 5.5);
    for (int f = 0; f < 5; f++) frame();
    h2d::Scene& world = *g.sfx;
    auto with = render({&world});
    bob->sprite->set_visible(false);
    auto without = render({&world});
    bob->sprite->set_visible(true);
    auto body = changed(*with, *without);
    ASSERT_GE(body[2], 0) << "the character is not drawn";
    load("function main() { bob.setIcon('heart'); } function off() { bob.setIcon(null); }"
         " function travel() { teleport('Outdoors', 'past', 'boat'); log('melted'); }");
    cut->setEnt(String("bob"), bob);
    ASSERT_EQ(run(), "");
    for (int f = 0; f < 16; f++) frame();  // a quarter of the bobbing: the icon at its highest
    auto icon = render({&world});
    save(*icon, "StatusIcon");
    ASSERT_EQ(run("off"), "");
    frame();
    auto gone = render({&world});
    auto head = changed(*icon, *gone);
    ASSERT_GE(head[2], 0) << "no icon drawn";
    // One cell of the icon sheet over the character's head, centred on it.
    EXPECT_LE(head[3], body[1] + 2);
    EXPECT_LE(head[2] - head[0] + 1, 16 * 2 + 2);
    EXPECT_NEAR((head[0] + head[2]) / 2.0, (body[0] + body[2]) / 2.0, 3);
    bob->remove();

    // The old level's picture sits on the HUD, wavy and fading, over the new level.
    auto before = render({&world});
    size_t hudChildren = g.ui->s2d->children.size();
    ASSERT_EQ(run("travel"), "");
    EXPECT_EQ(g.currentLevelId().utf8(), "Outdoors");
    h2d::Scene& hud = *g.ui->s2d;
    EXPECT_EQ(text(), "");
    for (int f = 0; f < 60; f++) frame();
    auto newLevel = render({g.sfx.get()});
    auto melting = render({g.sfx.get(), &hud});
    save(*melting, "TeleportMelt");
    int oldLike = 0, between = 0;
    for (int y = 0; y < 200; y += 4)
        for (int x = 0; x < 320; x += 4) {
            size_t i = size_t((199 - y) * 320 + x) * 4;
            const uint8_t *m = melting->bytes->data.data() + i, *o = before->bytes->data.data() + i, *n = newLevel->bytes->data.data() + i;
            bool differs = std::memcmp(o, n, 3) != 0;
            if (!differs) continue;
            oldLike += std::memcmp(m, n, 3) != 0;
            bool inside = true;
            for (int c = 0; c < 3; c++) inside = inside && m[c] >= std::min(o[c], n[c]) - 2 && m[c] <= std::max(o[c], n[c]) + 2;
            between += inside;
        }
    // Where the two levels differ, the picture shows a blend of the old over the new.
    EXPECT_GT(oldLike, 50);
    EXPECT_GT(between, oldLike / 2);
    int f = framesUntilLog(400);
    EXPECT_GT(f, 200);
    EXPECT_EQ(text(), "melted");
    // Nothing of the picture is left on the HUD.
    EXPECT_EQ(hud.children.size(), hudChildren);
    // The pictures loaded meanwhile hold textures of this engine.
    endGpu(true);
}

}  // namespace script_api_staged_test
