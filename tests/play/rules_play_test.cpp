// Play-tests of the rules service in the real program: an Event trigger runs its level script
// function with the hero locked; the function's speech box is closed by a confirm key and an item
// is received; the hero is free again at the end.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "play/foreland_slot.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "ui/UI.h"

namespace rules_play_test {

using play::Scenario;

namespace {

// A waiting function's continuation takes the result.
void resume(const rt::Value& k) {
    rt::Value none[] = {rt::Value()};
    k.as<rt::Function>()->call(none);
}

// Mounts a pack holding `text` as the first level's script and enters it again; "say" and
// "receive" reach the rules service's speech box and item reception, and an Event trigger
// "meet" is put where the hero stands.
void startMeeting(const std::string& text) {
    hxd::fmt::pak::Writer w;
    w.add("extra/script/antik/MagiMachines.js", std::string_view(text));
    std::string path = "/tmp/qv-play-rules-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(path);
    auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
    fs->loadPak(rt::String(path));
    ::unlink(path.c_str());
    Game* g = Game::inst.get();
    g->initScript();
    g->script->setVar(rt::String("a_say"), rt::Value(rt::fn([g](rt::Value k, rt::String t) {
        g->logic->dialog(t, [k] { resume(k); });
    })));
    g->script->setVar(rt::String("a_receive"), rt::Value(rt::fn([g](rt::Value k, rt::String item) {
        g->logic->getItem(item, [k] { resume(k); });
    })));
    Sprite& s = *g->hero->sprite;
    auto action = ActionBuilder::build(rt::Array::of({rt::Value(int(Action::Event)), rt::Value(rt::String("meet"))}));
    g->level->triggers.push_back(rt::create<map::Trigger>(int(s.x), int(s.y), 1, 1, action));
}

std::string state() {
    Game* g = Game::inst.get();
    if (!g || !g->heroApi || !g->logic || !g->state) return "none";
    // The hero's own lock (its interface also counts an open pop-up).
    auto* zh = dynamic_cast<ent::z::Hero*>(g->hero.get());
    bool locked = zh ? zh->moveLock : g->heroApi->isLocked();
    return std::string(locked ? "locked" : "free") + " windows " + std::to_string(g->ui->windows.size()) +
           " stars " + std::to_string(g->logic->itemCount(rt::String("Star"))) +
           (g->logic->hasFlag(rt::String("met")) ? " met" : "");
}

}  // namespace

TEST(PlayTestRules, EventTriggerDialogAndItem) {
    const char* text =
        "function on_meet() {\n"
        "\tsay(\"Hello there\");\n"
        "\treceive(\"Star\");\n"
        "\tsetFlag(\"met\");\n"
        "}\n";
    // 640 x 360 shows the level as the default size does (the hero at the middle of the screen).
    auto r = play::play(Scenario()
                            .frames(300)
                            .screen(640, 360)
                            .call(3, [text] { startMeeting(text); })
                            // The first press shows the line whole, the second closes the box.
                            .keyDown(20, SDLK_RETURN)
                            .keyUp(21, SDLK_RETURN)
                            .keyDown(22, SDLK_RETURN)
                            .keyUp(23, SDLK_RETURN)
                            .watch("state", state)
                            .screenshot(100, "before")
                            .screenshot(150, "shown"));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["state"];
    ASSERT_EQ(w.size(), 300u);
    // The trigger fires on the next frame: the hero locked, the speech box open.
    EXPECT_EQ(w[10], "locked windows 1 stars 0") << r.text();
    // The confirm closes it; the star is in the inventory at once, the hero still held.
    EXPECT_EQ(w[25], "locked windows 0 stars 1");
    // Shown, named by a pop-up, then the hero is free and the function went on.
    EXPECT_EQ(w[299], "free windows 1 stars 1 met");
    // At the show step the item's icon stands above the hero, who is drawn at the middle of the
    // screen: colours the ground there did not have before (the scene's grading shifts the
    // sheet's own colours, so they are compared with the frame before, not with the sheet).
    ASSERT_EQ(r.pictures.size(), 2u);
    auto& before = r.pictures[0];
    auto& shown = r.pictures[1];
    std::set<uint32_t> ground;
    auto region = [](const play::Report::Picture& p, auto f) {
        for (int y = p.height / 6; y < p.height * 38 / 100; y++)
            for (int x = p.width * 4 / 10; x < p.width * 6 / 10; x++) f(p.at(x, y));
    };
    region(before, [&](uint32_t c) { ground.insert(c); });
    int fresh = 0;
    region(shown, [&](uint32_t c) { fresh += ground.count(c) ? 0 : 1; });
    // 1000 pixels at the default size (zoomed six times): a ninth of them at 640 x 360.
    EXPECT_GT(fresh, 1000 / 9);
}

TEST(PlayTestRules, ASkippedCutsceneEndsAtItsResume) {
    auto flags = [] {
        Game* g = Game::inst.get();
        if (!g || !g->logic || !g->heroApi) return std::string("none");
        std::string f = g->heroApi->isLocked() ? "locked" : "free";
        for (const char* n : {"oldStoneSeen", "oldStoneSpoke", "oldStoneDone"})
            if (g->logic->hasFlag(rt::String(n))) f += std::string(" ") + n;
        return f;
    };
    auto r = play::play(Scenario()
                            .frames(120)
                            .screen(480, 270)
                            .call(3, [] { Game::inst->logic->startRtc(rt::String("oldStone")); })
                            .call(5, [] { Game::inst->logic->skip(); })
                            .watch("flags", flags));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["flags"];
    ASSERT_EQ(w.size(), 120u);
    EXPECT_EQ(w[4], "locked oldStoneSeen") << r.text();
    // The skip ran the two seconds' wait at once and stopped at resume(): the rest plays.
    EXPECT_EQ(w[5], "locked oldStoneSeen oldStoneSpoke") << r.text();
    EXPECT_EQ(w[50], "locked oldStoneSeen oldStoneSpoke");
    EXPECT_EQ(w[119], "free oldStoneSeen oldStoneSpoke oldStoneDone");
}

// The hero's death greys the world over two seconds: coloured before, grey (every pixel's channels
// alike) two seconds after. The HUD and the game-over menu keep their colours: the left part of
// the world under the status panel is compared.
TEST(PlayTestRules, TheWorldTurnsGreyAfterTheHerosDeath) {
    auto r = play::play(Scenario()
                            .frames(140)
                            .screen(320, 180)
                            .call(5, [] { Game::inst->logic->die(); })
                            .screenshot(4, "alive")
                            .screenshot(5 + 125, "dead"));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u);
    // The share of pixels whose channels differ by more than a rounding step.
    auto coloured = [](const play::Report::Picture& p) {
        int n = 0;
        int w = p.width * 3 / 10, top = p.height / 4;
        for (int y = top; y < p.height; y++)
            for (int x = 0; x < w; x++) {
                uint32_t c = p.at(x, y);
                int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
                if (std::max({r, g, b}) - std::min({r, g, b}) > 6) n++;
            }
        return double(n) / (w * (p.height - top));
    };
    EXPECT_GT(coloured(r.pictures[0]), 0.3);
    EXPECT_LT(coloured(r.pictures[1]), 0.01);
    // The game-over menu's tail, under the box above the hero, is drawn in the box's browns and
    // cream: no red square stands for it.
    int red = 0;
    for (int y = 80; y < 115; y++)
        for (int x = 110; x < 180; x++) {
            uint32_t c = r.pictures[1].at(x, y);
            red += int(c >> 24) > 200 && int((c >> 16) & 0xFF) < 100;
        }
    EXPECT_EQ(red, 0);
}

