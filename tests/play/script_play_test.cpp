// Play-tests of the level script runner in the real program: a pack mounted over the sample pack
// carries a broken level script; its failure, raised from the callback that resumed the script,
// is reported naming the script's file and line, and the game keeps running. One that drops
// cycles every frame keeps the count of live containers flat, and what the game holds survives.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "game/Game.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "play/actives_play.h"
#include "play/harness.h"
#include "rt/Containers.h"

namespace script_play_test {

using play::Scenario;

namespace {

// Mounts a pack holding `text` as the first level's script, then enters the level's script again.
void mountBrokenScript(const std::string& text) {
    hxd::fmt::pak::Writer w;
    w.add("extra/script/antik/MagiMachines.js", std::string_view(text));
    std::string path = "/tmp/qv-play-script-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(path);
    auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
    fs->loadPak(rt::String(path));
    ::unlink(path.c_str());
    Game::inst->initScript();
}

}  // namespace

TEST(PlayTestScript, BrokenLevelScriptIsReportedWhileTheGameGoesOn) {
    const char* text =
        "// A level script that fails after a wait.\n"
        "function init() {\n"
        "\tsync(later);\n"
        "}\n"
        "function later() {\n"
        "\twait(0.1);\n"
        "\tvar lever = null;\n"
        "\tlever.pull = true;\n"
        "}\n";
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(40)
                            .call(3, [text] { mountBrokenScript(text); })
                            .expectError("extra/script/antik/MagiMachines.js:8: ")
                            .watch("level", [] {
                                return Game::inst && Game::inst->level ? Game::inst->currentLevelId().utf8()
                                                                       : std::string("none");
                            }));
    ASSERT_EQ(r.errors.size(), 1u) << r.text();
    EXPECT_GT(r.errors[0].frame, 3);
    EXPECT_EQ(r.framesRun, 40);
    auto& w = r.watches["level"];
    ASSERT_EQ(w.size(), 40u);
    EXPECT_EQ(w[39], "MagiMachines");
    ASSERT_TRUE(r.facts.hero) << r.text();
}

// Scripts that never wait (a loop, an array that grows without end, endless recursion; at the top
// level, in "init" or after a wait) end with a failure naming their file and line, on the frame
// they started, and the game goes on. Endless recursion meets the bound of nested calls (it nests
// continuations, each holding its caller's) long before the budget of steps: the frame it stalls
// stays within a few hundred milliseconds, not seconds. The scripts follow one another in one run,
// each mounted over the one before and started again in the level.
TEST(PlayTestScript, ScriptsThatNeverWaitEndAndTheGameGoesOn) {
    const std::string steps = "Script ran " + std::to_string(int64_t(1) << 22) + " steps without waiting";
    struct Case {
        const char* text;
        std::string error;
        int frame;  // of the failure, from the case's first frame
    };
    const Case cases[] = {
        {"function init() {\n\twhile (true) {}\n}\n", ":2: " + steps, 3},
        {"var cells = [];\nwhile (true) cells.push(cells.length);\n", ":2: " + steps, 3},
        {"function f(n) {\n\treturn f(n + 1) + 1;\n}\nfunction start() {\n\tf(0);\n}\nfunction init() {\n\tsync(start);\n}\n", ":2: Stack overflow", 3},
        {"function init() {\n\tsync(later);\n}\nfunction later() {\n\twait(0.1);\n\twhile (true) {}\n}\n",
         ":6: " + steps, -1},
    };
    constexpr int SPAN = 30;
    const int count = int(std::size(cases));
    Scenario s;
    s.screen(480, 270).frames(count * SPAN);
    s.watch("level", [] {
        return Game::inst && Game::inst->level ? Game::inst->currentLevelId().utf8() : std::string("none");
    });
    s.watch("hero", [] { return std::string(Game::inst && Game::inst->hero ? "hero" : "none"); });
    for (int i = 0; i < count; i++) {
        std::string text = cases[i].text;
        s.call(i * SPAN + 3, [text] { mountBrokenScript(text); });
        s.expectError("extra/script/antik/MagiMachines.js" + cases[i].error);
    }
    auto r = play::play(s);
    EXPECT_EQ(r.framesRun, count * SPAN);
    ASSERT_EQ(r.errors.size(), size_t(count)) << r.text();
    auto& w = r.watches["level"];
    auto& hero = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(count * SPAN));
    ASSERT_EQ(hero.size(), size_t(count * SPAN));
    for (int i = 0; i < count; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        const int base = i * SPAN;
        EXPECT_NE(r.errors[size_t(i)].message.find("extra/script/antik/MagiMachines.js" + c.error), std::string::npos)
            << r.errors[size_t(i)].message;
        if (c.frame >= 0) {
            EXPECT_EQ(r.errors[size_t(i)].frame, base + c.frame);
        } else {
            EXPECT_GT(r.errors[size_t(i)].frame, base + 3);
            EXPECT_LT(r.errors[size_t(i)].frame, base + SPAN);
        }
        EXPECT_EQ(w[size_t(base + SPAN - 1)], "MagiMachines");
        EXPECT_EQ(hero[size_t(base + SPAN - 1)], "hero");
    }
    EXPECT_TRUE(r.facts.hero);
}