// In the 3D Foreland the received item turns above the hero in its glow while the camera comes
// close: at the show step it is on screen, where the frame before showed other colours.
TEST(PlayTestRules, TheReceivedItemTurnsAboveTheHeroIn3D) {
    // The item's place on screen, once shown.
    auto shown = [] {
        Game* g = Game::inst.get();
        if (!g) return std::string("none");
        for (auto& e : g->entities)
            if (e && e->kind.tag == ent::EntityKind::EObject) {
                auto p = e->sprite->getScreenPos();
                return std::to_string(int(p->x)) + " " + std::to_string(int(p->y));
            }
        return std::string("-");
    };
    auto r = play::play(Scenario()
                            .frames(200)
                            .screen(480, 270)
                            .inSlot(0, play::forelandSlot())
                            // Down on the meadow, where the camera has room above the hero.
                            .call(10, [] {
                                Sprite& h = *Game::inst->hero->sprite;
                                h.set_x(18.5);
                                h.set_y(6.5);
                                Game::inst->hero->setZ();
                            })
                            .call(61, [] { Game::inst->logic->getItem(rt::String("Star"), [] {}, false); })
                            .watch("shown", shown)
                            .screenshot(60, "before")
                            .screenshot(195, "shown"));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["shown"];
    ASSERT_EQ(w.size(), 200u);
    EXPECT_EQ(w[100], "-");
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(w[195].c_str(), "%d %d", &x, &y), 2) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u);
    auto& before = r.pictures[0];
    auto& after = r.pictures[1];
    ASSERT_TRUE(x >= 10 && y >= 10 && x < after.width - 10 && y < after.height - 10) << w[195];
    int changed = 0;
    for (int dy = -10; dy < 10; dy++)
        for (int dx = -10; dx < 10; dx++) changed += before.at(x + dx, y + dy) != after.at(x + dx, y + dy) ? 1 : 0;
    EXPECT_GT(changed, 200);
}

}  // namespace rules_play_test