// A level script that makes objects whose function closes over them every frame, as a level
// makes its monsters and effects, and drops them: while the player walks about for a few thousand
// frames, the collector frees the dropped cycles as the script runs and the count of live
// containers stays flat.
TEST(PlayTestScript, CyclesALevelScriptDropsAreFreedWhileItRuns) {
    const char* text =
        "function init() {\n"
        "\tsync(spawner);\n"
        "}\n"
        "function spawner() {\n"
        "\twhile (true) {\n"
        "\t\tfor (i in 0...20) {\n"
        "\t\t\tvar m = {life: 3};\n"
        "\t\t\tm.hit = function() { m.life--; };\n"
        "\t\t\tm.hit();\n"
        "\t\t}\n"
        "\t\twait(0);\n"
        "\t}\n"
        "}\n";
    constexpr int FRAMES = 2400;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).call(3, [text] { mountBrokenScript(text); });
    for (int at = 60; at + 350 < FRAMES; at += 400) {
        s.keyDown(at, SDLK_RIGHT).keyUp(at + 150, SDLK_RIGHT);
        s.keyDown(at + 200, SDLK_LEFT).keyUp(at + 350, SDLK_LEFT);
    }
    s.watch("containers", [] { return std::to_string(rt::Containers::live()); });
    auto r = play::play(s);
    ASSERT_EQ(r.framesRun, FRAMES) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["containers"];
    ASSERT_EQ(w.size(), size_t(FRAMES));
    // 60 containers a frame: 140,000 by the end, were nothing freed.
    size_t early = 0, late = 0;
    for (int f = 100; f < FRAMES; f++) {
        size_t& most = f < FRAMES / 2 ? early : late;
        most = std::max(most, size_t(std::stoul(w[size_t(f)])));
    }
    EXPECT_LT(early, size_t(40000));
    EXPECT_LE(late, early + early / 4) << "early " << early << ", late " << late;
}

// What only the game holds survives the collections that a level script's dropped cycles set
// off: the lever's action, a function closing over the object that holds it (the lever alone
// keeps them), and the frame of a thread waiting out the churn, whose object holds itself. After
// some fifty collections the hero pulls the lever by keys: the action runs, and the thread, woken,
// still reads its object.
TEST(PlayTestScript, WhatTheGameHoldsSurvivesTheCollections) {
    const char* text =
        "pulls = 0;\n"
        "kept = \"\";\n"
        "function init() {\n"
        "\tvar o = {n: 0};\n"
        "\to.pull = function() { o.n++; pulls = o.n; };\n"
        "\tlever.action = o.pull;\n"
        "\tsync(keeper);\n"
        "\tsync(churn);\n"
        "}\n"
        "function keeper() {\n"
        "\tvar box = {name: \"kept\"};\n"
        "\tbox.self = box;\n"
        "\twait(4);\n"
        "\tkept = box.self.name;\n"
        "}\n"
        "function churn() {\n"
        "\twhile (true) {\n"
        "\t\tfor (i in 0...100) {\n"
        "\t\t\tvar m = {life: 3};\n"
        "\t\t\tm.hit = function() { m.life--; };\n"
        "\t\t}\n"
        "\t\twait(0);\n"
        "\t}\n"
        "}\n";
    constexpr int FRAMES = 420, PULL = 300;
    auto keys = std::make_shared<play::HeldKeys>();
    Scenario s;
    s.screen(480, 270).frames(FRAMES).call(3, [text] { mountBrokenScript(text); });
    // From a tile above the lever, down to it, and confirm.
    s.call(PULL, [] {
        auto* lever = playactives::find("lever");
        if (!lever) rt::throwError(rt::Value(rt::String("no lever")));
        play::placeHero(lever->sprite->x, lever->sprite->y - 1.6, 9);
    });
    s.call(PULL + 2, [keys] { keys->holdDir(play::HeldKeys::DOWN); });
    s.call(PULL + 46, [keys] { keys->holdDir(play::HeldKeys::NONE); });
    s.keyDown(PULL + 56, SDLK_g).keyUp(PULL + 58, SDLK_g);
    auto var = [](const char* name) {
        return [name] {
            Game* g = Game::inst.get();
            return g && g->script ? g->script->getVar(rt::String(name)).toString().utf8() : std::string("-");
        };
    };
    s.watch("pulls", var("pulls")).watch("kept", var("kept"));
    s.watch("containers", [] { return std::to_string(rt::Containers::live()); });
    auto r = play::play(s);
    ASSERT_EQ(r.framesRun, FRAMES) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto& live = r.watches["containers"];
    ASSERT_EQ(live.size(), size_t(FRAMES));
    // 300 containers a frame: over 100,000 by the end, were nothing freed.
    size_t most = 0;
    for (auto& v : live) most = std::max(most, size_t(std::stoul(v)));
    EXPECT_LT(most, size_t(20000));
    EXPECT_EQ(r.watches["pulls"][PULL - 1], "0");
    EXPECT_EQ(r.watches["pulls"][FRAMES - 1], "1") << r.text();
    EXPECT_EQ(r.watches["kept"][FRAMES - 1], "kept");
}

}  // namespace script_play_test
